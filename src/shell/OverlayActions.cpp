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
        if (dragging_ && edits_) edits_->EndGroup();
        shown_ = shown;
        track_ = 0;
        key_ = -1;
        dragging_ = false;
        valueOpen_ = false;
    }
    // The key under the field may be gone (undone, deleted from the socket, reloaded).
    const TEffectParameter* track = SelectedTrack();
    if (valueOpen_ && (!track || key_ < 0 || key_ >= track->KeyCount)) valueOpen_ = false;
    // Saved meanwhile (the socket, Ctrl+S): nothing to ask about.
    if (asking_ && (!edits_ || edits_->Model().UnsavedCount() == 0)) {
        asking_ = false;
        choice_.reset();
    }
}

int TOverlayActions::ShownIndex() const { return edits_ && shown_ ? edits_->Model().IndexOf(shown_) : -1; }

const TEffectParameter* TOverlayActions::SelectedTrack() const {
    if (!shown_ || track_ < 0 || track_ >= shown_->Parameters.Count()) return nullptr;
    return &shown_->Parameters.Items(track_);
}

void TOverlayActions::PressTrack(int track, int key) {
    track_ = track;
    key_ = key;
    if (key_ >= 0 && ShownIndex() >= 0) {
        dragging_ = true;
        edits_->BeginGroup();
    }
}

void TOverlayActions::DragKey(double seconds, float value) {
    const int effect = ShownIndex();
    if (!dragging_ || effect < 0 || key_ < 0) return;
    const TTimelineEdit& model = edits_->Model();
    if (model.KeySeconds(effect, track_, key_) == seconds && model.KeyValue(effect, track_, key_) == value) return;
    const TEditResult result = edits_->Apply(edit::TMoveKey{effect, track_, key_, seconds, value});
    if (result.Ok) key_ = result.Key;
}

void TOverlayActions::ReleaseTrack() {
    if (dragging_ && edits_) edits_->EndGroup();
    dragging_ = false;
}

void TOverlayActions::InsertKey(double seconds) {
    const int effect = ShownIndex();
    const TEffectParameter* track = SelectedTrack();
    if (effect < 0 || !track) return;
    // Outside the effect's span the track has no value: the model refuses the time, and says so.
    const float value = edits_->Model().ValueAt(effect, track_, seconds).value_or(track->MinValue);
    const TEditResult result = edits_->Apply(edit::TInsertKey{effect, track_, seconds, value});
    if (result.Ok) key_ = result.Key;
}

void TOverlayActions::DeleteKey() {
    const int effect = ShownIndex();
    if (effect < 0) return;
    if (edits_->Apply(edit::TDeleteKey{effect, track_, key_}).Ok) key_ = -1;
}

void TOverlayActions::SetInterpolation(int track, bool smooth) {
    const int effect = ShownIndex();
    if (effect < 0) return;
    track_ = track;
    edits_->Apply(edit::TSetInterpolation{effect, track, smooth});
}

void TOverlayActions::SelectKey(int track, int key) {
    if (dragging_) return;
    track_ = track;
    key_ = key;
}

void TOverlayActions::NudgeValue(int steps, TNudgeSize size) {
    const int effect = ShownIndex();
    const TEffectParameter* track = SelectedTrack();
    if (effect < 0 || !track || key_ < 0 || key_ >= track->KeyCount || steps == 0) return;
    const float low = std::min(track->MinValue, track->MaxValue), high = std::max(track->MinValue, track->MaxValue);
    const float step = (high - low) * kNudgeRangeShares[int(size)];
    const float value = std::clamp(track->KeyValue(key_) + float(steps) * step, low, high);
    edits_->Apply(edit::TSetKeyValue{effect, track_, key_, value});
}

void TOverlayActions::NudgeTime(int direction, const std::vector<TRowMark>& rows) {
    const int effect = ShownIndex();
    const TEffectParameter* track = SelectedTrack();
    if (effect < 0 || !track || key_ < 0 || key_ >= track->KeyCount || rows.empty()) return;
    // A key put on a row reads back a hair off it (its time is kept as a position in the track).
    constexpr double kOnTheRowSeconds = 0.0005;
    const double now = edits_->Model().KeySeconds(effect, track_, key_);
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
    const TEditResult result = edits_->Apply(edit::TMoveKey{effect, track_, key_, *target, std::nullopt});
    if (result.Ok) key_ = result.Key;
}

void TOverlayActions::OpenValue(int track, int key) {
    if (ShownIndex() < 0) return;
    track_ = track;
    key_ = key;
    const TEffectParameter* parameter = SelectedTrack();
    if (!parameter || key < 0 || key >= parameter->KeyCount) return;
    valueOpen_ = true;
    TypedValue = parameter->KeyValue(key);
}

void TOverlayActions::CommitValue() {
    const int effect = ShownIndex();
    if (!valueOpen_ || effect < 0) return;
    if (edits_->Apply(edit::TSetKeyValue{effect, track_, key_, TypedValue}).Ok) valueOpen_ = false;
}

void TOverlayActions::PressBar(const TTrackSet* effect, TBarEnd end) {
    barEffect_ = effect;
    barEnd_ = edits_ && edits_->Model().IndexOf(effect) >= 0 ? end : TBarEnd::None;
    if (barEnd_ != TBarEnd::None) edits_->BeginGroup();
}

void TOverlayActions::DragBar(double seconds) {
    if (!barEffect_ || barEnd_ == TBarEnd::None || !edits_) return;
    const int effect = edits_->Model().IndexOf(barEffect_);
    if (effect < 0) return;
    int32_t start = barEffect_->StartTime, stop = barEffect_->EndTime;
    if (barEnd_ == TBarEnd::Start)
        start = std::clamp(SecondsToTenths(seconds), 0, stop - 1);
    else
        stop = std::max(SecondsToTenths(seconds), start + 1);
    if (start != barEffect_->StartTime || stop != barEffect_->EndTime) edits_->Apply(edit::TRetime{effect, start, stop});
}

bool TOverlayActions::ReleaseBar() {
    const bool click = barEnd_ == TBarEnd::None;
    if (!click && edits_) edits_->EndGroup();
    barEffect_ = nullptr;
    barEnd_ = TBarEnd::None;
    return click;
}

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

std::optional<TPromptChoice> TOverlayActions::TakeChoice() {
    if (choice_ && Quits(*choice_)) asking_ = false;
    return std::exchange(choice_, std::nullopt);
}
