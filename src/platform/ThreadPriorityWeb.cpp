// A browser page runs everything on its one thread, whose priority is the browser's.
#include "platform/ThreadPriority.h"

namespace platform {

TThreadPriorityResult RaiseCurrentThreadToTimeCritical() { return {}; }

std::string DescribeThreadPriority(const TThreadPriorityResult& result) {
    return (result.RealTime ? "real-time " : "nice ") + std::to_string(result.Level);
}

}  // namespace platform
