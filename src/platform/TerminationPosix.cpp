/*
 * Turns SIGTERM and SIGHUP into a stored signal number. After WatchTermination the program polls
 * TerminationRequested, then either clears the request or ends through EndAsTerminated.
 */
#include "platform/Termination.h"

#include <signal.h>

namespace platform {

namespace {

// This type can be written whole by a handler; a later signal replaces an earlier one.
volatile sig_atomic_t Requested = 0;

void Note(int signalNumber) { Requested = signalNumber; }

}  // namespace

void WatchTermination() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    struct sigaction action {};
    action.sa_handler = &Note;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGHUP, &action, nullptr);
}

int TerminationRequested() { return Requested; }

void ClearTermination() { Requested = 0; }

void EndAsTerminated() {
    const int signalNumber = Requested;
    if (signalNumber == 0) return;
    ::signal(signalNumber, SIG_DFL);
    ::raise(signalNumber);
}

}  // namespace platform
