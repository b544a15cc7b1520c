// The conversion of a plan in real units into the normalised parameter file.
#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "Choreography.h"

namespace {

// Keys may sit up to this far outside the window: windows are whole tenths of a second, bars
// are not.
constexpr float kWindowToleranceSeconds = 0.1f;

}  // namespace

TEffectPlan::TEffectPlan(std::string name, TEffectKind kind, float startSeconds, float endSeconds, float frameRange)
    : Name(std::move(name)),
      Kind(kind),
      StartTime(int(std::lround(startSeconds * 10))),
      EndTime(int(std::lround(endSeconds * 10))) {
    if (EndTime <= StartTime) throw std::runtime_error(Name + ": the window is empty");
    for (TTrackLayout layout : TrackLayoutOf(kind)) {
        if (layout.RangeFromContent) layout.MaxValue = frameRange;
        Tracks.push_back(TTrackPlan{layout, false, {}});
    }
}

// The reference points into Tracks, so callers can change the keys directly, without the checks
// that Key makes.
TTrackPlan& TEffectPlan::Track(const std::string& track) {
    for (TTrackPlan& plan : Tracks)
        if (plan.Layout.Name == track) return plan;
    throw std::runtime_error(Name + ": no track " + track);
}

// All checks come before the key is stored, so a refused key leaves the track as it was.
TEffectPlan& TEffectPlan::Key(const std::string& track, float seconds, float value) {
    TTrackPlan& plan = Track(track);
    // A hair of slack for values computed in floats right at the ends of a range.
    const float slack = (plan.Layout.MaxValue - plan.Layout.MinValue) * 1e-5f;
    // Written as a negated range test so that a NaN, which fails both comparisons, is refused too.
    if (!(value >= plan.Layout.MinValue - slack && value <= plan.Layout.MaxValue + slack))
        throw std::runtime_error(Name + ": " + track + " value " + std::to_string(value) + " is out of range");
    // With a window end of 1.92 s stored as 1.9, a key at 1.92 s is still accepted. It keeps its
    // real time here, and ToFile moves it to the edge.
    if (seconds < StartSeconds() - kWindowToleranceSeconds || seconds > EndSeconds() + kWindowToleranceSeconds)
        throw std::runtime_error(Name + ": " + track + " key at " + std::to_string(seconds) + " s is outside the window");
    // Equal times are allowed and keep the order in which they were added. The saw-tooth of Figure
    // needs this: it puts the last frame and frame 0 at the same second.
    if (!plan.Keys.empty() && seconds < plan.Keys.back().Seconds)
        throw std::runtime_error(Name + ": " + track + " keys out of order");
    if (plan.Keys.size() >= size_t(kMaxKeyCount)) throw std::runtime_error(Name + ": " + track + " has too many keys");
    // The clamp takes the slack away again, so that ToFile gets no value beyond the ends of the
    // range.
    plan.Keys.push_back({seconds, std::clamp(value, plan.Layout.MinValue, plan.Layout.MaxValue)});
    return *this;
}

// Drops whatever keys the track had, so a Hold after Key calls on the same track discards them.
// The value still goes through the checks of Key.
TEffectPlan& TEffectPlan::Hold(const std::string& track, float value) {
    Track(track).Keys.clear();
    return Key(track, StartSeconds(), value);
}

// Applies to the whole track, whether its keys are added before or after.
TEffectPlan& TEffectPlan::Smooth(const std::string& track) {
    Track(track).Smooth = true;
    return *this;
}

TParameterFile TEffectPlan::ToFile() const {
    TParameterFile file;
    file.EffectName = Name;
    file.StartTime = StartTime;
    file.EndTime = EndTime;
    for (const TTrackPlan& plan : Tracks) {
        TParameterTrack track;
        track.Name = plan.Layout.Name;
        track.Smooth = plan.Smooth ? 1 : 0;
        // The track as the effect will play it, for its conversions into key positions and percentages.
        TEffectParameter played(plan.Layout.Name, plan.Layout.MinValue, plan.Layout.MaxValue);
        played.TrackStart = float(StartTime);
        played.TrackEnd = float(EndTime);
        const bool flat = plan.Layout.MaxValue == plan.Layout.MinValue;
        const auto percent = [&](float value) { return flat ? 0.0f : played.PercentOf(value); };
        if (plan.Keys.empty()) {
            const float rest = std::clamp(0.0f, plan.Layout.MinValue, plan.Layout.MaxValue);
            track.Keys.push_back({0.0f, percent(rest)});
        }
        // Before its first key a track finds no segment and gives its minimum: every track starts
        // with a key at the window's start.
        if (!plan.Keys.empty() && plan.Keys.front().Seconds * 10.0f > float(StartTime))
            track.Keys.push_back({0.0f, percent(plan.Keys.front().Value)});
        for (const TPlanKey& key : plan.Keys)
            track.Keys.push_back({std::clamp(played.PositionAt(key.Seconds), 0.0f, kTrackTimeSpan), percent(key.Value)});
        file.Tracks.push_back(std::move(track));
    }
    return file;
}
