#include <windows.h>

#include <SDL.h>

#include "platform/Interrupts.h"

namespace platform {

namespace {

BOOL WINAPI OnConsoleEvent(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) return FALSE;
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    // A closed console ends the process when this returns: time for the run to end by itself.
    if (event == CTRL_CLOSE_EVENT) Sleep(3000);
    return TRUE;
}

}  // namespace

void ForwardInterruptsAsQuit() {
    SetConsoleCtrlHandler(&OnConsoleEvent, TRUE);
}

}  // namespace platform
