// The output on SDL's own audio drivers: "disk" writes what the device plays to a file, an unknown
// driver stands for a machine without a sound card. Built twice: with the feeding thread, and
// (TARVEX_TEST_CALLBACK_FEED) with the feeding a system without threads runs from the device's
// callback (music/OutputThreadWeb.cpp, the web build's), whose cases have a suite name of their own.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "engine/Console.h"
#include "music/MusicFixtures.h"
#include "music/DeviceOutput.h"

#ifdef TARVEX_TEST_CALLBACK_FEED
#define WAVE_OUT_TEST(name) TEST(WaveOutCallbackFeedTest, name)
#else
#define WAVE_OUT_TEST(name) TEST(WaveOutDeviceTest, name)
#endif

namespace {

constexpr int32_t kBlockBytes = 1024;
constexpr int32_t kMaxQueued = 24;

TModuleDescription NoisyModule() {
    TModuleDescription module = SimpleModule(64, 2);
    for (int row = 0; row < 64; row += 2) {
        module.Patterns[0].Cell(0, row) = TSector{.Instrument = 1, .Note = uint8_t(30 + row / 2), .Volume = 220};
        module.Patterns[0].Cell(1, row + 1) = TSector{.Instrument = 1, .Note = uint8_t(60 - row / 4), .Volume = 180};
    }
    return module;
}

std::vector<uint8_t> ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

WAVE_OUT_TEST(DiskDriverReceivesExactlyWhatRenderProducedInOrder) {
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("tarvex-audio-" + std::to_string(getpid()) + ".raw");
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);

    auto module = LoadModule(NoisyModule());
    ASSERT_TRUE(module->Loaded);
    uint64_t silenceBytes = 0;
    size_t dataBytes = 0;
    {
        TDeviceOutput output(module.get());
        output.Setup(kBlockBytes, kMaxQueued);
        ASSERT_NE(output.Player->Handle.load(), nullptr);
        module->PlaySong();
        output.StartOutput();
        // About half a second of sound: the disk driver plays in real time.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        output.StopOutput();
        ASSERT_NE(output.Player->Handle.load(), nullptr);
        dataBytes = size_t(output.Player->Handle.load()->PlayedBytes());
        silenceBytes = output.Player->SilenceBytes();
    }
    const std::vector<uint8_t> played = ReadFile(file);
    std::filesystem::remove(file);
    ASSERT_GE(dataBytes, size_t(10 * kBlockBytes));
    // SDL also writes silence of its own while the device is still paused, just after opening.
    ASSERT_GE(played.size(), dataBytes + silenceBytes);

    auto reference = LoadModule(NoisyModule());
    reference->PlaySong();
    std::vector<uint8_t> expected((dataBytes + kBlockBytes - 1) / kBlockBytes * kBlockBytes);
    for (size_t offset = 0; offset < expected.size(); offset += kBlockBytes)
        reference->Render(expected.data() + offset, kBlockBytes);
    expected.resize(dataBytes);
    ASSERT_NE(expected, std::vector<uint8_t>(expected.size(), 0));

    // Apart from silence, played where the device had no block, the file is the rendered stream.
    std::vector<uint8_t> withoutSilence;
    size_t next = 0;
    for (uint8_t byte : played) {
        if (next < expected.size() && byte == expected[next]) {
            withoutSilence.push_back(byte);
            ++next;
        } else {
            ASSERT_EQ(byte, 0) << "at byte " << withoutSilence.size() << " of the rendered stream";
        }
    }
    EXPECT_EQ(withoutSilence, expected);
}

WAVE_OUT_TEST(WithoutAUsableDriverTheSilentDriverTakesOverAndSaysSo) {
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    const size_t linesBefore = Console().Count();
    auto module = LoadModule(SimpleModule());
    TDeviceOutput output(module.get());
    output.Setup(kBlockBytes, kMaxQueued);
    EXPECT_NE(output.Player->Handle.load(), nullptr);
    EXPECT_FALSE(TWaveOutPlayer::ErrorFlag);

    const std::vector<std::string> lines = Console().Lines();
    ASSERT_EQ(lines.size(), linesBefore + 1);
    EXPECT_NE(lines.back().find("dummy audio driver"), std::string::npos) << lines.back();

    // The silent device takes blocks and hands them back like a real one.
    output.StartOutput();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (output.Thread->BlocksWritten < uint64_t(2 * (kMaxQueued + 1)) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_GE(output.Thread->BlocksWritten, uint64_t(2 * (kMaxQueued + 1)));
    output.StopOutput();
}

}  // namespace
