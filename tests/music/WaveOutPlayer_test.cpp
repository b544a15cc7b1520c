/*
 * Drives the player against a fake output device that records the blocks it is given and returns
 * them on demand, so splitting, header reuse and failures can be checked without sound hardware.
 * Write cuts data into blocks of at most 1024 bytes, each carried by a header. After Open the
 * blocks are held back until Flush, which is why most tests flush first. State reads 0 with no
 * device, 1 when open but idle and 2 while the device holds blocks. InFlight and ErrorFlag are
 * static, so every player shares them.
 */
#include "music/WaveOutPlayer.h"

#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

#include "music/FakeWaveOut.h"

namespace {

// The values wrap after 255: from start 1, element 254 is 255 and element 255 is 0.
std::vector<uint8_t> Ramp(size_t count, uint8_t start = 1) {
    std::vector<uint8_t> bytes(count);
    std::iota(bytes.begin(), bytes.end(), start);
    return bytes;
}

// A call that raises nothing gives an empty string; exceptions of other types pass through.
std::string RaisedMessage(const std::function<void()>& call) {
    try {
        call();
    } catch (const TWaveOutPlayerError& error) {
        return error.what();
    }
    return "";
}

// Member order matters: fake is built before player and destroyed after it, so the player's whole
// life, including its destructor, falls within the fake's scope. device is only a reference into
// the fake's state.
class WaveOutPlayerTest : public ::testing::Test {
protected:
    void SetUp() override { player.Open(44100, 16, 2); }

    TFakeWaveOutScope fake;
    TFakeWaveOutState& device = *fake.State;
    TWaveOutPlayer player;
};

TEST_F(WaveOutPlayerTest, Write_SplitsIntoBufferSizePiecesEachCountedInFlight) {
    struct TCase {
        int32_t Length;
        std::vector<uint32_t> Pieces;
    };
    // 2500 is 1024 + 1024 + 452. One byte past a full block costs a second header, and a length of
    // 0 sends nothing.
    const TCase cases[] = {{2500, {1024, 1024, 452}}, {1024, {1024}}, {1025, {1024, 1}}, {3, {3}}, {0, {}}};
    player.Flush();
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Length);
        // Frees the headers of the previous case, so HeaderCount starts from 0 again; the player
        // stays undeferred.
        player.Reset();
        device.WrittenLengths.clear();
        device.WrittenBytes.clear();
        const std::vector<uint8_t> data = Ramp(size_t(c.Length));
        const int32_t before = TWaveOutPlayer::InFlight;
        player.Write(data.data(), c.Length);
        EXPECT_EQ(device.WrittenLengths, c.Pieces);
        EXPECT_EQ(device.WrittenBytes, data);
        EXPECT_EQ(TWaveOutPlayer::InFlight - before, int32_t(c.Pieces.size()));
        EXPECT_EQ(player.HeaderCount, int32_t(c.Pieces.size()));
    }
}

TEST_F(WaveOutPlayerTest, HandedBackHeader_IsReusedBeforeANewOneIsMade_AndTheLastOneMakesThePlayerIdle) {
    player.Flush();
    // Different start values make the three blocks distinguishable in WrittenBytes.
    const std::vector<uint8_t> first = Ramp(1024, 1), second = Ramp(1024, 2), third = Ramp(1024, 3);
    player.Write(first.data(), 1024);
    player.Write(second.data(), 1024);
    ASSERT_EQ(device.Written.size(), 2u);
    EXPECT_EQ(player.State, 2);
    ASSERT_TRUE(device.ReturnOldest());
    EXPECT_EQ(TWaveOutPlayer::InFlight, 1);
    EXPECT_EQ(player.State, 2);

    player.Write(third.data(), 1024);
    ASSERT_EQ(device.Written.size(), 3u);
    // The returned header itself goes out again, still prepared, so PrepareCount stays at 2.
    EXPECT_EQ(device.Written[2], device.Written[0]);
    EXPECT_EQ(player.HeaderCount, 2);
    EXPECT_EQ(device.PrepareCount, 2);
    EXPECT_EQ(std::vector<uint8_t>(device.WrittenBytes.begin() + 2048, device.WrittenBytes.end()), third);

    player.Write(first.data(), 1024);  // both headers busy: a third one is made
    EXPECT_EQ(player.HeaderCount, 3);
    EXPECT_EQ(TWaveOutPlayer::InFlight, 3);
    while (device.ReturnOldest()) {
    }
    EXPECT_EQ(TWaveOutPlayer::InFlight, 0);
    EXPECT_EQ(player.State, 1);
}

