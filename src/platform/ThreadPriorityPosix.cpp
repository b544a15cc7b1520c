#include "platform/ThreadPriority.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

namespace platform {

namespace {

bool TryRealTime(int priority) {
    sched_param param{};
    param.sched_priority = priority;
    return pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0;
}

}  // namespace

TThreadPriorityResult RaiseCurrentThreadToTimeCritical() {
    TThreadPriorityResult result;
    const int highest = sched_get_priority_max(SCHED_FIFO);
    if (highest > 0) {
        if (TryRealTime(highest)) return {true, highest};
        // Without privileges RLIMIT_RTPRIO may still allow real time up to its value.
        rlimit limit{};
        if (getrlimit(RLIMIT_RTPRIO, &limit) == 0 && limit.rlim_cur > 0) {
            const int allowed = int(std::min<rlim_t>(limit.rlim_cur, rlim_t(highest)));
            if (TryRealTime(allowed)) return {true, allowed};
        }
    }
    // On Linux a nice value set for a thread id applies to that thread alone. RLIMIT_NICE says how
    // far down an unprivileged process may go: to 20 - limit.
    const pid_t threadId = pid_t(syscall(SYS_gettid));
    errno = 0;
    const int current = getpriority(PRIO_PROCESS, id_t(threadId));
    if (errno != 0) return result;
    result.Level = current;
    for (int nice = -20; nice < current; ++nice) {
        if (setpriority(PRIO_PROCESS, id_t(threadId), nice) == 0) {
            result.Level = nice;
            break;
        }
    }
    return result;
}

std::string DescribeThreadPriority(const TThreadPriorityResult& result) {
    return (result.RealTime ? "real-time " : "nice ") + std::to_string(result.Level);
}

}  // namespace platform
