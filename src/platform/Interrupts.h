#pragma once
// Ctrl+C in the console, SIGTERM and the like end a run as a close request (an SDL_QUIT event) rather
// than killing the process, so that the run ends as Escape would: exit status 0, temporary files
// removed. On Linux SDL does this itself for SIGINT and SIGTERM; on Windows the console's events
// are forwarded here. One implementation per system (Interrupts*.cpp).

namespace platform {

// Called once SDL's event system runs.
void ForwardInterruptsAsQuit();

}  // namespace platform
