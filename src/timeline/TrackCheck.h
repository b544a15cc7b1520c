#pragma once
// The one check of the times and keys that may be on a track, whatever way they come in: the
// control socket, the overlay, a file reloaded from disk, the recovery folder and datmake. A value
// that no edit could make (not a number, an infinity, a key before the effect's start or past its
// end, an end before its start, an effect past the production) never reaches the tracks, so it is
// never drawn and never saved.
#include <cstdint>
#include <string>

#include "common/Production.h"
#include "timeline/ParameterFile.h"
#include "timeline/Track.h"

// The latest end an effect may have, in tenths of a second: the built-in production's end. The
// editor holds effects to the end of the production it edits instead (TTimelineEdit::LatestEnd).
inline constexpr int32_t kLatestEffectEnd = int32_t(kDemoEndSeconds * 10.0f + 0.5f);
// A production's end in those tenths (its last whole tenth).
int32_t LatestEffectEnd(double productionEndSeconds);

// The largest parameter file there can be: an effect's name and times, then at most
// kMaxParameterTracks tracks of at most kMaxKeyCount keys, names at most kMaxParameterNameBytes.
// A larger file is refused by its size before it is read.
inline constexpr int kMaxParameterTracks = 64;
inline constexpr int kMaxParameterNameBytes = 256;
inline constexpr int64_t kMaxParameterFileBytes =
    (4 + kMaxParameterNameBytes + 8) +
    int64_t(kMaxParameterTracks) * (4 + kMaxParameterNameBytes + 4 + 4 + int64_t(kMaxKeyCount) * 8);

// Why an effect may not run from `start` to `end` (tenths of a second); empty when it may:
// 0 <= start < end <= latestEnd.
std::string TimingFault(int32_t start, int32_t end, int32_t latestEnd = kLatestEffectEnd);
// Why a key may not be on a track; empty when it may: a finite time 0..500, a finite value.
std::string KeyFault(const TKeySlot& key);
// The first fault of a whole file (its times, then every key of every track); empty when none.
std::string ParameterFileFault(const TParameterFile& file, int32_t latestEnd = kLatestEffectEnd);
// Why `file` cannot become the tracks of `effect`: another effect's name, other tracks than the
// effect's (their number and names), or a fault above. Empty when it can.
std::string FileFitsEffect(const TTrackSet& effect, const TParameterFile& file, int32_t latestEnd = kLatestEffectEnd);
