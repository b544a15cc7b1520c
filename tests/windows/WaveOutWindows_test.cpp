// The music output on Windows' own sound path through SDL (WASAPI, DirectSound or the wave-out
// API, whichever opens), run through Wine with a sound device: the feeding thread really plays.
// (WaveOutNoDevice_test.cpp is the same without a device.)
#include <gtest/gtest.h>

#include "engine/Console.h"
#include "music/DeviceOutput.h"
#include "music/MusicFixtures.h"
#include "platform/WaveOut.h"
#include "windows/WaveOutPlaying.h"

namespace {

TEST(WaveOutWithDevice, TheSystemsDeviceOpensAndTheFeedingThreadPlaysOnIt) {
    const size_t linesBefore = Console().Count();
    auto module = LoadModule(SimpleModule(64, 2));
    ASSERT_TRUE(module->Loaded);
    TDeviceOutput output(module.get());
    output.Setup(kTestBlockBytes, kTestMaxQueued);
    ASSERT_NE(output.Player->Handle.load(), nullptr);
    EXPECT_NE(platform::WaveOutDriverName(), "dummy");
    EXPECT_NE(platform::WaveOutDriverName(), "none");
    EXPECT_EQ(Console().Count(), linesBefore) << Console().Lines().back();
    // Played in real time: 3 * (8 + 1) blocks of 4096 bytes are about 0.6 s of sound.
    EXPECT_GE(PlayBlocks(output, *module, 3 * (kTestMaxQueued + 1)), uint64_t(kTestBlockBytes));
    EXPECT_FALSE(TWaveOutPlayer::ErrorFlag);
}

}  // namespace
