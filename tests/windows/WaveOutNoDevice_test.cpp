// The music output on Windows without a sound device (Wine in a home with no sound set-up): the
// silent driver takes over, says so once, and the feeding thread goes on as with a device.
#include <gtest/gtest.h>

#include "engine/Console.h"
#include "music/DeviceOutput.h"
#include "music/MusicFixtures.h"
#include "platform/WaveOut.h"
#include "windows/WaveOutPlaying.h"

namespace {

TEST(WaveOutWithoutDevice, TheSilentDriverTakesOverAndSaysSo) {
    const size_t linesBefore = Console().Count();
    auto module = LoadModule(SimpleModule(64, 2));
    TDeviceOutput output(module.get());
    output.Setup(kTestBlockBytes, kTestMaxQueued);
    ASSERT_NE(output.Player->Handle.load(), nullptr);
    EXPECT_EQ(platform::WaveOutDriverName(), "dummy");
    const std::vector<std::string> lines = Console().Lines();
    ASSERT_EQ(lines.size(), linesBefore + 1);
    EXPECT_NE(lines.back().find("dummy audio driver"), std::string::npos) << lines.back();
    PlayBlocks(output, *module, 2 * (kTestMaxQueued + 1));
    EXPECT_FALSE(TWaveOutPlayer::ErrorFlag);
}

}  // namespace
