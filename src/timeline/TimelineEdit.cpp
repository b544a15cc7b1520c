/*
 * Applies edit commands to effects' tracks and keeps the undo, redo and saved states. Apply takes
 * a snapshot of the effect, lets the command's Change handler check and alter a copy, writes the
 * copy back through Restore only when it succeeded and differs, then hands the step to Record.
 * Undo and Redo move entries between two stacks, putting back the Before or After states kept in
 * them. Steps and saved states name effects by identity, since indices may shift; commands that
 * change the list go through ApplyToList instead.
 */
#include "timeline/TimelineEdit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <type_traits>
#include <utility>

#include "common/MessageNumber.h"
#include "timeline/TrackCheck.h"

namespace {

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// The end copies the smooth curve reads beyond the first and last key.
void SetKeys(TEffectParameter& track, const std::vector<TKeySlot>& keys) {
    // Keys past kMaxKeyCount are dropped, so the copies below stay within the slots.
    const int count = int(std::min<size_t>(keys.size(), size_t(kMaxKeyCount)));
    track.KeyCount = count;
    for (int k = 0; k < count; ++k) track.Keys[size_t(k) + 1] = keys[size_t(k)];
    // Three keys fill slots 1 to 3, slot 0 repeats slot 1 and slot 4 repeats slot 3. With no keys
    // there is nothing to copy, and the old slots stay behind a KeyCount of 0.
    if (count > 0) {
        track.Keys[0] = track.Keys[1];
        track.Keys[size_t(count) + 1] = track.Keys[size_t(count)];
    }
}

std::vector<TKeySlot> GetKeys(const TEffectParameter& track) {
    // The end copies are left out; SetKeys makes them again from the keys.
    const int count = std::clamp(track.KeyCount, 0, kMaxKeyCount);
    return {track.Keys.begin() + 1, track.Keys.begin() + 1 + count};
}

// Keys in time order; a key at the same time as others goes after them, as a key dragged onto a
// neighbour's time would sit.
int Place(std::vector<TKeySlot>& keys, TKeySlot key) {
    // The keys must already be in time order. With times 0, 100, 100, 200 a new key at 100 gets
    // index 3.
    auto at = std::upper_bound(keys.begin(), keys.end(), key.Time,
                               [](float t, const TKeySlot& k) { return t < k.Time; });
    at = keys.insert(at, key);
    return int(at - keys.begin());
}

}  // namespace

