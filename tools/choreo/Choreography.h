#pragma once
// The production's choreography stated in real units: seconds of demo time, world units and
// degrees. Each effect of the timeline gets a plan (its window and its keyed tracks), which turns
// into the parameter file the effect reads: times as 0..500 across the window, values as
// percentages of each parameter's range.
#include <string>
#include <vector>

#include "common/Production.h"
#include "effects/EffectTracks.h"
#include "production/ProductionTable.h"
#include "timeline/ParameterFile.h"

struct TPlanKey {
    float Seconds;  // demo time
    float Value;    // in the parameter's own unit
};

struct TTrackPlan {
    TTrackLayout Layout;  // the class's track, with the range the effect's content gives it
    bool Smooth = false;
    std::vector<TPlanKey> Keys;  // in time order; a track with none holds its resting value
};

class TEffectPlan {
public:
    // The tracks are the kind's (effects/EffectTracks.h); frameRange is the top of the range of a
    // track whose range comes from the content (the "Frame" of characters and flip-books).
    TEffectPlan(std::string name, TEffectKind kind, float startSeconds, float endSeconds, float frameRange = 0);
    // The plan of one effect of the production.
    TEffectPlan(const TProductionEffect& effect, float startSeconds, float endSeconds, float frameRange = 0)
        : TEffectPlan(effect.Name, effect.Kind, startSeconds, endSeconds, frameRange) {}

    // Adds a key; keys of one track must come in time order. Raises std::runtime_error for a track
    // the class lacks, a value outside its range or a time outside the window.
    TEffectPlan& Key(const std::string& track, float seconds, float value);
    // One key at the start: the track stays at value for the whole window.
    TEffectPlan& Hold(const std::string& track, float value);
    TEffectPlan& Smooth(const std::string& track);
    TTrackPlan& Track(const std::string& track);

    float StartSeconds() const { return float(StartTime) / 10.0f; }
    float EndSeconds() const { return float(EndTime) / 10.0f; }

    // The parameter file: every track has at least one key (a track without keys would have no
    // value to give), unkeyed tracks rest at 0 or at the end of the range nearest 0.
    TParameterFile ToFile() const;

    std::string Name;
    TEffectKind Kind;
    int StartTime;  // tenths of a second
    int EndTime;    // tenths of a second
    std::vector<TTrackPlan> Tracks;
};

// A plan for every effect of the production, in drawing order. Raises std::runtime_error where the
// sections plan another kind of effect than the production lists, or more or fewer effects.
std::vector<TEffectPlan> BuildChoreography();
