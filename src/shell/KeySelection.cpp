/*
 * Keeps the set of selected keys and one focused key in step with a track list whose key numbers
 * shift under edits, and drags or deletes that set. Keys are held as track and index pairs, each
 * with a remembered position and key count. Edits made here report the new numbers through
 * KeyMoved and KeyDeleted; changes from elsewhere are caught by Follow, which compares the memory
 * with the effect. A drag runs Start, To as often as needed, then Stop, which closes the undo
 * group that Start opened.
 */
#include "shell/KeySelection.h"

#include <algorithm>
#include <limits>
#include <numeric>
#include <set>
#include <utility>

#include "shell/EditCommands.h"
#include "timeline/Track.h"

namespace {

int KeyCountOf(const TEffectParameter& track) { return std::clamp(int(track.KeyCount), 0, kMaxKeyCount); }

}  // namespace

void TOverlaySelection::Show(const TTrackSet* effect) {
    // Compared by address: showing the same effect again keeps the selection, another one starts
    // at track 0 with no key.
    if (effect == effect_) return;
    effect_ = effect;
    Track = 0;
    Key = -1;
    keys_.clear();
    seen_.clear();
}

bool TOverlaySelection::Contains(int track, int key) const {
    return std::find(keys_.begin(), keys_.end(), TSelectedKey{track, key}) != keys_.end();
}

std::vector<int> TOverlaySelection::KeysOf(int track) const {
    std::vector<int> keys;
    for (const TSelectedKey& key : keys_)
        if (key.Track == track) keys.push_back(key.Key);
    // The set is kept in the order keys were picked; callers here rely on ascending numbers, as
    // the deletion from the last key does.
    std::sort(keys.begin(), keys.end());
    return keys;
}

std::vector<int> TOverlaySelection::Tracks() const {
    std::vector<int> tracks;
    for (const TSelectedKey& key : keys_) tracks.push_back(key.Track);
    // std::unique drops only neighbouring duplicates, so the sort has to come first: 2, 0, 2
    // becomes 0, 2.
    std::sort(tracks.begin(), tracks.end());
    tracks.erase(std::unique(tracks.begin(), tracks.end()), tracks.end());
    return tracks;
}

bool TOverlaySelection::Exists(int track, int key) const {
    if (!effect_ || track < 0 || track >= effect_->Parameters.Count()) return false;
    return key >= 0 && key < KeyCountOf(effect_->Parameters.Items(track));
}

TOverlaySelection::TSeen TOverlaySelection::Look(int track, int key) const {
    if (!Exists(track, key)) return {};
    const TEffectParameter& parameter = effect_->Parameters.Items(track);
    return {parameter.Keys[size_t(key) + 1].Time, KeyCountOf(parameter)};
}

// Has to follow every change to the keys, since seen_ is matched to keys_ by index and Follow
// trusts it.
void TOverlaySelection::Remember() {
    seen_.resize(keys_.size());
    for (size_t i = 0; i < keys_.size(); ++i) seen_[i] = Look(keys_[i].Track, keys_[i].Key);
    keySeen_ = Look(Track, Key);
}

void TOverlaySelection::Pick(int track, int key) {
    Track = track;
    Key = Exists(track, key) ? key : -1;
    keys_.clear();
    if (Key >= 0) keys_.push_back({track, key});
    Remember();
}

// Moves the focus without touching the selected set, so only the focused key's memory is renewed.
void TOverlaySelection::Focus(int track, int key) {
    Track = track;
    Key = Exists(track, key) ? key : -1;
    keySeen_ = Look(Track, Key);
}

void TOverlaySelection::Toggle(int track, int key) {
    if (!Exists(track, key)) return;
    const auto at = std::find(keys_.begin(), keys_.end(), TSelectedKey{track, key});
    if (at != keys_.end())
        keys_.erase(at);
    else
        keys_.push_back({track, key});
    // The focus goes to the key even when it was just removed from the set, so the focused key
    // need not be a selected one.
    Track = track;
    Key = key;
    Remember();
}

void TOverlaySelection::Extend(int track, int key) {
    // A range needs a focused key on the same track; without one this is a plain pick. With key 2
    // focused, extending to 5 adds 2, 3, 4 and 5 to what is selected and focuses 5.
    if (track != Track || Key < 0 || !Exists(track, key)) return Pick(track, key);
    for (int k = std::min(Key, key); k <= std::max(Key, key); ++k)
        if (!Contains(track, k)) keys_.push_back({track, k});
    Key = key;
    Remember();
}

