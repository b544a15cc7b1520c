#pragma once
// The requests to end the program from outside (SIGTERM, SIGHUP on POSIX systems): noted by a
// handler that only sets a flag, and read by the frame loop, which can then save what must not be
// lost before it ends.
namespace platform {

// Installs the handlers (once; later calls do nothing).
void WatchTermination();
// The signal that asked the program to end, or 0.
int TerminationRequested();
// Forgets the request once handled, for a program (or a test) that goes on running.
void ClearTermination();
// Ends the process as that signal would have (for the parent's view of the exit status). Only
// after the program has tidied up; returns when there was no such signal.
void EndAsTerminated();

}  // namespace platform
