/*
 * Turns the overlay's gestures into commands on the session and keeps the selection in step with
 * their results. Begin runs before each frame's gestures: it takes the session and shown effect,
 * then drops whatever state no longer fits them. Edits of the shown effect look up its index
 * through ShownIndex at each call and do nothing when it is -1. Key and bar drags last from press
 * to release, and most other changes to the selection or keys wait while a key drag is active.
 */
#include "shell/OverlayActions.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <utility>

#include "shell/EditCommands.h"
#include "timeline/Track.h"

void TOverlayActions::Begin(TEditCommands* edits, const TTrackSet* shown) {
    edits_ = edits;
    if (shown != shown_) {
        // Stopped before the selection is shown another effect, because the drag finds its keys by
        // their places in the selection.
        drag_.Stop();
        shown_ = shown;
        valueOpen_ = false;
    }
    selection_.Show(shown);
    // Keys undone, redone, deleted from the socket or reloaded since the last frame.
    selection_.Follow();
    // The key under the field may be gone (undone, deleted from the socket, reloaded).
    const TEffectParameter* track = SelectedTrack();
    if (valueOpen_ && (!track || selection_.Key < 0 || selection_.Key >= track->KeyCount)) valueOpen_ = false;
    // Saved meanwhile (the socket, Ctrl+S): nothing to ask about.
    if (asking_ && (!edits_ || edits_->Model().UnsavedCount() == 0)) {
        // The pending answer goes with the prompt, or a Save chosen just before would still be
        // taken next frame.
        asking_ = false;
        choice_.reset();
    }
}

int TOverlayActions::ShownIndex() const { return edits_ && shown_ ? edits_->Model().IndexOf(shown_) : -1; }

const TEffectParameter* TOverlayActions::SelectedTrack() const {
    if (!shown_ || selection_.Track < 0 || selection_.Track >= shown_->Parameters.Count()) return nullptr;
    return &shown_->Parameters.Items(selection_.Track);
}

// With three keys picked, a press on one of them only moves the focus, so all three can be
// dragged; a press on any other key picks that one alone. The selection must be settled before the
// drag starts, since the drag expects it to hold the pressed key.
void TOverlayActions::PressTrack(int track, int key, bool keepPicked) {
    const bool group = selection_.Count() > 1 && selection_.Contains(track, key);
    if (group)
        selection_.Focus(track, key);
    else
        selection_.Pick(track, key);
    clickNarrows_ = group && !keepPicked;
    if (key >= 0 && ShownIndex() >= 0) drag_.Start(*edits_, ShownIndex(), selection_, track, key);
}

void TOverlayActions::DragKey(double seconds, float value) {
    if (ShownIndex() >= 0) drag_.To(seconds, value);
}

// Narrowing to the pressed key waits for the release because only then is it known whether the
// press was a click or a group drag.
void TOverlayActions::ReleaseTrack() {
    const bool click = !drag_.Moved();
    drag_.Stop();
    if (click && std::exchange(clickNarrows_, false)) selection_.Pick(selection_.Track, selection_.Key);
}

void TOverlayActions::ToggleKey(int track, int key) {
    // The drag's origins are matched to the picked keys by index, so the picks must not change
    // under it. ExtendToKey and BandKeys hold back for the same reason.
    if (!DraggingKey()) selection_.Toggle(track, key);
}

void TOverlayActions::ExtendToKey(int track, int key) {
    if (!DraggingKey()) selection_.Extend(track, key);
}

void TOverlayActions::BandKeys(const std::vector<TSelectedKey>& kept, const std::vector<TSelectedKey>& keys) {
    if (!DraggingKey()) selection_.Set(kept, keys);
}

void TOverlayActions::CopyKeys() {
    const int effect = ShownIndex();
    // The `::` reaches the free function, which this method's name hides. With nothing picked the
    // clipboard keeps what it had.
    if (effect >= 0 && selection_.Count() > 0) clipboard_ = ::CopyKeys(edits_->Model(), effect, selection_);
}

void TOverlayActions::CutKeys() {
    const int effect = ShownIndex();
    // A drag holds its own group open; a cut or paste in it would be neither step of its own.
    if (effect < 0 || selection_.Count() == 0 || DraggingKey()) return;
    // Copied first, since the deletion empties the selection.
    CopyKeys();
    DeleteSelectedKeys(*edits_, effect, selection_);
}

