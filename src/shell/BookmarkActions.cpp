/*
 * Changes the bookmark list in memory first, then tries to write it out through Changed, which
 * also builds the status line and the result. A change that fails its index check or that the list
 * turns down leaves through Refused, which touches no file. Load has to run before the first
 * change, since the error it stores in damaged_ is what later keeps Changed from writing.
 * AdjacentKeySeconds shares none of this state and reads only the track it is given.
 */
#include "shell/BookmarkActions.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "common/QuotedText.h"
#include "engine/Console.h"
#include "timeline/Track.h"

namespace {

// A key this close to the time asked about is the one the playhead stands on: a seek to a key's
// time gives back that time, but the track's float arithmetic may not to the last bit.
constexpr double kOnKeySeconds = 1e-6;

std::string SecondsText(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", seconds);
    return text;
}

}  // namespace

TBookmarkActions::TBookmarkActions(std::string path, double endSeconds) : path_(std::move(path)), list_(endSeconds) {}

void TBookmarkActions::Load() {
    damaged_.clear();
    if (path_.empty()) return;
    std::string error;
    if (!ReadBookmarkFile(path_, list_, error)) {
        damaged_ = error;
        message_ = "Bookmarks not read: " + error + " (the file is left as it is)";
        Log(message_);
    }
}

TBookmarkResult TBookmarkActions::Refused(const std::string& why) {
    message_ = "Bookmark refused: " + why;
    return {false, message_, why, -1, {}};
}

// The result is Ok even when the write fails: the change stands in list_, and only NotKept tells
// that the file lacks it.
TBookmarkResult TBookmarkActions::Changed(std::string done, int index) {
    std::string kept;
    if (path_.empty()) {
        kept = " (kept for this session only: there is no data folder to keep them in)";
    } else if (!damaged_.empty()) {
        kept = ", not saved: " + path_ + " could not be read and is not written over";
    } else if (std::string error; !WriteBookmarkFile(path_, list_, error)) {
        kept = ", not saved: " + error;
    }
    message_ = std::move(done) + kept;
    Log(message_);
    return {true, message_, {}, index, kept};
}

TBookmarkResult TBookmarkActions::Set(double seconds, const std::string& name) {
    const std::string given = name.empty() ? list_.UnusedName() : name;
    int index = -1;
    if (auto why = list_.Add(seconds, given, &index); !why.empty()) return Refused(why);
    const TBookmark& added = list_.Items()[size_t(index)];
    return Changed("Bookmark " + QuotedText(added.Name) + " at " + SecondsText(added.Seconds()) + " s", index);
}

TBookmarkResult TBookmarkActions::Rename(int index, const std::string& name) {
    if (index < 0 || size_t(index) >= list_.Count()) return Refused("no such bookmark");
    // Copied before the rename, because the message needs the old name afterwards.
    const std::string old = list_.Items()[size_t(index)].Name;
    if (auto why = list_.Rename(index, name); !why.empty()) return Refused(why);
    return Changed("Bookmark " + QuotedText(old) + " renamed " + QuotedText(name), index);
}

TBookmarkResult TBookmarkActions::Delete(int index) {
    if (index < 0 || size_t(index) >= list_.Count()) return Refused("no such bookmark");
    const std::string old = list_.Items()[size_t(index)].Name;
    list_.Remove(index);
    return Changed("Bookmark " + QuotedText(old) + " deleted", -1);
}

// A direction of 0 counts as backwards, here and in AdjacentKeySeconds.
std::optional<double> TBookmarkActions::Jump(double seconds, int direction) const {
    const int index = direction > 0 ? list_.Next(seconds) : list_.Previous(seconds);
    if (index < 0) return std::nullopt;
    return list_.Items()[size_t(index)].Seconds();
}

std::optional<double> AdjacentKeySeconds(const TEffectParameter& track, double seconds, int direction, int* key) {
    std::optional<double> best;
    const int count = std::clamp(int(track.KeyCount), 0, kMaxKeyCount);
    for (int k = 0; k < count; ++k) {
        // Key k sits in slot k + 1 of Keys, while the number handed back through `key` is k.
        const double at = track.SecondsAt(track.Keys[size_t(k) + 1].Time);
        const bool beyond = direction > 0 ? at > seconds + kOnKeySeconds : at < seconds - kOnKeySeconds;
        // The whole track is scanned for the nearest time. Of keys at equal times the lowest
        // number wins: with keys at 1, 2 and 2 s, going forward from 1 s gives key 1, as key 2 is
        // no nearer.
        if (!beyond || (best && (direction > 0 ? at >= *best : at <= *best))) continue;
        best = at;
        // Written only when a key is found, so the caller's value stays as it was otherwise.
        if (key) *key = k;
    }
    return best;
}
