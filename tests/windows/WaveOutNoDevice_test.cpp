// The music output on Windows without a sound device (Wine in a home with no sound set-up): the
// silent driver takes over, says so once, and the feeding thread goes on as with a device.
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

TEST(WaveOutWithoutDevice, TheSilentDriverTakesOverAndSaysSo) {
    const size_t linesBefore = Console().Count();
    auto module = LoadModule(SimpleModule(64, 2));
    TDeviceOutput output(module.get());
    output.Setup(kBlockBytes, kMaxQueued);
    ASSERT_NE(output.Player->Handle.load(), nullptr);
    EXPECT_EQ(platform::WaveOutDriverName(), "dummy");
    const std::vector<std::string> lines = Console().Lines();
    ASSERT_EQ(lines.size(), linesBefore + 1);
    EXPECT_NE(lines.back().find("dummy audio driver"), std::string::npos) << lines.back();
    PlayBlocks(output, *module, 2 * (kMaxQueued + 1));
    EXPECT_FALSE(TWaveOutPlayer::ErrorFlag);
}

}  // namespace