void TOverlaySelection::Set(const std::vector<TSelectedKey>& kept, const std::vector<TSelectedKey>& keys) {
    keys_.clear();
    // A band over every track is redrawn each frame: the keys already taken are looked up in order.
    std::set<std::pair<int, int>> taken;
    for (const auto* list : {&kept, &keys})
        for (const TSelectedKey& key : *list)
            if (Exists(key.Track, key.Key) && taken.insert({key.Track, key.Key}).second) keys_.push_back(key);
    Remember();
}

// The track stays focused; only its key and the set are dropped.
void TOverlaySelection::Clear() {
    keys_.clear();
    Key = -1;
    Remember();
}

void TOverlaySelection::KeyMoved(int track, int from, int to) {
    // The command took key `from` out and put it back at `to` among the others.
    auto renumber = [&](int& key) {
        if (key == from) {
            key = to;
            return;
        }
        // First close the gap at `from`, then open one at `to`; the second test needs the already
        // lowered number. Moving 1 to 3 turns 2 into 1 and 3 into 2, while 4 drops to 3 and
        // returns to 4.
        if (key > from) --key;
        if (key >= to) ++key;
    };
    for (TSelectedKey& key : keys_)
        if (key.Track == track) renumber(key.Key);
    if (Track == track && Key >= 0) renumber(Key);
    Remember();
}

void TOverlaySelection::KeyDeleted(int track, int deleted) {
    std::erase(keys_, TSelectedKey{track, deleted});
    for (TSelectedKey& key : keys_)
        if (key.Track == track && key.Key > deleted) --key.Key;
    // The order matters little to the result: a focus on the deleted key becomes -1, which the
    // next test passes over, and a focus on 5 becomes 4 when 2 is deleted.
    if (Track == track && Key == deleted) Key = -1;
    if (Track == track && Key > deleted) --Key;
    Remember();
}

// The key that held the number `inserted` moves up as well; the new key itself is not selected.
void TOverlaySelection::KeyInserted(int track, int inserted) {
    for (TSelectedKey& key : keys_)
        if (key.Track == track && key.Key >= inserted) ++key.Key;
    if (Track == track && Key >= inserted) ++Key;
    Remember();
}

void TOverlaySelection::Follow() {
    if (!effect_) return;
    if (Track < 0 || Track >= effect_->Parameters.Count()) {
        Track = 0;
        Key = -1;
    }
    // Where a key remembered at `seen` is now; -1: gone. `taken` says which keys are spoken for.
    auto find = [&](int track, int key, const TSeen& seen, auto taken) {
        if (track < 0 || track >= effect_->Parameters.Count()) return -1;
        const TEffectParameter& parameter = effect_->Parameters.Items(track);
        const int count = KeyCountOf(parameter);
        // With an unchanged count the key is taken to have kept its number, even if its time
        // changed. Otherwise it is searched by position: when a key is added before key 2, its
        // remembered position is found at 3.
        if (count == seen.TrackKeyCount) return key < count ? key : -1;
        for (int k = 0; k < count; ++k)
            if (parameter.Keys[size_t(k) + 1].Time == seen.Position && !taken(k)) return k;
        return -1;
    };
    std::vector<TSelectedKey> found;
    for (size_t i = 0; i < keys_.size() && i < seen_.size(); ++i) {
        const int track = keys_[i].Track;
        auto taken = [&](int k) {
            return std::find(found.begin(), found.end(), TSelectedKey{track, k}) != found.end();
        };
        const int key = find(track, keys_[i].Key, seen_[i], taken);
        // The equal-count path of `find` does not ask `taken`, so duplicates are kept out here.
        if (key >= 0 && !taken(key)) found.push_back({track, key});
    }
    keys_ = std::move(found);
    // The focused key is usually in the set too, so no key counts as taken for it.
    if (Key >= 0) Key = find(Track, Key, keySeen_, [](int) { return false; });
    Remember();
}

void TSelectionDrag::Start(TEditCommands& edits, int effect, TOverlaySelection& selection, int track, int key) {
    const auto& keys = selection.Keys();
    const auto pressed = std::find(keys.begin(), keys.end(), TSelectedKey{track, key});
    if (pressed == keys.end() || effect < 0) return;
    edits_ = &edits;
    selection_ = &selection;
    effect_ = effect;
    // An index into the selection, not a key number: KeyMoved renumbers entries in place, so the
    // index and the matching origin stay valid throughout the drag.
    pressed_ = size_t(pressed - keys.begin());
    moved_ = false;
    const TTimelineEdit& model = edits.Model();
    origins_.clear();
    for (const TSelectedKey& picked : keys) {
        const TEffectParameter& parameter = model.Effect(effect).Parameters.Items(picked.Track);
        origins_.push_back({model.KeySeconds(effect, picked.Track, picked.Key), parameter.Keys[size_t(picked.Key) + 1].Value});
    }
    edits.BeginGroup();
}

