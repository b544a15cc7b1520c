// Seeking in the production's own song, which uses every kind of voice the mixer has: the bytes
// after a seek are those of one render from the start, at points spread over the whole song.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "SongComposer.h"
#include "music/ModulePlayer.h"

namespace {

TEST(SongSeek, EveryPointOfTheSongSoundsAsInOneRenderFromTheStart) {
    const std::vector<uint8_t> bytes = WriteDmf(ComposeSong(kDefaultMusicSeed));
    TModulePlayer whole, seeking;
    whole.LoadFromMemory(bytes.data(), bytes.size(), "DO6DAZO.DMF");
    seeking.LoadFromMemory(bytes.data(), bytes.size(), "DO6DAZO.DMF");
    whole.PlaySong();
    seeking.PlaySong();
    constexpr int kBlockBytes = 1024;
    constexpr size_t kComparedBytes = 8 * kBlockBytes;
    std::vector<uint8_t> song;
    uint8_t block[kBlockBytes];
    while (whole.Playing()) {
        whole.Render(block, kBlockBytes);
        song.insert(song.end(), block, block + kBlockBytes);
    }
    ASSERT_GT(song.size(), size_t(kDemoEndSeconds - 1) * kDmfBytesPerSecond);
    // Points 7.3 s apart (never on a tick boundary of the song's tempo), backwards and forwards.
    for (int step : {30, 3, 17, 0, 29, 11, 22, 8, 25, 14}) {
        const int64_t frame = int64_t(step * 7.3 * kDmfOutputRate) + step;
        seeking.SeekTo(frame);
        std::vector<uint8_t> got(kComparedBytes);
        for (size_t done = 0; done < kComparedBytes; done += kBlockBytes) seeking.Render(got.data() + done, kBlockBytes);
        const size_t from = size_t(frame) * kDmfBytesPerFrame;
        ASSERT_LE(from + kComparedBytes, song.size());
        EXPECT_EQ(std::memcmp(got.data(), song.data() + from, kComparedBytes), 0) << "at " << double(frame) / kDmfOutputRate << " s";
    }
}

}  // namespace