// Decides both whether a command changed anything and whether an effect is unsaved. Smooth is
// compared as the raw byte, so flags 1 and 2 differ although both play smooth.
bool TEffectTracksState::TTrackKeys::operator==(const TTrackKeys& other) const {
    auto same = [](float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    if (!same(TrackStart, other.TrackStart) || !same(TrackEnd, other.TrackEnd) || Smooth != other.Smooth) return false;
    if (Keys.size() != other.Keys.size()) return false;
    for (size_t k = 0; k < Keys.size(); ++k)
        if (!same(Keys[k].Time, other.Keys[k].Time) || !same(Keys[k].Value, other.Keys[k].Value)) return false;
    return true;
}

// Without a production each row holds only the effect's name, and live_ stays null, so the list
// cannot be edited.
TTimelineEdit::TTimelineEdit(std::vector<TTrackSet*> effects) : effects_(std::move(effects)) {
    for (int e = 0; e < EffectCount(); ++e) {
        TListEntry entry;
        entry.Id = NewId();
        entry.Row.Name = effects_[size_t(e)]->Name;
        list_.push_back(std::move(entry));
        saved_[list_.back().Id] = Snapshot(e);
    }
}

const TEffectTracksState& TTimelineEdit::SavedState(int effect) const {
    // Static, so the returned reference outlives the call.
    static const TEffectTracksState kNeverSaved;
    const auto found = saved_.find(Id(effect));
    return found == saved_.end() ? kNeverSaved : found->second;
}

TEffectTracksState TTimelineEdit::Snapshot(int effect) const {
    const TTrackSet& set = Effect(effect);
    TEffectTracksState state;
    state.StartTime = set.StartTime;
    state.EndTime = set.EndTime;
    for (const TEffectParameter& track : set.Parameters)
        state.Tracks.push_back({track.TrackStart, track.TrackEnd, GetKeys(track), track.Smooth});
    return state;
}

void TTimelineEdit::Restore(int effect, const TEffectTracksState& state) {
    TTrackSet& set = Effect(effect);
    set.StartTime = state.StartTime;
    set.EndTime = state.EndTime;
    // Only the tracks both sides have are written. Names and ranges are no part of the state and
    // stay as they are.
    const int count = std::min(set.Parameters.Count(), int(state.Tracks.size()));
    for (int t = 0; t < count; ++t) {
        TEffectParameter& track = set.Parameters.Items(t);
        track.TrackStart = state.Tracks[size_t(t)].TrackStart;
        track.TrackEnd = state.Tracks[size_t(t)].TrackEnd;
        SetKeys(track, state.Tracks[size_t(t)].Keys);
        track.Smooth = state.Tracks[size_t(t)].Smooth;
    }
}

int TTimelineEdit::FindEffect(const std::string& name) const {
    for (int e = 0; e < EffectCount(); ++e)
        if (effects_[size_t(e)]->Name == name) return e;
    return -1;
}

int TTimelineEdit::IndexOf(const TTrackSet* effect) const {
    for (int e = 0; e < EffectCount(); ++e)
        if (effects_[size_t(e)] == effect) return e;
    return -1;
}

int TTimelineEdit::FindTrack(int effect, const std::string& trackName) const {
    if (effect < 0 || effect >= EffectCount()) return -1;
    const TEffectParameterList& list = Effect(effect).Parameters;
    for (int t = 0; t < list.Count(); ++t)
        if (list.Items(t).Name == trackName) return t;
    return -1;
}

int TTimelineEdit::FindKey(int effect, int track, double seconds) const {
    if (effect < 0 || effect >= EffectCount()) return -1;
    if (track < 0 || track >= Effect(effect).Parameters.Count()) return -1;
    const TEffectParameter& parameter = Effect(effect).Parameters.Items(track);
    // The match is exact: it finds a key because the same conversion gave the key its position
    // when it was inserted. A time that is merely close finds nothing.
    const float position = parameter.PositionAt(seconds);
    for (int k = 0; k < std::clamp(parameter.KeyCount, 0, kMaxKeyCount); ++k)
        if (parameter.Keys[size_t(k) + 1].Time == position) return k;
    return -1;
}

int TTimelineEdit::KeyCount(int effect, int track) const {
    return std::clamp(Effect(effect).Parameters.Items(track).KeyCount, 0, kMaxKeyCount);
}

double TTimelineEdit::KeySeconds(int effect, int track, int key) const {
    // The indices are not checked here; they must name an existing key.
    const TEffectParameter& parameter = Effect(effect).Parameters.Items(track);
    return parameter.SecondsAt(parameter.Keys[size_t(key) + 1].Time);
}

float TTimelineEdit::KeyValue(int effect, int track, int key) const {
    return Effect(effect).Parameters.Items(track).KeyValue(key);
}

std::optional<float> TTimelineEdit::ValueAt(int effect, int track, double seconds) const {
    const TEffectParameter& parameter = Effect(effect).Parameters.Items(track);
    // Tracks run in tenths of a second, so 2.5 s is looked up at 25. Both ends of the span count
    // as inside.
    const float T = float(seconds * 10.0);
    if (T < parameter.TrackStart || T > parameter.TrackEnd) return std::nullopt;
    return parameter.ValueAt(T);
}

// --- commands ---

const TEffectParameter* TTimelineEdit::TrackOf(int effect, int track) const {
    // The effect index must be valid already, which Apply sees to before it calls a handler; only
    // the track index is checked.
    const TTrackSet& set = Effect(effect);
    if (track < 0 || track >= set.Parameters.Count()) return nullptr;
    return &set.Parameters.Items(track);
}

std::string TTimelineEdit::CheckValue(const TEffectParameter& track, float value) const {
    // A range may run downwards: with MinValue 10 and MaxValue -10, the values -10 to 10 pass. The
    // message prints the bounds in the track's own order.
    const float low = std::min(track.MinValue, track.MaxValue);
    const float high = std::max(track.MinValue, track.MaxValue);
    // A not-a-number would pass both comparisons, so it is refused by the finiteness test.
    if (!std::isfinite(value) || value < low || value > high)
        return "value " + MessageNumber(value) + " is outside " + Quoted(track.Name) + "'s range " +
               MessageNumber(track.MinValue) + " .. " + MessageNumber(track.MaxValue);
    return {};
}

std::string TTimelineEdit::CheckTime(int effect, const TEffectParameter& track, double seconds, float& position) const {
    if (!std::isfinite(seconds)) return "time is not a number";
    // In a span from 10 s to 20 s, 15 s becomes position 250. The position is written even when
    // the check below fails, so callers pass a local they can discard.
    position = track.PositionAt(seconds);
    // Written as a negation so that a not-a-number position is refused too.
    if (!(position >= 0.0f && position <= kTrackTimeSpan)) {
        const TTrackSet& set = Effect(effect);
        return "time " + MessageNumber(seconds) + " s is outside " + Quoted(set.Name) + "'s span " +
               MessageNumber(set.StartTime / 10.0) + " .. " + MessageNumber(set.EndTime / 10.0) + " s";
    }
    return {};
}

std::string TTimelineEdit::Change(const edit::TInsertKey& c, TEffectTracksState& after, TEditResult& result) const {
    const TEffectParameter* track = TrackOf(c.Effect, c.Track);
    if (!track) return "no such track";
    // The live track is asked here and in FindKey below; it still equals `after`, which no handler
    // has altered yet.
    if (KeyCount(c.Effect, c.Track) >= kMaxKeyCount)
        return "track " + Quoted(track->Name) + " already holds " + std::to_string(kMaxKeyCount) + " keys";
    float position = 0;
    if (auto why = CheckTime(c.Effect, *track, c.Seconds, position); !why.empty()) return why;
    if (auto why = CheckValue(*track, c.Value); !why.empty()) return why;
    if (FindKey(c.Effect, c.Track, c.Seconds) >= 0) return "a key is already at that time";
    // The value is stored as a percentage, so 50 in a range of 0 to 200 becomes 25.
    result.Key = Place(after.Tracks[size_t(c.Track)].Keys, {position, track->PercentOf(c.Value)});
    return {};
}

std::string TTimelineEdit::Change(const edit::TDeleteKey& c, TEffectTracksState& after, TEditResult&) const {
    if (!TrackOf(c.Effect, c.Track)) return "no such track";
    auto& keys = after.Tracks[size_t(c.Track)].Keys;
    if (c.Key < 0 || c.Key >= int(keys.size())) return "no such key";
    // Later keys move down by one number, and a track may lose its last key.
    keys.erase(keys.begin() + c.Key);
    return {};
}

std::string TTimelineEdit::Change(const edit::TMoveKey& c, TEffectTracksState& after, TEditResult& result) const {
    const TEffectParameter* track = TrackOf(c.Effect, c.Track);
    if (!track) return "no such track";
    auto& keys = after.Tracks[size_t(c.Track)].Keys;
    if (c.Key < 0 || c.Key >= int(keys.size())) return "no such key";
    // Works on a copy, so a refused time or value leaves the key in the list untouched.
    TKeySlot key = keys[size_t(c.Key)];
    if (c.Seconds) {
        if (auto why = CheckTime(c.Effect, *track, *c.Seconds, key.Time); !why.empty()) return why;
    }
    if (c.Value) {
        if (auto why = CheckValue(*track, *c.Value); !why.empty()) return why;
        key.Value = track->PercentOf(*c.Value);
    }
    // The key is taken out before it is placed, so its old self does not count. With keys at 0,
    // 100 and 200, moving key 0 to 150 gives it number 1. Changing only the value of a key that
    // shares its time with others also puts it after them.
    keys.erase(keys.begin() + c.Key);
    result.Key = Place(keys, key);
    return {};
}

std::string TTimelineEdit::Change(const edit::TSetKeyValue& c, TEffectTracksState& after, TEditResult& result) const {
    const TEffectParameter* track = TrackOf(c.Effect, c.Track);
    if (!track) return "no such track";
    auto& keys = after.Tracks[size_t(c.Track)].Keys;
    if (c.Key < 0 || c.Key >= int(keys.size())) return "no such key";
    if (auto why = CheckValue(*track, c.Value); !why.empty()) return why;
    // The time is untouched, so the order holds and the key keeps its number, unlike with
    // TMoveKey.
    keys[size_t(c.Key)].Value = track->PercentOf(c.Value);
    result.Key = c.Key;
    return {};
}

std::string TTimelineEdit::Change(const edit::TRetime& c, TEffectTracksState& after, TEditResult&) const {
    if (auto why = TimingFault(c.Start, c.End, latestEnd_); !why.empty()) return why;
    after.StartTime = c.Start;
    after.EndTime = c.End;
    // Key positions are relative to the span and need no change: a key at 250 in 0 to 100 lies at
    // 5 s, and at 20 s once the span is 100 to 300. Every track takes the effect's span, whatever
    // it had before.
    for (auto& track : after.Tracks) {
        track.TrackStart = float(c.Start);
        track.TrackEnd = float(c.End);
    }
    return {};
}

std::string TTimelineEdit::Change(const edit::TLoadTracks& c, TEffectTracksState& after, TEditResult&) const {
    // Restore skips tracks that one side lacks, so a state with another count would be applied
    // only in part.
    if (c.State.Tracks.size() != after.Tracks.size()) return "the state is of other tracks than the effect's";
    if (auto why = TimingFault(c.State.StartTime, c.State.EndTime, latestEnd_); !why.empty()) return why;
    for (const auto& track : c.State.Tracks) {
        if (track.Keys.size() > size_t(kMaxKeyCount))
            return "a track holds more than " + std::to_string(kMaxKeyCount) + " keys";
        for (const TKeySlot& key : track.Keys)
            if (auto why = KeyFault(key); !why.empty()) return why;
    }
    // Assigned only after every track and key has passed.
    after = c.State;
    return {};
}

std::string TTimelineEdit::Change(const edit::TSetInterpolation& c, TEffectTracksState& after, TEditResult&) const {
    if (!TrackOf(c.Effect, c.Track)) return "no such track";
    // Any non-zero flag is smooth, as playback reads it: one already smooth stays as it is.
    uint8_t& smooth = after.Tracks[size_t(c.Track)].Smooth;
    if ((smooth != 0) != c.Smooth) smooth = c.Smooth ? 1 : 0;
    return {};
}

TEditResult TTimelineEdit::Apply(const TEditCommand& command) {
    if (std::visit([](const auto& c) { return kChangesTheList<std::decay_t<decltype(c)>>; }, command))
        return ApplyToList(command);
    TEditResult result;
    // The visitor is compiled for every command type, and list commands have no common Effect
    // field, hence the branch that yields -1.
    const int effect = std::visit(
        [](const auto& c) {
            if constexpr (kChangesTheList<std::decay_t<decltype(c)>>) return -1;
            else return c.Effect;
        },
        command);
    if (effect < 0 || effect >= EffectCount()) {
        result.Error = "no such effect";
        return result;
    }
    result.Effect = effect;
    TStep step;
    step.Effect = Id(effect);
    step.Before = Snapshot(effect);
    // Handlers write only into this copy, so a failing command leaves the live tracks as they
    // were.
    TEffectTracksState after = step.Before;
    std::string why = std::visit(
        [&](const auto& c) -> std::string {
            if constexpr (kChangesTheList<std::decay_t<decltype(c)>>) return "not a command of one effect";
            else return Change(c, after, result);
        },
        command);
    if (!why.empty()) {
        result.Key = -1;
        result.Error = std::move(why);
        return result;
    }
    step.TimingChanged = step.Before.StartTime != after.StartTime || step.Before.EndTime != after.EndTime;
    result.Ok = true;
    result.TimingChanged = step.TimingChanged;
    // Returning before Record also keeps the redo list, which a command without effect should not
    // cost.
    if (step.Before == after) return result;  // nothing changed: nothing to undo
    result.Changed = true;
    // Must come before the move below, which empties `after`.
    Restore(effect, after);
    step.After = std::move(after);
    Record(std::move(step));
    return result;
}

void TTimelineEdit::Record(TStep step) {
    // Redo steps hold states that follow from the one just left, so they no longer apply.
    redo_.clear();
    // groupOpen_ is false until the group's first command has made its own entry; otherwise that
    // command would join an older, unrelated one.
    if (grouping_ && groupOpen_ && !undo_.empty()) {
        // A drag issues a command at every mouse move; on the same effect as the one before, the
        // group keeps one step from the state before the first to the state after the last.
        std::vector<TStep>& group = undo_.back();
        // Only the last step of the group can take the new state. Commands on effects A, B, A stay
        // three steps, so their order is kept.
        if (!group.empty() && !group.back().List && !step.List && group.back().Effect == step.Effect) {
            group.back().After = std::move(step.After);
            // Stays set once a step of the drag changed the timing, even if a later one did not.
            group.back().TimingChanged = group.back().TimingChanged || step.TimingChanged;
        } else {
            group.push_back(std::move(step));
        }
    } else {
        undo_.push_back({std::move(step)});
        groupOpen_ = grouping_;
    }
}

void TTimelineEdit::BeginGroup() {
    grouping_ = true;
    // The entry is made by the first recorded command, so a group without changes leaves nothing
    // to undo.
    groupOpen_ = false;
}

void TTimelineEdit::EndGroup() {
    grouping_ = false;
    groupOpen_ = false;
}

bool TTimelineEdit::CanUndo() const { return !undo_.empty(); }
bool TTimelineEdit::CanRedo() const { return !redo_.empty(); }

TEditResult TTimelineEdit::Undo() {
    TEditResult result;
    if (undo_.empty()) {
        result.Error = "nothing to undo";
        return result;
    }
    // An open group would otherwise merge its next command into the entry below the one taken off
    // here.
    EndGroup();
    std::vector<TStep> steps = std::move(undo_.back());
    undo_.pop_back();
    // Last step first, so each Before state meets the list and tracks it was recorded against.
    for (auto it = steps.rbegin(); it != steps.rend(); ++it) {
        if (it->List) {
            Rearrange(it->List->Before, it->List->Tracks);
            result.ListChanged = true;
            // Indices may have shifted with the list, so none is reported unless a step handled
            // after this one names an effect.
            result.Effect = -1;
        } else if (const int e = FindId(it->Effect); e >= 0) {
            Restore(e, it->Before);
            result.Effect = e;
        }
        // One step with a timing change is enough to mark the whole entry.
        result.TimingChanged = result.TimingChanged || it->TimingChanged;
    }
    redo_.push_back(std::move(steps));
    result.Ok = true;
    result.Changed = true;
    return result;
}

TEditResult TTimelineEdit::Redo() {
    TEditResult result;
    if (redo_.empty()) {
        result.Error = "nothing to redo";
        return result;
    }
    EndGroup();
    std::vector<TStep> steps = std::move(redo_.back());
    redo_.pop_back();
    // In recorded order, the reverse of Undo; an effect is found by identity, and a step whose
    // effect is not in the list is skipped.
    for (const TStep& step : steps) {
        if (step.List) {
            Rearrange(step.List->After, step.List->Tracks);
            result.ListChanged = true;
            result.Effect = -1;
        } else if (const int e = FindId(step.Effect); e >= 0) {
            Restore(e, step.After);
            result.Effect = e;
        }
        result.TimingChanged = result.TimingChanged || step.TimingChanged;
    }
    // Pushed directly, since Record would clear the redo entries that remain.
    undo_.push_back(std::move(steps));
    result.Ok = true;
    result.Changed = true;
    return result;
}

// --- unsaved state ---

bool TTimelineEdit::Unsaved(int effect) const {
    if (effect < 0 || effect >= EffectCount()) return false;
    // Compared afresh at each call instead of keeping a flag, so undoing to the saved state needs
    // no bookkeeping.
    const auto saved = saved_.find(Id(effect));
    return saved == saved_.end() || !(Snapshot(effect) == saved->second);
}

// Two unsaved effects and an unsaved list count as 3.
int TTimelineEdit::UnsavedCount() const { return int(UnsavedEffects().size()) + (ProductionUnsaved() ? 1 : 0); }

std::vector<int> TTimelineEdit::UnsavedEffects() const {
    std::vector<int> list;
    for (int e = 0; e < EffectCount(); ++e)
        if (Unsaved(e)) list.push_back(e);
    return list;
}

void TTimelineEdit::MarkSaved(int effect) {
    if (effect < 0 || effect >= EffectCount()) return;
    // The undo history stays, so undoing past this point makes the effect unsaved again.
    saved_[Id(effect)] = Snapshot(effect);
}

void TTimelineEdit::OnDisk(int effect, const TEffectTracksState& state) {
    if (effect < 0 || effect >= EffectCount()) return;
    // The state is stored unchecked; if its tracks differ in number from the effect's, the effect
    // counts as unsaved.
    saved_[Id(effect)] = state;
}
