/*
 * Runs a module player's sound output against a fake wave device and checks how blocks flow from
 * the feeding thread to it. The fixture loads a song, wraps it in an output and sets up the
 * device; the tests then start the thread, wait for the fake's write count and read its event log.
 * The fake returns a block only when a test asks, so the queue fills and holds the thread at a
 * known count. Because the thread runs alongside the test, counts are polled with a time limit
 * before they are asserted.
 */
#include "music/DeviceOutput.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "engine/Console.h"
#include "music/FakeWaveOut.h"
#include "music/MusicFixtures.h"

namespace {

// The thread still writes while 24 blocks are in flight, so an undisturbed queue settles at 24 + 1
// = 25 writes.
constexpr int32_t kBlockBytes = 1024;
constexpr int32_t kMaxQueued = 24;

// Waits for a condition the feeding thread brings about; false after a generous time limit.
bool WaitUntil(const std::function<bool()>& condition) {
    // The steady clock keeps the limit independent of changes to the system time.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// A song with notes, so that the rendered blocks are not silence.
TModuleDescription NoisyModule() {
    TModuleDescription module = SimpleModule(64, 2);
    // Channel 0 plays on rows 0, 4 to 60 with notes 40 to 55; channel 1 plays two rows later, up
    // to row 62, so both stay inside the 64 rows.
    for (int row = 0; row < 64; row += 4) {
        module.Patterns[0].Cell(0, row) = TSector{.Instrument = 1, .Note = uint8_t(40 + row / 4), .Volume = 200};
        module.Patterns[0].Cell(1, row + 2) = TSector{.Instrument = 1, .Note = uint8_t(50 + row / 8), .Volume = 150};
    }
    return module;
}

// Renders in block-sized calls, the same portions the output is set up with, each call continuing
// the song where the last one ended.
std::vector<uint8_t> Rendered(TModulePlayer& dmf, size_t blocks) {
    std::vector<uint8_t> bytes(blocks * kBlockBytes);
    for (size_t b = 0; b < blocks; ++b) dmf.Render(bytes.data() + b * kBlockBytes, kBlockBytes);
    return bytes;
}

class DeviceOutputTest : public ::testing::Test {
protected:
    void SetUp() override {
        module = LoadModule(NoisyModule());
        ASSERT_TRUE(module->Loaded);
        output = std::make_unique<TDeviceOutput>(module.get());
        output->Setup(kBlockBytes, kMaxQueued);
    }

    // Members are destroyed in reverse order: the output goes before the module it points to, and
    // the fake device outlives both.
    TFakeWaveOutScope fake;
    TFakeWaveOutState& device = *fake.State;
    std::unique_ptr<TModulePlayer> module;
    std::unique_ptr<TDeviceOutput> output;
};

TEST_F(DeviceOutputTest, StopWithoutStartDoesNothing_StartTwiceMakesOneThread) {
    output->StopOutput();
    EXPECT_FALSE(output->Running);
    // Setup has already opened the device; a stop without a thread must add neither a reset nor a
    // close.
    EXPECT_EQ(device.EventsCopy(), std::vector<std::string>{"open"});
    EXPECT_NE(output->Player->Handle.load(), nullptr);

    output->StartOutput();
    TOutputThread* const thread = output->Thread.get();
    ASSERT_NE(thread, nullptr);
    output->StartOutput();
    EXPECT_EQ(output->Thread.get(), thread);
    EXPECT_TRUE(output->Running);
    // One thread stops at the queue limit; a second one would have written more.
    ASSERT_TRUE(WaitUntil([&] { return device.WriteCount() == size_t(kMaxQueued + 1); }));
    // Reaching the count does not show that it stays there; the pause gives a surplus write time
    // to appear.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(device.WriteCount(), size_t(kMaxQueued + 1));

    output->StopOutput();
    EXPECT_FALSE(output->Running);
    EXPECT_EQ(output->Thread, nullptr);
}

TEST_F(DeviceOutputTest, FeedingThreadWaitsAtTheQueueLimitAndWritesWhenABlockComesBack) {
    output->StartOutput();
    ASSERT_TRUE(WaitUntil([&] { return device.WriteCount() == size_t(kMaxQueued + 1); }));
    EXPECT_EQ(TWaveOutPlayer::InFlight, kMaxQueued + 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(device.WriteCount(), size_t(kMaxQueued + 1));

    ASSERT_TRUE(device.ReturnOldest());  // 24 in flight: room for exactly one more
    ASSERT_TRUE(WaitUntil([&] { return device.WriteCount() == size_t(kMaxQueued + 2); }));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // 26 writes with only 25 headers.
    EXPECT_EQ(device.WriteCount(), size_t(kMaxQueued + 2));
    // The reused header went out again.
    EXPECT_EQ(output->Player->HeaderCount, kMaxQueued + 1);
}

TEST_F(DeviceOutputTest, DestroyingTheRunningOutputStopsTheThreadAfterOneLastBlockBeforeTheDeviceCloses) {
    module->PlaySong();
    output->StartOutput();
    ASSERT_TRUE(WaitUntil([&] { return device.WriteCount() == size_t(kMaxQueued + 1); }));
    // No block was returned, so the 26th write comes from the stop itself, which ends the wait at
    // the full queue.
    output.reset();

    const std::vector<std::string> events = device.EventsCopy();
    // The reverse search's base() points one past the last write, hence the minus 1.
    const size_t lastWrite = size_t(std::find(events.rbegin(), events.rend(), "write").base() - events.begin()) - 1;
    EXPECT_EQ(device.WriteCount(), size_t(kMaxQueued + 2));
    // The thread's own Reset comes right after its last block; the device closes only after it.
    ASSERT_GE(events.size(), lastWrite + 3);
    EXPECT_EQ(events[lastWrite + 1], "reset");
    EXPECT_EQ(events.back(), "close");
    EXPECT_EQ(std::count(events.begin(), events.end(), "close"), 1);

    // What reached the device is what the module renders, block after block.
    auto reference = LoadModule(NoisyModule());
    reference->PlaySong();
    const std::vector<uint8_t> expected = Rendered(*reference, size_t(kMaxQueued + 2));
    EXPECT_EQ(device.WrittenBytes, expected);
    // Two silent buffers would also compare equal, so the expected bytes must contain sound.
    EXPECT_NE(expected, std::vector<uint8_t>(expected.size(), 0));
}

TEST(DeviceOutputFailureTest, ADeviceThatFailedToOpenEndsTheThreadAndTheConsoleSaysWhy) {
    TFakeWaveOutScope fake;
    fake.State->OpenResult = platform::TWaveOutResult::NoDevice;
    auto module = LoadModule(SimpleModule());
    TDeviceOutput output(module.get());
    output.Setup(kBlockBytes, kMaxQueued);
    // The console may already hold lines, so only the increase is checked.
    const size_t linesBefore = Console().Count();
    output.StartOutput();
    // The thread ends by itself here; StopOutput comes later and must also cope with a finished
    // thread.
    ASSERT_TRUE(WaitUntil([&] { return output.Thread->Finished(); }));
    EXPECT_EQ(fake.State->WriteCount(), 0u);
    const std::vector<std::string> lines = Console().Lines();
    ASSERT_EQ(lines.size(), linesBefore + 1);
    EXPECT_EQ(lines.back(), std::string("Sound output stopped: ") + kNoOutputDeviceMessage);
    output.StopOutput();
    EXPECT_FALSE(output.Running);
}

}  // namespace
