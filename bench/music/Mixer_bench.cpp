// Render with 32 active voices (8- and 16-bit, mono and stereo, all looped) against libopenmpt
// rendering the same module with linear interpolation, one thread each, in one run. The counter
// "x_realtime" is seconds of sound made per second of processor time.
#include <benchmark/benchmark.h>
#include <libopenmpt/libopenmpt.hpp>

#include <cmath>
#include <memory>
#include <sstream>

#include "music/ModuleWriter.h"
#include "music/ModulePlayer.h"

namespace {

// Builds one synthetic DMF module in memory and times two players on the same bytes, block by
// block. Both benchmarks call BusyModule, render 20 blocks untimed so that the voices have
// started, note the voice count, and then count frames inside the timed loop. They share no state,
// and equal block sizes and output rate keep the two counters comparable.
constexpr int kBlockBytes = 1024;
constexpr int kBlockFrames = kBlockBytes / kDmfBytesPerFrame;

std::vector<uint8_t> BusyModule() {
    TModuleDescription module;
    module.SongName = "busy";
    module.Orders = {0};
    TPatternDescription pattern;
    pattern.RowCount = 1024;  // about 68 s at 15 rows per second, then the song starts again
    pattern.Tracks.assign(kDmfMaxTracks, std::vector<TSector>(1024));
    // Bit 0 of s picks the width and bit 1 the channels: 0 is 8-bit mono, 1 is 16-bit mono, 2 is
    // 8-bit stereo, 3 is 16-bit stereo.
    for (int s = 0; s < 4; ++s) {
        TSampleDescription sample;
        sample.Name = "loop";
        sample.Is16Bit = s & 1;
        sample.Stereo = s & 2;
        sample.Looped = true;
        sample.C4Rate = uint16_t(8287 + 2000 * s);
        sample.Volume = 120;
        const int frames = 5000 + 700 * s;
        for (int i = 0; i < frames; ++i) {
            // The 0.8 leaves headroom: peaks reach 24000 in 16 bits and 96 in 8 bits, so neither
            // conversion below overflows.
            const double v = std::sin(i * 0.05 * (s + 1)) * 0.8;
            for (int c = 0; c < (sample.Stereo ? 2 : 1); ++c) {
                if (sample.Is16Bit) {
                    const int x = int(v * 30000);
                    sample.Data.push_back(uint8_t(x & 0xFF));
                    sample.Data.push_back(uint8_t((x >> 8) & 0xFF));
                } else {
                    sample.Data.push_back(uint8_t(int8_t(v * 120)));
                }
            }
        }
        // Loop points are byte offsets, so they must fall on a whole frame. For s = 3, 7100 frames
        // of 4 bytes give 28400 bytes and a start of 5680, which is frame 1420.
        sample.LoopStart = uint32_t(sample.Data.size() / 5);
        sample.LoopEnd = uint32_t(sample.Data.size());
        module.Samples.push_back(sample);
    }
    // Notes are set in row 0 alone; the looped samples keep the voices sounding through the other
    // rows.
    for (int t = 0; t < kDmfMaxTracks; ++t)
        pattern.Cell(t, 0) = TSector{uint8_t(1 + t % 4), uint8_t(25 + t), 0, 0, 0, 0, 0, 7, uint8_t(t * 8)};
    pattern.GlobalCell(0) = TGlobalSector{1, 59};
    module.Patterns.push_back(pattern);
    return WriteDmf(module);
}

void BM_TarvexRender(benchmark::State& state) {
    const std::vector<uint8_t> bytes = BusyModule();
    auto dmf = std::make_unique<TModulePlayer>();
    dmf->LoadFromMemory(bytes.data(), bytes.size(), "busy.dmf");
    dmf->PlaySong();
    uint8_t block[kBlockBytes];
    for (int i = 0; i < 20; ++i) dmf->Render(block, kBlockBytes);  // past the first row
    const int active = dmf->ActiveVoiceCount();
    int64_t frames = 0;
    for (auto _ : state) {
        // A restart falls inside the timed loop, so its cost counts towards the result.
        if (!dmf->Playing()) dmf->PlaySong();
        dmf->Render(block, kBlockBytes);
        benchmark::DoNotOptimize(block);
        frames += kBlockFrames;
    }
    state.counters["voices"] = active;
    state.counters["x_realtime"] = benchmark::Counter(double(frames) / kDmfOutputRate, benchmark::Counter::kIsRate);
}

void BM_LibopenmptRender(benchmark::State& state) {
    const std::vector<uint8_t> bytes = BusyModule();
    std::ostringstream log;
    openmpt::module module(bytes, log);
    // A filter length of 2 selects linear interpolation in libopenmpt.
    module.set_render_param(openmpt::module::RENDER_INTERPOLATIONFILTER_LENGTH, 2);
    // Repeating for ever means the timed loop needs no restart check.
    module.set_repeat_count(-1);
    int16_t block[kBlockFrames * 2];
    int64_t frames = 0;
    for (int i = 0; i < 20; ++i) module.read_interleaved_stereo(kDmfOutputRate, kBlockFrames, block);
    const int active = module.get_current_playing_channels();
    for (auto _ : state) {
        module.read_interleaved_stereo(kDmfOutputRate, kBlockFrames, block);
        benchmark::DoNotOptimize(block);
        frames += kBlockFrames;
    }
    state.counters["voices"] = active;
    state.counters["x_realtime"] = benchmark::Counter(double(frames) / kDmfOutputRate, benchmark::Counter::kIsRate);
}

BENCHMARK(BM_TarvexRender)->MinTime(2.0);
BENCHMARK(BM_LibopenmptRender)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
