#include <windows.h>

#include <csignal>

#include "platform/StopSignals.h"

namespace platform {

namespace {

volatile LONG Requested = 0;
volatile LONG Caught = 0;  // the TStopSignalSet flags being caught
bool Installed = false;

// Ctrl+C and Ctrl+Break in the console stand for SIGINT, closing the console window for SIGTERM,
// so a stopped program exits with the same status as on every system (128 + the number).
// Returning TRUE keeps the process running until the program's next check.
BOOL WINAPI OnConsoleEvent(DWORD event) {
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
        if (!(Caught & kStopInterrupt)) return FALSE;
        InterlockedCompareExchange(&Requested, SIGINT, 0);
        return TRUE;
    case CTRL_CLOSE_EVENT:
        if (!(Caught & kStopTerminate)) return FALSE;
        InterlockedCompareExchange(&Requested, SIGTERM, 0);
        // Windows ends the process when the handler returns: a moment for the program to tidy up.
        Sleep(2000);
        return TRUE;
    default:
        return FALSE;
    }
}

}  // namespace

void CatchStopSignals(unsigned which) {
    InterlockedOr(&Caught, LONG(which & (kStopInterrupt | kStopTerminate)));
    if (Installed) return;
    Installed = true;
    SetConsoleCtrlHandler(&OnConsoleEvent, TRUE);
}

void ReleaseStopSignals() {
    InterlockedExchange(&Caught, 0);
}

int StopSignal() { return int(Requested); }

void ClearStopSignal() { InterlockedExchange(&Requested, 0); }

// A console program on Windows has no signal status to end with; the caller's exit status says it.

}  // namespace platform
