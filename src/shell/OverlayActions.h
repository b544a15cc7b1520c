#pragma once
// What the overlay's gestures do to the timeline, apart from its drawing so they can be tested
// against a stand-in session: the selection in the shown effect's tracks, a key dragged (one undo
// step), Insert and Delete, the value field, an effect's bar end dragged (one undo step), and the
// prompt before quitting with unsaved changes. Every change is a command handed to the session's
// TEditCommands; a refused one is said by the session, never here.
//
// Threads: GUI thread only.
#include <optional>
#include <string>
#include <vector>

#include "shell/KeyClipboard.h"
#include "shell/KeySelection.h"
#include "shell/OverlayGeometry.h"

class TEditCommands;
class TEffectParameter;
struct TTrackSet;

// How far a nudge moves a key's value: a share of its parameter's range.
enum class TNudgeSize { Small, Medium, Large };
inline constexpr float kNudgeRangeShares[] = {0.001f, 0.01f, 0.1f};  // by TNudgeSize

// What the user chose when asked about unsaved changes or recovered edits.
enum class TPromptChoice { Save, Discard, LoadRecovered, DiscardRecovered };

class TOverlayActions {
public:
    // Before each frame's gestures: the session's commands (none: the tracks are only shown) and
    // the effect whose tracks are shown; another effect than the last clears the selection.
    void Begin(TEditCommands* edits, const TTrackSet* shown);

    // The selection: a track of the shown effect and the key clicked last on it (-1: none), and
    // every picked key.
    int Track() const { return selection_.Track; }
    int Key() const { return selection_.Key; }
    const TOverlaySelection& Selection() const { return selection_; }

    // --- the shown effect's tracks ---
    // A press on track `track` at its key `key` (-1: beside the keys) selects them; on a key it
    // starts a drag, which is one undo step until ReleaseTrack. A key that is one of several picked
    // keys keeps them picked, and they are dragged together; released without a move (a click), it
    // is then the one picked key, unless `keepPicked` (a Shift+click that has just picked them).
    void PressTrack(int track, int key, bool keepPicked = false);
    // While dragging: the dragged key to `seconds` and `value` (the parameter's units), the other
    // picked keys alongside. The mouse held still issues nothing.
    void DragKey(double seconds, float value);
    // Ctrl+click on a key: it joins the picked keys or leaves them. Shift+click: the keys from the
    // last clicked one to this one join them.
    void ToggleKey(int track, int key);
    void ExtendToKey(int track, int key);
    // The rubber band over the tracks: `keys` picked, with `kept` (the keys picked before a band
    // drawn with Ctrl or Shift held).
    void BandKeys(const std::vector<TSelectedKey>& kept, const std::vector<TSelectedKey>& keys);
    void ReleaseTrack();
    bool DraggingKey() const { return drag_.Active(); }
    // Insert: a key on the selected track at `seconds` with the value the track has there; it
    // becomes the selected key. Delete: the picked keys, one undo step.
    void InsertKey(double seconds);
    void DeleteKey();
    // Ctrl+C, Ctrl+X: the picked keys onto the clipboard (cut: and deleted, one undo step).
    // Ctrl+V: the clipboard's keys at `seconds` into the shown effect, one undo step, and then they
    // are the picked keys. Returns why nothing was pasted; empty when pasted.
    void CopyKeys();
    void CutKeys();
    std::string PasteKeys(double seconds);
    const TKeyClipboard& Clipboard() const { return clipboard_; }
    // Track `track` of the shown effect drawn smooth or with straight lines between its keys.
    void SetInterpolation(int track, bool smooth);
    // Selects key `key` of track `track` without starting a drag (the wheel over a key).
    void SelectKey(int track, int key);
    // The selected key's value `steps` nudges up (negative: down), each a share of the parameter's
    // range, held to the range; one undo step.
    void NudgeValue(int steps, TNudgeSize size);
    // The selected key to the start of the next music row of `rows` (direction 1) or of the one
    // before (-1); one undo step. Nothing without rows or past the last one.
    void NudgeTime(int direction, const std::vector<TRowMark>& rows);

    // --- the key list ---
    // Key `key` of track `track` to `seconds` (it may pass its neighbours; the selection goes with
    // it), or its value to `value`. Refused ones are said by the session.
    void SetKeyTime(int track, int key, double seconds);
    void SetKeyValue(int track, int key, float value);
    // There is a session to edit through (else the tracks are only shown).
    bool Editable() const { return ShownIndex() >= 0; }

    // --- the value field, opened on a key (a double-click) ---
    void OpenValue(int track, int key);
    bool ValueOpen() const { return valueOpen_; }
    // What is typed into the field; OpenValue puts the key's value there.
    float TypedValue = 0;
    // Enter: the typed value becomes the key's; the field closes when the session took it.
    void CommitValue();
    void CloseValue() { valueOpen_ = false; }

    // --- an effect's bar on the timeline ---
    // A press on the bar of `effect`, grabbing `end` (None: the bar's middle).
    void PressBar(const TTrackSet* effect, TBarEnd end);
    // While an end is held: that end to `seconds` (whole tenths), kept a tenth from the other.
    void DragBar(double seconds);
    // The bar let go; true when no end was held (a click picks the effect).
    bool ReleaseBar();
    const TTrackSet* BarEffect() const { return barEffect_; }
    TBarEnd GrabbedEnd() const { return barEnd_; }

    // --- the prompt ---
    // Escape or the window's close. Closes the value field or the open prompt first (true); with
    // unsaved changes opens the prompt (true); else false: the program may end.
    bool AskBeforeClosing();
    bool Asking() const { return asking_; }
    // An answer (a button or the prompt's S and D keys), taken by TakeChoice at the next frame;
    // Save and Discard only while the prompt is open, and taking them closes it.
    void Choose(TPromptChoice choice);
    void GoBack() { asking_ = false; }
    std::optional<TPromptChoice> TakeChoice();

private:
    int ShownIndex() const;  // the shown effect's number in the model, or -1
    const TEffectParameter* SelectedTrack() const;

    TEditCommands* edits_ = nullptr;
    const TTrackSet* shown_ = nullptr;
    TOverlaySelection selection_;
    TSelectionDrag drag_;
    bool clickNarrows_ = false;  // the press was on one of several picked keys
    TKeyClipboard clipboard_;
    bool valueOpen_ = false;
    const TTrackSet* barEffect_ = nullptr;
    TBarEnd barEnd_ = TBarEnd::None;
    bool asking_ = false;
    std::optional<TPromptChoice> choice_;
};
