#include "platform/Termination.h"

// No signals to watch here; the window's close is the way out and asks first.
namespace platform {

void WatchTermination() {}
int TerminationRequested() { return 0; }
void ClearTermination() {}
void EndAsTerminated() {}

}  // namespace platform
