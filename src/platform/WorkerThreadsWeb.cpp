#include "platform/WorkerThreads.h"

namespace platform {

// A page gets threads only with shared memory, which a plain static server's headers do not allow.
unsigned WorkerThreadCount() { return 0; }

}  // namespace platform
