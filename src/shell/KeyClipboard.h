#pragma once
// Keys copied from the overlay's selection and pasted at the playhead (Ctrl+C, Ctrl+X, Ctrl+V). The
// clipboard keeps each copied track's name, unit and range with its keys, their times as offsets
// from the earliest copied key and their values in the parameter's own units. So a paste keeps the
// keys' spacing, and lands on a track of another range (or of another effect) with the same values,
// as that track's percentages; where it cannot (another unit, a value outside the range, a time
// outside the effect, a key already there, too many keys) nothing is pasted and the reason is given.
//
// Threads: GUI thread only.
#include <string>
#include <vector>

#include "shell/KeySelection.h"

class TEditCommands;
class TTimelineEdit;

struct TKeyClipboard {
    struct TKey {
        double OffsetSeconds = 0;  // after the earliest copied key of any track
        float Value = 0;           // in the parameter's units
    };
    struct TTrack {
        std::string Name;
        std::string ValueUnit;
        float MinValue = 0;  // the range the keys were copied from
        float MaxValue = 0;
        std::vector<TKey> Keys;  // in time order
    };
    std::string Effect;          // copied from
    std::vector<TTrack> Tracks;  // in the effect's track order
    bool Empty() const { return Tracks.empty(); }
};

// The selected keys of `effect`; empty when none are selected.
TKeyClipboard CopyKeys(const TTimelineEdit& model, int effect, const TOverlaySelection& selection);

struct TPasteResult {
    bool Ok = false;
    std::string Error;                // why nothing was pasted
    std::vector<TSelectedKey> Keys;   // the pasted keys, where they ended up
};

// The clipboard's keys into `effect`, the earliest at `seconds`, as one undo step. One copied track
// goes onto `track`; several go onto the tracks of the same names. Everything is checked before the
// first key goes in, so a refused paste changes nothing.
TPasteResult PasteKeys(TEditCommands& edits, int effect, int track, const TKeyClipboard& clipboard, double seconds);
