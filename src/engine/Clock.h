#pragma once
// The clock: the performance counter for live play, or a fixed step for capture and tests. The
// frame loop reads time only through these routines, so swapping the source changes nothing else.
#include <cstdint>
#include <memory>

class TClockSource {
public:
    virtual ~TClockSource() = default;
    virtual int64_t Counter() = 0;
    virtual int64_t Frequency() = 0;
    // Called by the frame loop right after each buffer swap.
    virtual void FramePresented() {}
};

// Live play: the system's monotonic performance counter.
class TPerformanceClock : public TClockSource {
public:
    int64_t Counter() override;
    int64_t Frequency() override;
};

// Capture and tests: time stands still within a frame and moves on by one step after each
// presented frame, so every run sees the same demo times.
class TFixedStepClock : public TClockSource {
public:
    // Frames per second; the counter runs at framesPerSecond x 1000 ticks per second.
    explicit TFixedStepClock(double framesPerSecond, int64_t startCounter = 0);
    int64_t Counter() override { return counter_; }
    int64_t Frequency() override { return frequency_; }
    void FramePresented() override { counter_ += kTicksPerFrame; }

    static constexpr int64_t kTicksPerFrame = 1000;

private:
    int64_t frequency_;
    int64_t counter_;
};

// Installs a clock source (the performance counter when null) and reads its frequency once, as the
// start-up code does.
void SetClockSource(std::unique_ptr<TClockSource> source);
TClockSource& ClockSource();

// Ticks per second, read when the source is installed.
extern int64_t CounterFrequency;
int64_t ReadCounter();
// (ReadCounter() - earlier) / CounterFrequency, divided in extended precision.
float SecondsSince(int64_t earlier);
// Starts the clock with the performance counter.
void ClockStartup();
