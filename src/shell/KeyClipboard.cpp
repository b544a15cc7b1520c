/*
 * Turns selected keys into times relative to the earliest one, and puts them back at a new time
 * through the edit commands. Copying only reads the model. Pasting runs in three passes: it picks
 * a target track for each copied track, checks every key against unit, key count, span, range and
 * existing keys, and only then inserts. The first failed check returns its message before the undo
 * group is opened.
 */
#include "shell/KeyClipboard.h"

#include <algorithm>
#include <limits>

#include "common/MessageNumber.h"
#include "shell/EditCommands.h"
#include "timeline/TimelineEdit.h"

namespace {

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// The unit as a message names it.
std::string UnitName(const std::string& unit) { return unit.empty() ? "no unit" : Quoted(unit); }

}  // namespace

TKeyClipboard CopyKeys(const TTimelineEdit& model, int effect, const TOverlaySelection& selection) {
    TKeyClipboard clipboard;
    // A bad effect number or an empty selection gives a clipboard without tracks, which PasteKeys
    // answers with "nothing copied".
    if (effect < 0 || effect >= model.EffectCount() || selection.Count() == 0) return clipboard;
    const TTrackSet& set = model.Effect(effect);
    clipboard.Effect = set.Name;
    // The earliest time is taken over all selected tracks before any offset is computed, so tracks
    // keep their timing against each other. Keys at 12.0 and 12.5 s on one track and 13.0 s on
    // another are stored as 0, 0.5 and 1.0; pasted at 20 s they land at 20.0, 20.5 and 21.0.
    double earliest = std::numeric_limits<double>::infinity();
    for (const TSelectedKey& key : selection.Keys())
        earliest = std::min(earliest, model.KeySeconds(effect, key.Track, key.Key));
    for (const int track : selection.Tracks()) {
        const TEffectParameter& parameter = set.Parameters.Items(track);
        TKeyClipboard::TTrack copied{parameter.Name, parameter.ValueUnit, parameter.MinValue, parameter.MaxValue, {}};
        for (const int key : selection.KeysOf(track))
            copied.Keys.push_back({model.KeySeconds(effect, track, key) - earliest, model.KeyValue(effect, track, key)});
        clipboard.Tracks.push_back(std::move(copied));
    }
    return clipboard;
}

TPasteResult PasteKeys(TEditCommands& edits, int effect, int track, const TKeyClipboard& clipboard, double seconds) {
    TPasteResult result;
    const TTimelineEdit& model = edits.Model();
    if (clipboard.Empty()) {
        result.Error = "nothing copied";
        return result;
    }
    if (effect < 0 || effect >= model.EffectCount()) {
        result.Error = "no effect to paste into";
        return result;
    }
    const TTrackSet& set = model.Effect(effect);
    // Where each copied track goes.
    std::vector<int> targets;
    // A single copied track ignores its name and goes to the given track, so keys can move between
    // differently named parameters; the unit check below still applies.
    if (clipboard.Tracks.size() == 1) {
        if (track < 0 || track >= set.Parameters.Count()) {
            result.Error = "no track selected to paste into";
            return result;
        }
        targets.push_back(track);
    } else {
        for (const TKeyClipboard::TTrack& copied : clipboard.Tracks) {
            const int target = model.FindTrack(effect, copied.Name);
            if (target < 0) {
                result.Error = Quoted(set.Name) + " has no track " + Quoted(copied.Name) + " for the copied keys";
                return result;
            }
            targets.push_back(target);
        }
    }
    for (size_t t = 0; t < targets.size(); ++t) {
        const TKeyClipboard::TTrack& copied = clipboard.Tracks[t];
        const TEffectParameter& parameter = set.Parameters.Items(targets[t]);
        if (parameter.ValueUnit != copied.ValueUnit) {
            result.Error = Quoted(parameter.Name) + " counts in " + UnitName(parameter.ValueUnit) + ", the keys copied from " +
                           Quoted(copied.Name) + " in " + UnitName(copied.ValueUnit);
            return result;
        }
        // Keys already on the track count too: 5 there and 3 copied make 8 to hold against
        // kMaxKeyCount.
        const int count = model.KeyCount(effect, targets[t]) + int(copied.Keys.size());
        if (count > kMaxKeyCount) {
            result.Error = Quoted(parameter.Name) + " would hold " + std::to_string(count) + " keys, at most " +
                           std::to_string(kMaxKeyCount) + " fit";
            return result;
        }
        // The bounds are ordered first, so a parameter whose MinValue is above its MaxValue is
        // checked correctly as well.
        const float low = std::min(parameter.MinValue, parameter.MaxValue), high = std::max(parameter.MinValue, parameter.MaxValue);
        for (const TKeyClipboard::TKey& key : copied.Keys) {
            const double at = seconds + key.OffsetSeconds;
            const float position = parameter.PositionAt(at);
            // Written as a negated "inside" test so that a NaN position is refused too; the value
            // check below does the same.
            if (!(position >= 0.0f && position <= kTrackTimeSpan)) {
                result.Error = "a key at " + MessageNumber(at) + " s would be outside " + Quoted(set.Name) + "'s span " +
                               MessageNumber(set.StartTime / 10.0) + " .. " + MessageNumber(set.EndTime / 10.0) + " s";
                return result;
            }
            if (!(key.Value >= low && key.Value <= high)) {
                result.Error = "value " + MessageNumber(key.Value) + " is outside " + Quoted(parameter.Name) + "'s range " +
                               MessageNumber(parameter.MinValue) + " .. " + MessageNumber(parameter.MaxValue);
                return result;
            }
            if (model.FindKey(effect, targets[t], at) >= 0) {
                result.Error = Quoted(parameter.Name) + " already has a key at " + MessageNumber(at) + " s";
                return result;
            }
        }
    }
    edits.BeginGroup();
    for (size_t t = 0; t < targets.size(); ++t)
        for (const TKeyClipboard::TKey& key : clipboard.Tracks[t].Keys) {
            // The index comes from the command's result, since the keys already on the track
            // decide where the new one is placed.
            const TEditResult inserted = edits.Apply(edit::TInsertKey{effect, targets[t], seconds + key.OffsetSeconds, key.Value});
            if (!inserted.Ok) continue;  // said by the session
            // Keys pasted before this one on the same track moved up by one.
            for (TSelectedKey& pasted : result.Keys)
                if (pasted.Track == targets[t] && pasted.Key >= inserted.Key) ++pasted.Key;
            result.Keys.push_back({targets[t], inserted.Key});
        }
    edits.EndGroup();
    result.Ok = true;
    return result;
}
