/*
 * Checks the shared clock source with a fixed step clock, where time moves only when a frame is
 * presented, and with a null source.
 */
#include "engine/Clock.h"

#include <gtest/gtest.h>

TEST(Clock, FixedStepMovesOneFramePerPresentedFrame) {
    SetClockSource(std::make_unique<TFixedStepClock>(60.0));
    EXPECT_EQ(CounterFrequency, 60000);
    const int64_t before = ReadCounter();
    EXPECT_EQ(SecondsSince(before), 0.0f);
    ClockSource().FramePresented();
    EXPECT_FLOAT_EQ(SecondsSince(before), 1.0f / 60.0f);
    // Otherwise the fixed clock would stay installed for later tests.
    SetClockSource(nullptr);
}

TEST(Clock, PerformanceCounterRunsForward) {
    SetClockSource(nullptr);
    const int64_t first = ReadCounter();
    EXPECT_GT(CounterFrequency, 0);
    EXPECT_GE(ReadCounter(), first);
    EXPECT_GE(SecondsSince(first), 0.0f);
}
