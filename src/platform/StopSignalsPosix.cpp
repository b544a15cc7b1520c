/*
 * Notes stop signals in one flag that the program polls. CatchStopSignals installs the handler and
 * keeps each signal's earlier action in a table, from which ReleaseStopSignals restores it.
 */
#include "platform/StopSignals.h"

#include <signal.h>

namespace platform {

namespace {

// A handler can write this type without a torn read elsewhere; a later signal replaces an earlier
// one.
volatile sig_atomic_t Requested = 0;

void Note(int signalNumber) { Requested = signalNumber; }

struct TCaught {
    int Number;
    unsigned Flag;
    bool Installed;
    struct sigaction Previous;
};
TCaught Caught[] = {{SIGINT, kStopInterrupt, false, {}}, {SIGTERM, kStopTerminate, false, {}}, {SIGHUP, kStopHangUp, false, {}}};

}  // namespace

void CatchStopSignals(unsigned which) {
    struct sigaction action {};
    action.sa_handler = &Note;
    sigemptyset(&action.sa_mask);
    for (TCaught& caught : Caught) {
        // Catching a signal twice would save Note itself as Previous and lose the real earlier
        // handler.
        if (!(which & caught.Flag) || caught.Installed) continue;
        ::sigaction(caught.Number, &action, &caught.Previous);
        caught.Installed = true;
    }
}

void ReleaseStopSignals() {
    for (TCaught& caught : Caught) {
        if (!caught.Installed) continue;
        ::sigaction(caught.Number, &caught.Previous, nullptr);
        caught.Installed = false;
    }
}

int StopSignal() { return Requested; }

void ClearStopSignal() { Requested = 0; }

}  // namespace platform
