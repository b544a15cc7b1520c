#pragma once
// Raising the calling thread to the highest scheduling level the system grants it: real-time
// scheduling where the process may have it, otherwise the lowest nice value it is allowed.
#include <string>

namespace platform {

struct TThreadPriorityResult {
    bool RealTime = false;  // SCHED_FIFO was granted
    int Level = 0;          // the real-time priority, or the nice value when not real time
};

// Acts on the calling thread only. Never fails: what cannot be had is quietly left as it was.
TThreadPriorityResult RaiseCurrentThreadToTimeCritical();

// "real-time 99", "nice -11", "nice 0": for tools that report what they got.
std::string DescribeThreadPriority(const TThreadPriorityResult& result);

}  // namespace platform
