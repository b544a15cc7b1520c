/*
 * Routes counter readings through one replaceable source. SetClockSource stores the source and its
 * tick rate together, and SecondsSince divides by that rate.
 */
#include "engine/Clock.h"

#include <cmath>

#include "platform/System.h"

int64_t CounterFrequency = 0;

namespace {
std::unique_ptr<TClockSource> Source;
}

int64_t TPerformanceClock::Counter() {
    return platform::PerformanceCounter();
}

int64_t TPerformanceClock::Frequency() {
    return platform::PerformanceFrequency();
}

TFixedStepClock::TFixedStepClock(double framesPerSecond, int64_t startCounter)
    : frequency_(std::llround(framesPerSecond * double(kTicksPerFrame))), counter_(startCounter) {
    // A rate that rounds to zero or less would make the division in SecondsSince meaningless.
    if (frequency_ <= 0) frequency_ = kTicksPerFrame;
}

void SetClockSource(std::unique_ptr<TClockSource> source) {
    Source = source ? std::move(source) : std::make_unique<TPerformanceClock>();
    CounterFrequency = Source->Frequency();
}

TClockSource& ClockSource() {
    if (!Source) SetClockSource(nullptr);
    return *Source;
}

void ClockStartup() {
    SetClockSource(nullptr);
}

int64_t ReadCounter() {
    return ClockSource().Counter();
}

float SecondsSince(int64_t earlier) {
    // The subtraction is done in integers, so large counter values lose no precision before the
    // division.
    const long double elapsed = (long double)(ReadCounter() - earlier) / (long double)CounterFrequency;
    return float(elapsed);
}
