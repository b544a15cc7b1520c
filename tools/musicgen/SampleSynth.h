#pragma once
// The instruments of the production's music, synthesized from a seed: drums, bass, pad, lead, pluck,
// bell, crash and two sweeps. Every instrument is tuned through its C4Rate so that note 37 sounds
// middle C (261.63 Hz) whatever rate and pitch it was rendered at; the drums and effects play their
// recorded pitch at note 37.
//
// The only randomness is the seeded generator below and all arithmetic is double precision in a
// fixed order, so a seed gives the same bytes on every run with the same maths library.
#include <cstdint>
#include <vector>

#include "music/ModuleWriter.h"

// The same recurrence as the program-wide generator, kept local so that composing does not disturb
// (or depend on) anything else that draws.
class TSynthRandom {
public:
    explicit TSynthRandom(uint32_t seed) : seed_(seed) {}
    double Unit() {  // [0, 1)
        seed_ = seed_ * 134775813u + 1u;
        return seed_ / 4294967296.0;
    }
    double Bipolar() { return 2.0 * Unit() - 1.0; }  // [-1, 1)

private:
    uint32_t seed_;
};

// Sample numbers as the patterns use them (instrument n plays sample n).
enum TInstrument : uint8_t {
    kKick = 1,
    kSnare,
    kClosedHat,
    kOpenHat,
    kCrash,
    kBass,
    kPad,
    kLead,
    kPluck,
    kBell,
    kRiser,
    kDownSweep,
    kInstrumentCount = kDownSweep
};

// All instruments, in sample-number order (element 0 is sample 1).
std::vector<TSampleDescription> SynthesizeInstruments(uint32_t seed);

// Equal-tempered pitch of a note number, note 37 being middle C.
double NoteHz(int note);
