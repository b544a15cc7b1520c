#include "platform/Interrupts.h"

namespace platform {

// SDL's own SIGINT and SIGTERM handlers already post SDL_QUIT.
void ForwardInterruptsAsQuit() {}

}  // namespace platform
