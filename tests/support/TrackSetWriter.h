#pragma once
// Effects stated in a few lines for the editor's tests: a name, a span in tenths of a second, and
// tracks each with a range, a unit and keys given as (position 0..500, percent) pairs.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "timeline/Track.h"

struct TTrackSpec {
    std::string Name;
    float MinValue = 0;
    float MaxValue = 1;
    std::string ValueUnit;
    std::vector<TKeySlot> Keys;  // in time order
};

inline std::unique_ptr<TTrackSet> MakeTrackSet(const std::string& name, int32_t start, int32_t end,
                                               const std::vector<TTrackSpec>& tracks) {
    auto effect = std::make_unique<TTrackSet>();
    effect->Name = name;
    effect->StartTime = start;
    effect->EndTime = end;
    for (const TTrackSpec& spec : tracks) {
        auto track = std::make_unique<TEffectParameter>(spec.Name, spec.MinValue, spec.MaxValue, spec.ValueUnit);
        track->TrackStart = float(start);
        track->TrackEnd = float(end);
        track->KeyCount = int32_t(spec.Keys.size());
        for (size_t k = 0; k < spec.Keys.size(); ++k) track->Keys[k + 1] = spec.Keys[k];
        if (!spec.Keys.empty()) {
            track->Keys[0] = spec.Keys.front();
            track->Keys[spec.Keys.size() + 1] = spec.Keys.back();
        }
        effect->Parameters.Add(std::move(track));
    }
    return effect;
}
