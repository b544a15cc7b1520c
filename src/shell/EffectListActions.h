#pragma once
// What the overlay's effect list does to the production, apart from its drawing so it can be
// tested against a stand-in session: the picked effect (kept by its identity, so it stays the same
// effect while others come, go and move), moved up or down, duplicated, deleted; a new effect made
// from a small form; the picked one's files, placement and fog changed. Every change is a command
// handed to the session's TEditCommands; a refused one is said by the session, never here.
//
// Threads: GUI thread only.
#include <string>

#include "timeline/ProductionEdit.h"

class TEditCommands;

// Seconds a new effect lasts from the playhead (held to the production's end).
inline constexpr double kNewEffectSeconds = 10.0;

class TEffectListActions {
public:
    // Before each frame's gestures: the session's commands (none: the list is only shown).
    void Begin(TEditCommands* edits);
    bool CanEdit() const;

    // The picked effect's index now; -1: none (or it was deleted).
    int Picked() const;
    void Pick(int effect);
    // The next or previous effect in drawing order picked (the first or last when none is).
    void PickNext(int direction);

    // The picked effect one place earlier (-1) or later (1) in drawing order.
    void Move(int direction);
    // A copy drawn after it, named "NAME 2" (or the first number free), which is then picked.
    void Duplicate();
    // The picked effect deleted; the one drawn after it (else before it) is picked.
    void Delete();

    // --- a new effect ---
    struct TNewEffect {
        TEffectKind Kind = TEffectKind::Picture;
        std::string Name;
        bool InScene = false;
        TEffectFiles Files;
    };
    TNewEffect New;
    // The new effect from `New`, active from `seconds` for kNewEffectSeconds (within `endSeconds`),
    // drawn after the picked effect (last when none is); it is then picked. False when refused.
    bool Add(double seconds, double endSeconds);

    // --- the picked effect's own fields ---
    struct TFields {
        TEffectFiles Files;
        TPlacement Placement;
        float Fog = 0;
    };
    // What the picked effect has now, for the form to show and change; refreshed when another effect
    // is picked.
    TFields Edited;
    void ApplyFiles();
    void ApplyPlacement();
    void ApplyFog();

private:
    void TakeFields();

    TEditCommands* edits_ = nullptr;
    TEffectId picked_ = 0;
    bool hasPick_ = false;
    TEffectId edited_ = 0;  // the effect Edited was taken from
};
