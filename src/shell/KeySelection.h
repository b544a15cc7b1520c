#pragma once
// The keys picked in the shown effect's tracks: view state of the overlay, never an edit. What is
// done to the picked keys (dragged, deleted, copied) goes through the session's commands like any
// other edit; the selection only remembers which keys they were.
//
// A key is known by its number in its track, and numbers shift whenever a key before it comes or
// goes. The selection's own commands say what they did (KeyMoved, KeyDeleted, KeyInserted), so it
// follows them exactly. Changes from elsewhere (undo and redo, the control socket, a reloaded file)
// are found at the next Follow. A track that holds as many keys as before had keys moved or set
// (an undone or redone drag, a value typed from the socket): its picked keys keep their numbers. A
// track that gained or lost keys (an undone paste or delete, a key put in from the socket) has its
// picked keys found again by the position each had, and those no longer there leave the selection.
// A key moved past its neighbour from elsewhere is the one case the numbers cannot tell; the
// selection then names the key that took its place.
//
// Threads: GUI thread only.
#include <cstddef>
#include <vector>

class TEditCommands;
struct TTrackSet;

struct TSelectedKey {
    int Track = -1;  // in the shown effect's parameter list
    int Key = -1;    // zero-based, in time order
    bool operator==(const TSelectedKey&) const = default;
};

class TOverlaySelection {
public:
    // The selected track of the shown effect: Insert adds to it, the key list shows it, a paste of
    // one copied track lands on it.
    int Track = 0;
    // The key clicked last on the selected track (-1: none): the value field's, and the other end of
    // a Shift+click's range.
    int Key = -1;

    // The effect whose tracks the selection is in; another one than before starts afresh (the first
    // track, no keys).
    void Show(const TTrackSet* effect);
    const TTrackSet* Shown() const { return effect_; }

    // The picked keys, in the order they were picked.
    const std::vector<TSelectedKey>& Keys() const { return keys_; }
    int Count() const { return int(keys_.size()); }
    bool Contains(int track, int key) const;
    // The picked keys of one track, in time order.
    std::vector<int> KeysOf(int track) const;
    // The tracks that have picked keys, in list order.
    std::vector<int> Tracks() const;

    // A click: the track, and that key alone (-1: no key).
    void Pick(int track, int key);
    // The selected track and key (-1: none) without changing which keys are picked.
    void Focus(int track, int key);
    // Ctrl+click: the key in or out of the selection, the others kept.
    void Toggle(int track, int key);
    // Shift+click: every key from the last clicked one to this one, on the same track, added; on
    // another track, or with none clicked before, as Pick.
    void Extend(int track, int key);
    // The rubber band: these keys, added to `kept` (what was picked before the band with Ctrl or
    // Shift held, else nothing).
    void Set(const std::vector<TSelectedKey>& kept, const std::vector<TSelectedKey>& keys);
    // No keys picked; the selected track stays.
    void Clear();

    // What a command issued for the selection did to the key numbers of `track`.
    void KeyMoved(int track, int from, int to);
    void KeyDeleted(int track, int key);
    void KeyInserted(int track, int key);

    // Before each frame's use: the keys found again after changes made elsewhere (see above), and
    // the selected track and key held to what the effect has.
    void Follow();

private:
    struct TSeen {
        float Position = 0;  // the key's time in its track (0..500) when last looked at
        int TrackKeyCount = 0;
    };
    // Positions and counts as they are now, after the selection's own commands.
    void Remember();
    bool Exists(int track, int key) const;
    TSeen Look(int track, int key) const;

    const TTrackSet* effect_ = nullptr;
    std::vector<TSelectedKey> keys_;
    std::vector<TSeen> seen_;  // per entry of keys_
    TSeen keySeen_;            // of Key on Track
};

// The selected keys dragged together by one of them, from press to release one undo step. Each key
// moves by as much time as the pressed one and by as large a share of its own track's range, held to
// that range; several keys are held inside the effect's span together, so their spacing stays (a
// single key dragged out of it is refused by the session, which says why).
class TSelectionDrag {
public:
    // A press on key `key` of `track`, which the selection holds.
    void Start(TEditCommands& edits, int effect, TOverlaySelection& selection, int track, int key);
    // The pressed key to `seconds` and `value` (its parameter's units); the others follow.
    void To(double seconds, float value);
    void Stop();
    bool Active() const { return edits_ != nullptr; }
    // A key has moved since Start (else the press and release were a click).
    bool Moved() const { return moved_; }

private:
    struct TOrigin {
        double Seconds = 0;
        float Percent = 0;  // of its track's range
    };
    TEditCommands* edits_ = nullptr;
    TOverlaySelection* selection_ = nullptr;
    int effect_ = -1;
    size_t pressed_ = 0;            // in the selection's keys
    bool moved_ = false;
    std::vector<TOrigin> origins_;  // by the selection's keys, which keep their order while dragged
};

// The selected keys deleted, as one undo step; the selection is then empty.
void DeleteSelectedKeys(TEditCommands& edits, int effect, TOverlaySelection& selection);