void TSelectionDrag::To(double seconds, float value) {
    if (!edits_) return;
    const TTimelineEdit& model = edits_->Model();
    const TTrackSet& effect = model.Effect(effect_);
    // Changed from elsewhere meanwhile (the socket, a reload): the places taken at the press are stale.
    if (selection_->Shown() != &effect || size_t(selection_->Count()) != origins_.size()) return;
    const TSelectedKey pressed = selection_->Keys()[pressed_];
    const TEffectParameter& pressedTrack = effect.Parameters.Items(pressed.Track);
    // Both shifts are measured from the places at the press, not from the last step, so steps do
    // not add up errors and a key held at a limit regains its distance when the mouse comes back.
    double shift = seconds - origins_[pressed_].Seconds;
    const float percentShift = pressedTrack.PercentOf(value) - origins_[pressed_].Percent;
    const bool alone = origins_.size() == 1;
    if (!alone) {
        double earliest = std::numeric_limits<double>::infinity(), latest = -earliest;
        for (const TOrigin& origin : origins_) {
            earliest = std::min(earliest, origin.Seconds);
            latest = std::max(latest, origin.Seconds);
        }
        // One common limit keeps the spacing: in an effect from 10 to 20 s, keys at 12 and 17 s
        // may shift by -2 to +3. The inner max keeps the upper bound from falling below the lower
        // one, which std::clamp requires.
        shift = std::clamp(shift, effect.StartTime / 10.0 - earliest, std::max(effect.EndTime / 10.0 - latest, effect.StartTime / 10.0 - earliest));
    }
    // Moving later, the latest key goes first (and the earliest first moving earlier), so no key is
    // put down among selected keys that have yet to move.
    std::vector<size_t> order(origins_.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return shift > 0 ? origins_[a].Seconds > origins_[b].Seconds : origins_[a].Seconds < origins_[b].Seconds;
    });
    for (const size_t i : order) {
        // Read again for each step, because an earlier move on the same track may have renumbered
        // this key.
        const TSelectedKey key = selection_->Keys()[i];
        const TEffectParameter& track = effect.Parameters.Items(key.Track);
        const double toSeconds = alone ? seconds : origins_[i].Seconds + shift;
        // The pressed key takes the value as given; the others shift in percent, which suits
        // tracks of different ranges. At a shift of +10, a key from 95 percent stops at 100.
        const float toValue =
            i == pressed_ ? value : track.ValueOfPercent(std::clamp(origins_[i].Percent + percentShift, 0.0f, 100.0f));
        if (model.KeySeconds(effect_, key.Track, key.Key) == toSeconds && model.KeyValue(effect_, key.Track, key.Key) == toValue)
            continue;
        const TEditResult result = edits_->Apply(edit::TMoveKey{effect_, key.Track, key.Key, toSeconds, toValue});
        if (result.Ok) selection_->KeyMoved(key.Track, key.Key, result.Key);
        moved_ = moved_ || result.Ok;
    }
}

void TSelectionDrag::Stop() {
    // Without a started drag there is no group to close, so a stray Stop does nothing to the
    // edits.
    if (edits_) edits_->EndGroup();
    edits_ = nullptr;
    selection_ = nullptr;
    origins_.clear();
}

void DeleteSelectedKeys(TEditCommands& edits, int effect, TOverlaySelection& selection) {
    if (selection.Count() == 0 || effect < 0) return;
    const bool group = selection.Count() > 1;  // one command is one step already
    if (group) edits.BeginGroup();
    // Tracks and KeysOf return copies, so KeyDeleted can alter the selection during these loops. A
    // key whose deletion is refused stays selected.
    for (const int track : selection.Tracks()) {
        const std::vector<int> keys = selection.KeysOf(track);
        // From the last, so the numbers of those still to go stay as they are.
        for (auto key = keys.rbegin(); key != keys.rend(); ++key)
            if (edits.Apply(edit::TDeleteKey{effect, track, *key}).Ok) selection.KeyDeleted(track, *key);
    }
    if (group) edits.EndGroup();
}