std::string TOverlayActions::PasteKeys(double seconds) {
    const int effect = ShownIndex();
    if (effect < 0) return "no effect to paste into";
    if (DraggingKey()) return "a drag is under way";
    const TPasteResult result = ::PasteKeys(*edits_, effect, selection_.Track, clipboard_, seconds);
    if (!result.Ok) return result.Error;
    // The pasted keys replace the picks; a refused paste returned above and left them alone.
    selection_.Set({}, result.Keys);
    return {};
}

void TOverlayActions::InsertKey(double seconds) {
    const int effect = ShownIndex();
    const TEffectParameter* track = SelectedTrack();
    if (effect < 0 || !track) return;
    // Outside the effect's span the track has no value: the model refuses the time, and says so.
    const float value = edits_->Model().ValueAt(effect, selection_.Track, seconds).value_or(track->MinValue);
    const TEditResult result = edits_->Apply(edit::TInsertKey{effect, selection_.Track, seconds, value});
    // Pick drops the earlier picks, so their numbers need no shifting for the inserted key.
    if (result.Ok) selection_.Pick(selection_.Track, result.Key);
}

void TOverlayActions::DeleteKey() {
    const int effect = ShownIndex();
    if (effect < 0) return;
    // Nothing picked: the session says there is no such key.
    if (selection_.Count() == 0)
        edits_->Apply(edit::TDeleteKey{effect, selection_.Track, selection_.Key});
    else if (!DraggingKey())
        DeleteSelectedKeys(*edits_, effect, selection_);
}

void TOverlayActions::SetInterpolation(int track, bool smooth) {
    const int effect = ShownIndex();
    if (effect < 0) return;
    // Key belongs to the selected track, so its number means nothing on another one and becomes
    // -1. The picked keys stay.
    selection_.Focus(track, track == selection_.Track ? selection_.Key : -1);
    edits_->Apply(edit::TSetInterpolation{effect, track, smooth});
}

void TOverlayActions::SelectKey(int track, int key) {
    if (!DraggingKey()) selection_.Pick(track, key);
}

// On a range of 0 to 200 a Medium nudge is 200 * 0.01 = 2, so -3 steps take a value of 5 to -1,
// which is held to 0. Sorting the bounds makes positive steps raise the number even where the
// range runs downwards.
void TOverlayActions::NudgeValue(int steps, TNudgeSize size) {
    const int effect = ShownIndex();
    const TEffectParameter* track = SelectedTrack();
    if (effect < 0 || !track || selection_.Key < 0 || selection_.Key >= track->KeyCount || steps == 0) return;
    const float low = std::min(track->MinValue, track->MaxValue), high = std::max(track->MinValue, track->MaxValue);
    const float step = (high - low) * kNudgeRangeShares[int(size)];
    const float value = std::clamp(track->KeyValue(selection_.Key) + float(steps) * step, low, high);
    edits_->Apply(edit::TSetKeyValue{effect, selection_.Track, selection_.Key, value});
}

void TOverlayActions::NudgeTime(int direction, const std::vector<TRowMark>& rows) {
    const int effect = ShownIndex();
    const TEffectParameter* track = SelectedTrack();
    if (effect < 0 || !track || selection_.Key < 0 || selection_.Key >= track->KeyCount || rows.empty()) return;
    // A key put on a row reads back a hair off it (its time is kept as a position in the track).
    constexpr double kOnTheRowSeconds = 0.0005;
    const double now = edits_->Model().KeySeconds(effect, selection_.Track, selection_.Key);
    auto before = [](const TRowMark& mark, double seconds) { return mark.Seconds < seconds; };
    std::optional<double> target;
    if (direction > 0) {
        const auto next = std::lower_bound(rows.begin(), rows.end(), now + kOnTheRowSeconds, before);
        if (next != rows.end()) target = next->Seconds;
    } else {
        const auto at = std::lower_bound(rows.begin(), rows.end(), now - kOnTheRowSeconds, before);
        if (at != rows.begin()) target = std::prev(at)->Seconds;
    }
    if (!target) return;
    // Outside the effect's span the model refuses, and the session says why.
    const TEditResult result = edits_->Apply(edit::TMoveKey{effect, selection_.Track, selection_.Key, *target, std::nullopt});
    // The key may have passed a neighbour and changed its number; a refused move leaves the
    // numbers as they were.
    if (result.Ok) selection_.KeyMoved(selection_.Track, selection_.Key, result.Key);
}

