/*
 * Counts the threads the processors run, taking an unknown zero as one.
 */
#include "platform/WorkerThreads.h"

#include <algorithm>
#include <thread>

namespace platform {

unsigned WorkerThreadCount() { return std::max(std::thread::hardware_concurrency(), 1u); }

}  // namespace platform
