#pragma once
// The production's choreography stated in real units: seconds of demo time, world units and
// degrees. Each effect of the timeline gets a plan (its window and its keyed tracks), which turns
// into the parameter file the effect reads: times as 0..500 across the window, values as
// percentages of each parameter's range.
#include <string>
#include <vector>

#include "common/Production.h"
#include "timeline/ParameterFile.h"

// The effect classes of the timeline, by the tracks they create.
enum class TEffectKind { Camera, Scene, Water, MotionBlur, Jet, Shot, Model, Picture, FlipBook, Fire };

struct TTrackLayout {
    std::string Name;
    float MinValue;
    float MaxValue;
};

// The parameters an effect class creates, in creation order, with their ranges. frameRange is the
// top of the "Frame" range of the model and flip-book effects (their last track).
std::vector<TTrackLayout> TrackLayout(TEffectKind kind, float frameRange = 0);

struct TPlanKey {
    float Seconds;  // demo time
    float Value;    // in the parameter's own unit
};

struct TTrackPlan {
    TTrackLayout Layout;
    bool Smooth = false;
    std::vector<TPlanKey> Keys;  // in time order; a track with none holds its resting value
};

class TEffectPlan {
public:
    TEffectPlan(std::string name, TEffectKind kind, float startSeconds, float endSeconds, float frameRange = 0);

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

// The 83 effects in drawing order, greetings included.
std::vector<TEffectPlan> BuildChoreography();