void TOverlayActions::SetKeyTime(int track, int key, double seconds) {
    const int effect = ShownIndex();
    if (effect < 0 || DraggingKey()) return;
    const TEditResult result = edits_->Apply(edit::TMoveKey{effect, track, key, seconds, std::nullopt});
    if (result.Ok) selection_.KeyMoved(track, key, result.Key);
}

void TOverlayActions::SetKeyValue(int track, int key, float value) {
    const int effect = ShownIndex();
    if (effect >= 0 && !DraggingKey()) edits_->Apply(edit::TSetKeyValue{effect, track, key, value});
}

void TOverlayActions::OpenValue(int track, int key) {
    if (ShownIndex() < 0) return;
    selection_.Pick(track, key);
    const TEffectParameter* parameter = SelectedTrack();
    if (!parameter || key < 0 || key >= parameter->KeyCount) return;
    valueOpen_ = true;
    TypedValue = parameter->KeyValue(key);
}

void TOverlayActions::CommitValue() {
    const int effect = ShownIndex();
    if (!valueOpen_ || effect < 0) return;
    // A refused value leaves the field open with what was typed.
    if (edits_->Apply(edit::TSetKeyValue{effect, selection_.Track, selection_.Key, TypedValue}).Ok) valueOpen_ = false;
}

void TOverlayActions::PressBar(const TTrackSet* effect, TBarEnd end) {
    barEffect_ = effect;
    barEnd_ = edits_ && edits_->Model().IndexOf(effect) >= 0 ? end : TBarEnd::None;
    // The group opened here makes the whole drag one undo step and is closed in ReleaseBar. An
    // effect the model does not know counts as no end held, so no group is opened.
    if (barEnd_ != TBarEnd::None) edits_->BeginGroup();
}

void TOverlayActions::DragBar(double seconds) {
    if (!barEffect_ || barEnd_ == TBarEnd::None || !edits_) return;
    const int effect = edits_->Model().IndexOf(barEffect_);
    if (effect < 0) return;
    int32_t start = barEffect_->StartTime, stop = barEffect_->EndTime;
    // With the end at 50 tenths, a start dragged to 6.0 s is held to 49; with the start at 20, an
    // end dragged to 1.0 s is held to 21.
    if (barEnd_ == TBarEnd::Start)
        start = std::clamp(SecondsToTenths(seconds), 0, stop - 1);
    else
        stop = std::max(SecondsToTenths(seconds), start + 1);
    // A mouse move within the same tenth issues no command.
    if (start != barEffect_->StartTime || stop != barEffect_->EndTime) edits_->Apply(edit::TRetime{effect, start, stop});
}

bool TOverlayActions::ReleaseBar() {
    const bool click = barEnd_ == TBarEnd::None;
    if (!click && edits_) edits_->EndGroup();
    barEffect_ = nullptr;
    barEnd_ = TBarEnd::None;
    return click;
}

// Each call undoes one layer: the value field, then an open prompt, and only then are unsaved
// changes looked at.
bool TOverlayActions::AskBeforeClosing() {
    if (valueOpen_) {  // Escape leaves the value field first
        valueOpen_ = false;
        return true;
    }
    if (asking_) {  // asked already: Escape again is "go back"
        asking_ = false;
        return true;
    }
    if (!edits_ || edits_->Model().UnsavedCount() == 0) return false;
    asking_ = true;
    return true;
}

namespace {
bool Quits(TPromptChoice choice) { return choice == TPromptChoice::Save || choice == TPromptChoice::Discard; }
}  // namespace

void TOverlayActions::Choose(TPromptChoice choice) {
    if (Quits(choice) && !asking_) return;  // S and D mean nothing without the prompt
    choice_ = choice;
}

// An answer is handed out once. Those about recovered edits leave the closing prompt as it is.
std::optional<TPromptChoice> TOverlayActions::TakeChoice() {
    if (choice_ && Quits(*choice_)) asking_ = false;
    return std::exchange(choice_, std::nullopt);
}
