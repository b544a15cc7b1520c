// SeekTo on the production's song: the time one seek takes from anywhere to a point `seconds` into
// the song. A seek always starts again from the song's start, so its cost grows with the target;
// the last points are the worst case. The goal is at most 50 ms for any point.
#include <benchmark/benchmark.h>

#include <memory>

#include "SongComposer.h"
#include "music/ModulePlayer.h"

namespace {

TModulePlayer& ProductionSong() {
    static const std::unique_ptr<TModulePlayer> dmf = [] {
        const std::vector<uint8_t> bytes = WriteDmf(ComposeSong(kDefaultMusicSeed));
        auto player = std::make_unique<TModulePlayer>();
        player->LoadFromMemory(bytes.data(), bytes.size(), "DO6DAZO.DMF");
        player->PlaySong();
        return player;
    }();
    return *dmf;
}

void BM_SeekTo(benchmark::State& state) {
    TModulePlayer& dmf = ProductionSong();
    const int64_t frame = int64_t(state.range(0)) * kDmfOutputRate + 12345;  // inside a tick
    for (auto _ : state) {
        dmf.SeekTo(frame);
        benchmark::DoNotOptimize(dmf.BufferedBytes());
    }
    state.counters["active_voices"] = dmf.ActiveVoiceCount();
}

// PlaySong saves the start state and walks the song once for its table of rows.
void BM_PlaySong(benchmark::State& state) {
    TModulePlayer& dmf = ProductionSong();
    for (auto _ : state) dmf.PlaySong();
    state.counters["rows"] = double(dmf.RowStarts().size());
}

}  // namespace

BENCHMARK(BM_PlaySong)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SeekTo)->Unit(benchmark::kMillisecond)->DenseRange(0, 220, 20)->Arg(223);
BENCHMARK_MAIN();