// Here a block comes back before Write has returned. If Write set State to 2 after submitting, it
// would stay at 2 with nothing in flight.
TEST_F(WaveOutPlayerTest, BlocksHandedBackInsideWriteLeaveThePlayerIdleWithNothingInFlight) {
    player.Flush();
    device.ReturnAtOnce = true;
    const std::vector<uint8_t> data = Ramp(2500);
    player.Write(data.data(), 2500);
    EXPECT_EQ(device.WrittenLengths, (std::vector<uint32_t>{1024, 1024, 452}));
    EXPECT_EQ(TWaveOutPlayer::InFlight, 0);
    EXPECT_EQ(player.State, 1);
    EXPECT_EQ(player.HeaderCount, 1);  // the one header came back each time and was used again
}

TEST_F(WaveOutPlayerTest, Deferred_WritesWaitForFlushThenGoOutInOrder) {
    EXPECT_TRUE(player.Deferred);
    const std::vector<uint8_t> data = Ramp(2500);
    player.Write(data.data(), 2500);
    EXPECT_EQ(device.WriteCount(), 0u);
    // Held blocks already count as in flight, although the device has none and State is still
    // idle.
    EXPECT_EQ(TWaveOutPlayer::InFlight, 3);
    EXPECT_EQ(player.State, 1);

    player.Flush();
    EXPECT_FALSE(player.Deferred);
    EXPECT_EQ(device.WrittenLengths, (std::vector<uint32_t>{1024, 1024, 452}));
    EXPECT_EQ(device.WrittenBytes, data);
    EXPECT_EQ(player.State, 2);
    player.Write(data.data(), 10);  // submitted at once now
    EXPECT_EQ(device.WriteCount(), 4u);
    player.Flush();  // a second flush sends nothing again
    EXPECT_EQ(device.WriteCount(), 4u);
}

TEST_F(WaveOutPlayerTest, Reset_HandsBackAndFreesEveryHeader_WithoutADeviceDoesNothing) {
    TWaveOutPlayer closed;
    closed.Reset();
    EXPECT_EQ(closed.State, 0);
    EXPECT_EQ(closed.Handle.load(), nullptr);

    player.Flush();
    const std::vector<uint8_t> data = Ramp(3000);
    player.Write(data.data(), 3000);
    player.Reset();
    EXPECT_TRUE(device.Queue.empty());
    // 3000 bytes took three headers: 1024 + 1024 + 952.
    EXPECT_EQ(device.UnprepareCount, 3);
    EXPECT_EQ(player.HeaderCount, 0);
    EXPECT_EQ(TWaveOutPlayer::InFlight, 0);
    EXPECT_EQ(player.State, 1);
    EXPECT_NE(player.Handle.load(), nullptr);

    player.Write(data.data(), 100);
    EXPECT_EQ(player.HeaderCount, 1);
    // The count is cumulative: three before the reset, plus one for the new header, since the old
    // ones were freed.
    EXPECT_EQ(device.PrepareCount, 4);
}

