#pragma once
// Requests from outside to stop the program (SIGINT, SIGTERM, SIGHUP; on Windows the console's
// Ctrl+C and Ctrl+Break as SIGINT and its close as SIGTERM), noted by a handler that only sets a
// flag. A long run reads the flag at its next check and ends tidily: a tool removes what it had not
// finished and exits with 128 + the number, the export keeps its frames, edit mode saves its unsaved
// edits. The one mechanism for every program; one body per system (StopSignals*.cpp).
namespace platform {

enum TStopSignalSet : unsigned {
    kStopInterrupt = 1,  // SIGINT, Ctrl+C
    kStopTerminate = 2,  // SIGTERM, a closed console
    kStopHangUp = 4,     // SIGHUP (POSIX systems only)
};

// Catches the signals of `which` (a set of TStopSignalSet) from now on; a later call adds to them.
// Installed before SDL starts, SDL leaves the caught ones to us.
void CatchStopSignals(unsigned which);
// Gives the signals caught so far back to the handlers they had before.
void ReleaseStopSignals();
// The signal that asked the program to stop, or 0.
int StopSignal();
// Forgets the request once handled, for a program (or a test) that goes on running.
void ClearStopSignal();

}  // namespace platform
