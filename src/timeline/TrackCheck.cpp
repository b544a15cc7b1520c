/*
 * Each check returns the reason for a refusal as text and an empty string for a pass, stopping at
 * the first fault. FileFitsEffect compares identity first, then hands over to ParameterFileFault,
 * which runs TimingFault once and KeyFault per key.
 */
#include "timeline/TrackCheck.h"

#include <algorithm>
#include <cmath>

#include "common/MessageNumber.h"

// 12.39 s gives 123. The 1e-6 keeps a product a hair under a whole tenth from losing that tenth,
// and the clamp keeps the result at least 1 and within int32_t.
int32_t LatestEffectEnd(double productionEndSeconds) {
    // A tenth's rounding must not let an effect outlast the production.
    return int32_t(std::clamp(std::floor(productionEndSeconds * 10.0 + 1e-6), 1.0, 2e9));
}

std::string TimingFault(int32_t start, int32_t end, int32_t latestEnd) {
    if (start < 0 || end <= start) return "the start must be at least 0 and before the end";
    if (end > latestEnd)
        return "the end " + MessageNumber(end / 10.0) + " s is past the production's end " +
               MessageNumber(latestEnd / 10.0) + " s";
    return {};
}

std::string KeyFault(const TKeySlot& key) {
    // NaN compares false against both bounds, so only the isfinite test catches it.
    if (!std::isfinite(key.Time) || key.Time < 0.0f || key.Time > kTrackTimeSpan)
        return "a key's time " + MessageNumber(key.Time) + " is outside 0 .. " + MessageNumber(kTrackTimeSpan);
    // Values are not held to 0..100: a key at 120 percent passes.
    if (!std::isfinite(key.Value)) return "a key's value " + MessageNumber(key.Value) + " is not a number";
    return {};
}

std::string ParameterFileFault(const TParameterFile& file, int32_t latestEnd) {
    if (auto why = TimingFault(file.StartTime, file.EndTime, latestEnd); !why.empty()) return why;
    for (size_t t = 0; t < file.Tracks.size(); ++t)
        for (size_t k = 0; k < file.Tracks[t].Keys.size(); ++k)
            if (auto why = KeyFault(file.Tracks[t].Keys[k]); !why.empty())
                return "track " + std::to_string(t + 1) + " key " + std::to_string(k + 1) + ": " + why;
    return {};
}

std::string FileFitsEffect(const TTrackSet& effect, const TParameterFile& file, int32_t latestEnd) {
    if (file.EffectName != effect.Name)
        return "the file is of effect \"" + file.EffectName + "\", not \"" + effect.Name + "\"";
    const int count = effect.Parameters.Count();
    // The loop below indexes file.Tracks up to count, so the sizes must agree first.
    if (int(file.Tracks.size()) != count)
        return "the file has " + std::to_string(file.Tracks.size()) + " tracks, the effect " + std::to_string(count);
    for (int t = 0; t < count; ++t)
        if (file.Tracks[size_t(t)].Name != effect.Parameters.Items(t).Name)
            return "track " + std::to_string(t + 1) + " is \"" + file.Tracks[size_t(t)].Name + "\", the effect's is \"" +
                   effect.Parameters.Items(t).Name + "\"";
    return ParameterFileFault(file, latestEnd);
}