TEST_F(WaveOutPlayerTest, Write_With998HeadersInUseClosesTheDeviceAndRaises) {
    player.Flush();
    const std::vector<uint8_t> block = Ramp(1024);
    // Nothing is handed back in this loop, so each write needs a header of its own until the limit
    // is reached.
    for (int i = 0; i < kWaveOutMaxBuffers; ++i) player.Write(block.data(), 1024);
    EXPECT_EQ(player.HeaderCount, kWaveOutMaxBuffers);
    EXPECT_EQ(TWaveOutPlayer::InFlight, kWaveOutMaxBuffers);

    EXPECT_EQ(RaisedMessage([&] { player.Write(block.data(), 1024); }), kMaxBuffersMessage);
    EXPECT_EQ(device.EventsCopy().back(), "close");
    EXPECT_EQ(player.Handle.load(), nullptr);
    EXPECT_EQ(player.State, 0);
    EXPECT_EQ(player.HeaderCount, 0);
    EXPECT_EQ(device.UnprepareCount, kWaveOutMaxBuffers);
    // The limit is reported once; with the device closed, the next write fails for lack of one.
    EXPECT_EQ(RaisedMessage([&] { player.Write(block.data(), 1024); }), kNoOutputDeviceMessage);
}

// Whatever device call fails, the device ends up closed, ErrorFlag is set, and the next Write and
// Flush say that no device is open.
TEST(WaveOutPlayerFailureTest, AFailedDeviceCallClosesTheDeviceAndLaterCallsRaise) {
    struct TCase {
        const char* Name;
        platform::TWaveOutResult OpenResult;
        int FailWriteNumber;
        bool FlushBeforeWrites;
    };
    const TCase cases[] = {
        {"open fails", platform::TWaveOutResult::NoDevice, 0, true},
        {"second write fails", platform::TWaveOutResult::Ok, 2, true},
        {"write fails during flush", platform::TWaveOutResult::Ok, 2, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TFakeWaveOutScope fake;
        fake.State->OpenResult = c.OpenResult;
        fake.State->FailWriteNumber = c.FailWriteNumber;
        TWaveOutPlayer player;
        player.Open(44100, 16, 2);
        const std::vector<uint8_t> data = Ramp(3000);
        // After a failed open, Write would raise here and end the test, so the writes are skipped.
        if (c.OpenResult == platform::TWaveOutResult::Ok) {
            if (c.FlushBeforeWrites) player.Flush();
            player.Write(data.data(), 3000);  // the failure is quiet here
            if (!c.FlushBeforeWrites) player.Flush();
            EXPECT_EQ(fake.State->EventsCopy().back(), "close");
            // Of the three blocks the first is accepted, the second fails uncounted, and the third
            // is never sent.
            EXPECT_EQ(fake.State->WriteCount(), 1u);
        }
        EXPECT_TRUE(TWaveOutPlayer::ErrorFlag);
        EXPECT_NE(player.LastError, platform::TWaveOutResult::Ok);
        EXPECT_EQ(player.Handle.load(), nullptr);
        EXPECT_EQ(player.HeaderCount, 0);
        EXPECT_EQ(TWaveOutPlayer::InFlight, 0);
        EXPECT_EQ(RaisedMessage([&] { player.Write(data.data(), 10); }), kNoOutputDeviceMessage);
        // Puts all cases in the same deferred state, whether or not they flushed before.
        player.Deferred = true;
        EXPECT_EQ(RaisedMessage([&] { player.Flush(); }), kNoOutputDeviceMessage);

        fake.State->OpenResult = platform::TWaveOutResult::Ok;  // a later good open clears the flag
        fake.State->FailWriteNumber = 0;
        player.Open(44100, 16, 2);
        EXPECT_FALSE(TWaveOutPlayer::ErrorFlag);
        EXPECT_NE(player.Handle.load(), nullptr);
    }
}

// A player that was never opened raises the same message as one closed by a failure.
TEST(WaveOutPlayerFailureTest, WriteWithoutOpenRaises) {
    TWaveOutPlayer player;
    const uint8_t byte = 0;
    EXPECT_EQ(RaisedMessage([&] { player.Write(&byte, 1); }), kNoOutputDeviceMessage);
}

}  // namespace
