#include "platform/ThreadPriority.h"

#include <windows.h>

#include <string>

namespace platform {

// Windows grants THREAD_PRIORITY_TIME_CRITICAL to any thread of a normal process, and it ranks with
// the real-time class of the scheduler for that process: it is reported as real time, at level 15.
TThreadPriorityResult RaiseCurrentThreadToTimeCritical() {
    TThreadPriorityResult result;
    if (SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL)) {
        result.RealTime = true;
        result.Level = THREAD_PRIORITY_TIME_CRITICAL;
        return result;
    }
    result.Level = GetThreadPriority(GetCurrentThread());
    return result;
}

std::string DescribeThreadPriority(const TThreadPriorityResult& result) {
    return (result.RealTime ? "time-critical " : "priority ") + std::to_string(result.Level);
}

}  // namespace platform
