#pragma once
// Effects stated in a few lines for the editor's tests: a name, a span in tenths of a second, and
// tracks each with a range, a unit and keys given as (position 0..500, percent) pairs.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "timeline/Track.h"

struct TTestTrack {
    std::string Name;
    float MinValue = 0;
    float MaxValue = 1;
    std::string ValueUnit;
    std::vector<TKeySlot> Keys;  // in time order
};

inline std::unique_ptr<TTrackSet> MakeTrackSet(const std::string& name, int32_t start, int32_t end,
                                               const std::vector<TTestTrack>& tracks) {
    auto effect = std::make_unique<TTrackSet>();
    effect->Name = name;
    effect->StartTime = start;
    effect->EndTime = end;
    for (const TTestTrack& track : tracks) {
        auto parameter = std::make_unique<TEffectParameter>(track.Name, track.MinValue, track.MaxValue, track.ValueUnit);
        parameter->TrackStart = float(start);
        parameter->TrackEnd = float(end);
        parameter->KeyCount = int32_t(track.Keys.size());
        for (size_t k = 0; k < track.Keys.size(); ++k) parameter->Keys[k + 1] = track.Keys[k];
        if (!track.Keys.empty()) {
            parameter->Keys[0] = track.Keys.front();
            parameter->Keys[track.Keys.size() + 1] = track.Keys.back();
        }
        effect->Parameters.Add(std::move(parameter));
    }
    return effect;
}
