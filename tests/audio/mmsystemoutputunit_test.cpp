/*
 * Runs the music output and its real feeding thread against a fake device that keeps each written
 * header until a test hands it back. The queue therefore fills and stays full, which makes the
 * number of writes predictable. The tests poll for the expected count, then look at the recorded
 * events and bytes. Blocks of 1024 bytes and a limit of 24 are used throughout.
 */
#include "music/mmsystemoutputunit.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "audio/FakeWaveOut.h"
#include "music/MusicFixtures.h"

namespace {

constexpr int32_t kBlockBytes = 1024;
constexpr int32_t kMaxQueued = 24;

// Waits for a condition the feeding thread brings about; false after a generous time limit.
bool WaitUntil(const std::function<bool()>& condition) {
    // The condition is checked before the deadline, so one that already holds returns at once. It
    // is polled, so a count tested for equality must be one at which the thread comes to rest.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// A song with notes, so that the rendered blocks are not silence.
TDmfModuleDesc NoisyModule() {
    TDmfModuleDesc module = SimpleModule(64, 2);
    // Channel 0 gets values 40 to 55 on rows 0, 4, ... 60; channel 1 gets 50 to 57 on rows 2, 6,
    // ... 62, so the last write stays inside the 64 rows.
    for (int row = 0; row < 64; row += 4) {
        module.Patterns[0].Cell(0, row) = TSector{1, uint8_t(40 + row / 4), 200};
        module.Patterns[0].Cell(1, row + 2) = TSector{1, uint8_t(50 + row / 8), 150};
    }
    return module;
}

std::vector<uint8_t> Rendered(TDmf& dmf, size_t blocks) {
    std::vector<uint8_t> bytes(blocks * kBlockBytes);
    for (size_t b = 0; b < blocks; ++b) dmf.Render(bytes.data() + b * kBlockBytes, kBlockBytes);
    return bytes;
}

class MMSystemPlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        module = LoadModule(NoisyModule());
        ASSERT_TRUE(module->Loaded);
        output = std::make_unique<TMMSystemPlayer>(module.get());
        output->Setup(kBlockBytes, kMaxQueued);
    }

    // Members are destroyed in reverse order: the output goes first, while the module it renders
    // from and the fake device it closes still exist.
    FakeWaveOutScope fake;
    FakeWaveOutState& device = *fake.State;
    std::unique_ptr<TDmf> module;
    std::unique_ptr<TMMSystemPlayer> output;
};

TEST_F(MMSystemPlayerTest, StopWithoutStartDoesNothing_StartTwiceMakesOneThread) {
    output->StopOutput();
    EXPECT_FALSE(output->Running);
    // Setup has already opened the device, and stopping an output that never started neither
    // resets nor closes it.
    EXPECT_EQ(device.EventsCopy(), std::vector<std::string>{"open"});
    EXPECT_NE(output->Player->Handle.load(), nullptr);

    output->StartOutput();
    TMMSystemPlayerThread* const thread = output->Thread.get();
    ASSERT_NE(thread, nullptr);
    output->StartOutput();
    EXPECT_EQ(output->Thread.get(), thread);
    EXPECT_TRUE(output->Running);
    // One thread stops at the queue limit; a second one would have written more.
    ASSERT_TRUE(WaitUntil([&] { return device.WriteCount() == size_t(kMaxQueued + 1); }));
    // Gives a surplus write time to show up, since reaching the count does not prove that writing
    // has stopped.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(device.WriteCount(), size_t(kMaxQueued + 1));

    output->StopOutput();
    EXPECT_FALSE(output->Running);
    EXPECT_EQ(output->Thread, nullptr);
}

TEST_F(MMSystemPlayerTest, FeedingThreadWaitsAtTheQueueLimitAndWritesWhenABlockComesBack) {
    output->StartOutput();
    ASSERT_TRUE(WaitUntil([&] { return device.WriteCount() == size_t(kMaxQueued + 1); }));
    // The thread still writes with 24 blocks in flight and waits only at 25, hence the limit plus
    // one.
    EXPECT_EQ(TAsyncPlayer::InFlight, kMaxQueued + 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(device.WriteCount(), size_t(kMaxQueued + 1));

    ASSERT_TRUE(device.ReturnOldest());  // 24 in flight: room for exactly one more
    ASSERT_TRUE(WaitUntil([&] { return device.WriteCount() == size_t(kMaxQueued + 2); }));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(device.WriteCount(), size_t(kMaxQueued + 2));
    // The reused header went out again.
    EXPECT_EQ(output->Player->HeaderCount, kMaxQueued + 1);
}

TEST_F(MMSystemPlayerTest, DestroyingTheRunningOutputStopsTheThreadAfterOneLastBlockBeforeTheDeviceCloses) {
    module->PlaySong();
    output->StartOutput();
    ASSERT_TRUE(WaitUntil([&] { return device.WriteCount() == size_t(kMaxQueued + 1); }));
    // Stopping wakes the waiting thread, which writes a 26th block before it resets the device.
    output.reset();

    const std::vector<std::string> events = device.EventsCopy();
    // base() points one past the last write. With "open" at 0 and writes at 1 to 26, it gives 27,
    // and subtracting 1 leaves index 26.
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
    EXPECT_NE(expected, std::vector<uint8_t>(expected.size(), 0));
}

TEST(MMSystemPlayerFailureTest, ADeviceThatFailedToOpenEndsTheThreadQuietly) {
    FakeWaveOutScope fake;
    fake.State->OpenResult = platform::kWaveOutNoDevice;
    auto module = LoadModule(SimpleModule());
    TMMSystemPlayer output(module.get());
    output.Setup(kBlockBytes, kMaxQueued);
    output.StartOutput();
    // The thread ends by itself here, but its object stays until StopOutput, so Finished can still
    // be asked.
    ASSERT_TRUE(WaitUntil([&] { return output.Thread->Finished(); }));
    EXPECT_EQ(fake.State->WriteCount(), 0u);
    output.StopOutput();
    EXPECT_FALSE(output.Running);
}

}  // namespace
