#include "timeline/TimelineEdit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

#include "timeline/TrackCheck.h"

namespace {

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// A number for a message: as short as %g makes it.
std::string FormatNumber(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// The end copies the smooth curve reads beyond the first and last key.
void SetKeys(TEffectParameter& track, const std::vector<TKeySlot>& keys) {
    const int count = int(std::min<size_t>(keys.size(), size_t(kMaxKeyCount)));
    track.KeyCount = count;
    for (int k = 0; k < count; ++k) track.Keys[size_t(k) + 1] = keys[size_t(k)];
    if (count > 0) {
        track.Keys[0] = track.Keys[1];
        track.Keys[size_t(count) + 1] = track.Keys[size_t(count)];
    }
}

std::vector<TKeySlot> GetKeys(const TEffectParameter& track) {
    const int count = std::clamp(track.KeyCount, 0, kMaxKeyCount);
    return {track.Keys.begin() + 1, track.Keys.begin() + 1 + count};
}

float Percent(const TEffectParameter& track, float value) {
    return float((double(value) - double(track.MinValue)) / (double(track.MaxValue) - double(track.MinValue)) *
                 100.0);
}

// Keys in time order; a key at the same time as others goes after them, as a key dragged onto a
// neighbour's time would sit.
int Place(std::vector<TKeySlot>& keys, TKeySlot key) {
    auto at = std::upper_bound(keys.begin(), keys.end(), key.Time,
                               [](float t, const TKeySlot& k) { return t < k.Time; });
    at = keys.insert(at, key);
    return int(at - keys.begin());
}

}  // namespace

bool TEffectTracksState::TTrackKeys::operator==(const TTrackKeys& other) const {
    auto same = [](float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    if (!same(TrackStart, other.TrackStart) || !same(TrackEnd, other.TrackEnd)) return false;
    if (Keys.size() != other.Keys.size()) return false;
    for (size_t k = 0; k < Keys.size(); ++k)
        if (!same(Keys[k].Time, other.Keys[k].Time) || !same(Keys[k].Value, other.Keys[k].Value)) return false;
    return true;
}

TTimelineEdit::TTimelineEdit(std::vector<TTrackSet*> effects) : effects_(std::move(effects)) {
    for (int e = 0; e < EffectCount(); ++e) saved_.push_back(Snapshot(e));
}

float TTimelineEdit::TrackPosition(const TEffectParameter& track, double seconds) {
    // The same float steps as the track's own lookup, so a key put at a time is found there.
    const float T = float(seconds * 10.0);
    const float offset = T - track.TrackStart;
    const float span = track.TrackEnd - track.TrackStart;
    const float quotient = offset / span;
    return quotient * kTrackTimeSpan;
}

double TTimelineEdit::PositionSeconds(const TEffectParameter& track, float position) {
    return (double(track.TrackStart) +
            double(position) / double(kTrackTimeSpan) * (double(track.TrackEnd) - double(track.TrackStart))) /
           10.0;
}

TEffectTracksState TTimelineEdit::Snapshot(int effect) const {
    const TTrackSet& set = Effect(effect);
    TEffectTracksState state;
    state.StartTime = set.StartTime;
    state.EndTime = set.EndTime;
    for (const TEffectParameter& track : set.Parameters)
        state.Tracks.push_back({track.TrackStart, track.TrackEnd, GetKeys(track)});
    return state;
}

void TTimelineEdit::Restore(int effect, const TEffectTracksState& state) {
    TTrackSet& set = Effect(effect);
    set.StartTime = state.StartTime;
    set.EndTime = state.EndTime;
    const int count = std::min(set.Parameters.Count(), int(state.Tracks.size()));
    for (int t = 0; t < count; ++t) {
        TEffectParameter& track = set.Parameters.Items(t);
        track.TrackStart = state.Tracks[size_t(t)].TrackStart;
        track.TrackEnd = state.Tracks[size_t(t)].TrackEnd;
        SetKeys(track, state.Tracks[size_t(t)].Keys);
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
    const float position = TrackPosition(parameter, seconds);
    for (int k = 0; k < std::clamp(parameter.KeyCount, 0, kMaxKeyCount); ++k)
        if (parameter.Keys[size_t(k) + 1].Time == position) return k;
    return -1;
}

int TTimelineEdit::KeyCount(int effect, int track) const {
    return std::clamp(Effect(effect).Parameters.Items(track).KeyCount, 0, kMaxKeyCount);
}

double TTimelineEdit::KeySeconds(int effect, int track, int key) const {
    const TEffectParameter& parameter = Effect(effect).Parameters.Items(track);
    return PositionSeconds(parameter, parameter.Keys[size_t(key) + 1].Time);
}

float TTimelineEdit::KeyValue(int effect, int track, int key) const {
    return Effect(effect).Parameters.Items(track).KeyValue(key);
}

std::optional<float> TTimelineEdit::ValueAt(int effect, int track, double seconds) const {
    const TEffectParameter& parameter = Effect(effect).Parameters.Items(track);
    const float T = float(seconds * 10.0);
    if (T < parameter.TrackStart || T > parameter.TrackEnd) return std::nullopt;
    return parameter.ValueAt(T);
}

// --- commands ---

TEditResult TTimelineEdit::Apply(const TEditCommand& command) {
    TEditResult result;
    auto fail = [&](std::string why) {
        result.Ok = false;
        result.Error = std::move(why);
        return result;
    };
    const int effect = std::visit([](const auto& c) { return c.Effect; }, command);
    if (effect < 0 || effect >= EffectCount()) return fail("no such effect");
    result.Effect = effect;
    TTrackSet& set = Effect(effect);

    // A key command's track, key and value checked against the track's range.
    auto trackOf = [&](int track) -> TEffectParameter* {
        if (track < 0 || track >= set.Parameters.Count()) return nullptr;
        return &set.Parameters.Items(track);
    };
    auto checkValue = [&](const TEffectParameter& track, float value) -> std::string {
        const float low = std::min(track.MinValue, track.MaxValue);
        const float high = std::max(track.MinValue, track.MaxValue);
        if (!std::isfinite(value) || value < low || value > high)
            return "value " + FormatNumber(value) + " is outside " + Quoted(track.Name) + "'s range " +
                   FormatNumber(track.MinValue) + " .. " + FormatNumber(track.MaxValue);
        return {};
    };
    auto checkTime = [&](const TEffectParameter& track, double seconds, float& position) -> std::string {
        if (!std::isfinite(seconds)) return "time is not a number";
        position = TrackPosition(track, seconds);
        if (!(position >= 0.0f && position <= kTrackTimeSpan))
            return "time " + FormatNumber(seconds) + " s is outside " + Quoted(set.Name) + "'s span " +
                   FormatNumber(set.StartTime / 10.0) + " .. " + FormatNumber(set.EndTime / 10.0) + " s";
        return {};
    };

    TStep step;
    step.Effect = effect;
    step.Before = Snapshot(effect);
    TEffectTracksState after = step.Before;

    if (const auto* c = std::get_if<edit::TInsertKey>(&command)) {
        TEffectParameter* track = trackOf(c->Track);
        if (!track) return fail("no such track");
        if (KeyCount(effect, c->Track) >= kMaxKeyCount)
            return fail("track " + Quoted(track->Name) + " already holds " + std::to_string(kMaxKeyCount) + " keys");
        float position = 0;
        if (auto why = checkTime(*track, c->Seconds, position); !why.empty()) return fail(why);
        if (auto why = checkValue(*track, c->Value); !why.empty()) return fail(why);
        if (FindKey(effect, c->Track, c->Seconds) >= 0) return fail("a key is already at that time");
        result.Key = Place(after.Tracks[size_t(c->Track)].Keys, {position, Percent(*track, c->Value)});
    } else if (const auto* c = std::get_if<edit::TDeleteKey>(&command)) {
        TEffectParameter* track = trackOf(c->Track);
        if (!track) return fail("no such track");
        auto& keys = after.Tracks[size_t(c->Track)].Keys;
        if (c->Key < 0 || c->Key >= int(keys.size())) return fail("no such key");
        keys.erase(keys.begin() + c->Key);
    } else if (const auto* c = std::get_if<edit::TMoveKey>(&command)) {
        TEffectParameter* track = trackOf(c->Track);
        if (!track) return fail("no such track");
        auto& keys = after.Tracks[size_t(c->Track)].Keys;
        if (c->Key < 0 || c->Key >= int(keys.size())) return fail("no such key");
        TKeySlot key = keys[size_t(c->Key)];
        if (c->Seconds) {
            if (auto why = checkTime(*track, *c->Seconds, key.Time); !why.empty()) return fail(why);
        }
        if (c->Value) {
            if (auto why = checkValue(*track, *c->Value); !why.empty()) return fail(why);
            key.Value = Percent(*track, *c->Value);
        }
        keys.erase(keys.begin() + c->Key);
        result.Key = Place(keys, key);
    } else if (const auto* c = std::get_if<edit::TSetKeyValue>(&command)) {
        TEffectParameter* track = trackOf(c->Track);
        if (!track) return fail("no such track");
        auto& keys = after.Tracks[size_t(c->Track)].Keys;
        if (c->Key < 0 || c->Key >= int(keys.size())) return fail("no such key");
        if (auto why = checkValue(*track, c->Value); !why.empty()) return fail(why);
        keys[size_t(c->Key)].Value = Percent(*track, c->Value);
        result.Key = c->Key;
    } else if (const auto* c = std::get_if<edit::TRetime>(&command)) {
        if (auto why = TimingFault(c->Start, c->End); !why.empty()) return fail(why);
        after.StartTime = c->Start;
        after.EndTime = c->End;
        for (auto& track : after.Tracks) {
            track.TrackStart = float(c->Start);
            track.TrackEnd = float(c->End);
        }
        step.TimingChanged = true;
    } else if (const auto* c = std::get_if<edit::TTracksChanged>(&command)) {
        if (c->Before.Tracks.size() != after.Tracks.size()) return fail("the snapshot is of other tracks");
        // Made in place already: a result no edit may make is taken back to where the drag began.
        std::string why = TimingFault(after.StartTime, after.EndTime);
        for (const auto& track : after.Tracks)
            for (const TKeySlot& key : track.Keys)
                if (why.empty()) why = KeyFault(key);
        if (!why.empty()) {
            Restore(effect, c->Before);
            return fail(why);
        }
        step.Before = c->Before;
        step.TimingChanged = step.Before.StartTime != after.StartTime || step.Before.EndTime != after.EndTime;
    } else if (const auto* c = std::get_if<edit::TLoadTracks>(&command)) {
        if (c->State.Tracks.size() != after.Tracks.size()) return fail("the tracks are not the effect's");
        if (auto why = TimingFault(c->State.StartTime, c->State.EndTime); !why.empty()) return fail(why);
        for (const auto& track : c->State.Tracks) {
            if (track.Keys.size() > size_t(kMaxKeyCount)) return fail("a track holds more than 200 keys");
            for (const TKeySlot& key : track.Keys)
                if (auto why = KeyFault(key); !why.empty()) return fail(why);
        }
        after = c->State;
        step.TimingChanged = step.Before.StartTime != after.StartTime || step.Before.EndTime != after.EndTime;
    }

    result.Ok = true;
    result.TimingChanged = step.TimingChanged;
    if (step.Before == after) return result;  // nothing changed: nothing to undo
    result.Changed = true;
    Restore(effect, after);
    step.After = std::move(after);
    Record(std::move(step));
    return result;
}

void TTimelineEdit::Record(TStep step) {
    redo_.clear();
    if (grouping_ && groupOpen_ && !undo_.empty()) {
        undo_.back().push_back(std::move(step));
    } else {
        undo_.push_back({std::move(step)});
        groupOpen_ = grouping_;
    }
    ++revision_;
}

void TTimelineEdit::BeginGroup() {
    grouping_ = true;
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
    EndGroup();
    std::vector<TStep> steps = std::move(undo_.back());
    undo_.pop_back();
    for (auto it = steps.rbegin(); it != steps.rend(); ++it) {
        Restore(it->Effect, it->Before);
        result.Effect = it->Effect;
        result.TimingChanged = result.TimingChanged || it->TimingChanged;
    }
    redo_.push_back(std::move(steps));
    result.Ok = true;
    result.Changed = true;
    ++revision_;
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
    for (const TStep& step : steps) {
        Restore(step.Effect, step.After);
        result.Effect = step.Effect;
        result.TimingChanged = result.TimingChanged || step.TimingChanged;
    }
    undo_.push_back(std::move(steps));
    result.Ok = true;
    result.Changed = true;
    ++revision_;
    return result;
}

// --- unsaved state ---

bool TTimelineEdit::Unsaved(int effect) const {
    if (effect < 0 || effect >= EffectCount()) return false;
    return !(Snapshot(effect) == saved_[size_t(effect)]);
}

int TTimelineEdit::UnsavedCount() const { return int(UnsavedEffects().size()); }

std::vector<int> TTimelineEdit::UnsavedEffects() const {
    std::vector<int> list;
    for (int e = 0; e < EffectCount(); ++e)
        if (Unsaved(e)) list.push_back(e);
    return list;
}

void TTimelineEdit::MarkSaved(int effect) {
    if (effect < 0 || effect >= EffectCount()) return;
    saved_[size_t(effect)] = Snapshot(effect);
    ++revision_;
}

void TTimelineEdit::OnDisk(int effect, const TEffectTracksState& state) {
    if (effect < 0 || effect >= EffectCount()) return;
    saved_[size_t(effect)] = state;
    ++revision_;
}
