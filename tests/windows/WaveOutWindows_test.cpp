// The music output on Windows' own sound path through SDL (WASAPI, DirectSound or the wave-out
// API, whichever opens), run through Wine with a sound device: the feeding thread really plays.
// (WaveOutNoDevice_test.cpp is the same without a device.)
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/Console.h"
#include "music/DeviceOutput.h"
#include "music/MusicFixtures.h"
#include "platform/WaveOut.h"

namespace {

constexpr int32_t kBlockBytes = 4096;
constexpr int32_t kMaxQueued = 8;

// Plays the module until `blocks` blocks went to the device or ten seconds passed; returns the
// bytes the device says it played.
uint64_t PlayBlocks(TDeviceOutput& output, TModulePlayer& module, uint64_t blocks) {
    module.PlaySong();
    output.StartOutput();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (output.Thread->BlocksWritten < blocks && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_GE(output.Thread->BlocksWritten, blocks);
    output.StopOutput();
    return output.Player->Handle.load() ? output.Player->Handle.load()->PlayedBytes() : 0;
}

TEST(WaveOutWithDevice, TheSystemsDeviceOpensAndTheFeedingThreadPlaysOnIt) {
    const size_t linesBefore = Console().Count();
    auto module = LoadModule(SimpleModule(64, 2));
    ASSERT_TRUE(module->Loaded);
    TDeviceOutput output(module.get());
    output.Setup(kBlockBytes, kMaxQueued);
    ASSERT_NE(output.Player->Handle.load(), nullptr);
    EXPECT_NE(platform::WaveOutDriverName(), "dummy");
    EXPECT_NE(platform::WaveOutDriverName(), "none");
    EXPECT_EQ(Console().Count(), linesBefore) << Console().Lines().back();
    // Played in real time: 3 * (8 + 1) blocks of 4096 bytes are about 0.6 s of sound.
    EXPECT_GE(PlayBlocks(output, *module, 3 * (kMaxQueued + 1)), uint64_t(kBlockBytes));
    EXPECT_FALSE(TWaveOutPlayer::ErrorFlag);
}

}  // namespace
