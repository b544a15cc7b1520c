// The track layouts of the effect classes and the conversion of a plan in real units into the
// normalised parameter file.
#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "Choreography.h"

namespace {

// Keys may sit up to this far outside the window: windows are whole tenths of a second, bars
// are not.
constexpr float kWindowToleranceSeconds = 0.1f;

std::vector<TTrackLayout> Transform(float position, float scaleMax, float rotation) {
    return {{"X-Position", -position, position}, {"Y-Position", -position, position},
            {"Z-Position", -position, position}, {"Scale", 0, scaleMax},
            {"X-Rotation", -rotation, rotation}, {"Y-Rotation", -rotation, rotation},
            {"Z-Rotation", -rotation, rotation}};
}

}  // namespace

std::vector<TTrackLayout> TrackLayout(TEffectKind kind, float frameRange) {
    std::vector<TTrackLayout> tracks;
    switch (kind) {
        case TEffectKind::Camera:
            return {{"X-Position", -10, 10}, {"Y-Position", -10, 10}, {"Z-Position", -10, 10},
                    {"X-Rotation", -360, 360}, {"Y-Rotation", -360, 360}, {"Z-Rotation", -360, 360}};
        case TEffectKind::Scene:
            return {{"X-Position", -3, 3},     {"Y-Position", -3, 3},     {"Z-Position", -10, 10},
                    {"Scale", 0, 10},          {"X-Rotation", -180, 180}, {"Y-Rotation", -180, 180},
                    {"Z-Rotation", -180, 180}, {"Flash", 0, 1},           {"Light-X", -1, 1},
                    {"Light-Y", -1, 1},        {"Light-Z", -1, 1}};
        case TEffectKind::Water:
            tracks = Transform(0.002f, 10, 180);
            tracks.push_back({"Wasser-X", -3, 3});
            tracks.push_back({"Wasser-Y", -3, 3});
            return tracks;
        case TEffectKind::MotionBlur:
            tracks = Transform(4, 0.5f, 1800);
            tracks.push_back({"Delay per Frame", 0, 100});
            tracks.push_back({"Frames", 0, 50});
            tracks.push_back({"Intensity", 0, 1});
            return tracks;
        case TEffectKind::Jet:
            tracks = Transform(20, 10, 180);
            tracks.push_back({"X-Farz", -20, 20});
            tracks.push_back({"Y-Farz", -20, 20});
            tracks.push_back({"Z-Farz", -20, 20});
            tracks.push_back({"Furzeldurz", -36000, 36000});
            return tracks;
        case TEffectKind::Shot:
            tracks = Transform(0.002f, 10, 180);
            tracks.push_back({"On", 0, 1});
            return tracks;
        case TEffectKind::Model:
            return {{"X-Position", -3, 3},     {"Y-Position", -0.5f, 0.5f}, {"Z-Position", -0.5f, 0.5f},
                    {"Scale", 0, 5},           {"X-Rotation", -180, 180},   {"Y-Rotation", -180, 180},
                    {"Z-Rotation", -180, 180}, {"Flash", 0, 1},             {"Light", 0, 20},
                    {"Frame", 0, frameRange}};
        case TEffectKind::Picture:
            return {{"X-Position", -1, 1},     {"Y-Position", -1, 1},     {"Z-Position", -1, 1},
                    {"X-Scale", 0, 20},        {"Y-Scale", 0, 20},        {"X-Rotation", -180, 180},
                    {"Y-Rotation", -180, 180}, {"Z-Rotation", -180, 180}, {"Flash", 0, 1},
                    {"Light", 0, 1}};
        case TEffectKind::FlipBook:
            return {{"X-Position", -1, 1},     {"Y-Position", -1, 1},     {"Z-Position", -1, 1},
                    {"X-Rotation", -180, 180}, {"Y-Rotation", -180, 180}, {"Z-Rotation", -180, 180},
                    {"X-Scale", 0, 4},         {"Y-Scale", 0, 4},         {"Frame", 0, frameRange}};
        case TEffectKind::Fire:
            return {{"X-Position", -1, 1},     {"Y-Position", -1, 1},     {"Z-Position", -1, 1},
                    {"X-Rotation", -180, 180}, {"Y-Rotation", -180, 180}, {"Z-Rotation", -180, 180},
                    {"X-Scale", 0, 4},         {"Y-Scale", 0, 4}};
    }
    return tracks;
}

TEffectPlan::TEffectPlan(std::string name, TEffectKind kind, float startSeconds, float endSeconds, float frameRange)
    : Name(std::move(name)),
      Kind(kind),
      StartTime(int(std::lround(startSeconds * 10))),
      EndTime(int(std::lround(endSeconds * 10))) {
    if (EndTime <= StartTime) throw std::runtime_error(Name + ": the window is empty");
    for (const TTrackLayout& layout : TrackLayout(kind, frameRange)) Tracks.push_back(TTrackPlan{layout, false, {}});
}

TTrackPlan& TEffectPlan::Track(const std::string& track) {
    for (TTrackPlan& plan : Tracks)
        if (plan.Layout.Name == track) return plan;
    throw std::runtime_error(Name + ": no track " + track);
}

TEffectPlan& TEffectPlan::Key(const std::string& track, float seconds, float value) {
    TTrackPlan& plan = Track(track);
    // A hair of slack for values computed in floats right at the ends of a range.
    const float slack = (plan.Layout.MaxValue - plan.Layout.MinValue) * 1e-5f;
    if (!(value >= plan.Layout.MinValue - slack && value <= plan.Layout.MaxValue + slack))
        throw std::runtime_error(Name + ": " + track + " value " + std::to_string(value) + " is out of range");
    if (seconds < StartSeconds() - kWindowToleranceSeconds || seconds > EndSeconds() + kWindowToleranceSeconds)
        throw std::runtime_error(Name + ": " + track + " key at " + std::to_string(seconds) + " s is outside the window");
    if (!plan.Keys.empty() && seconds < plan.Keys.back().Seconds)
        throw std::runtime_error(Name + ": " + track + " keys out of order");
    if (plan.Keys.size() >= size_t(kMaxKeyCount)) throw std::runtime_error(Name + ": " + track + " has too many keys");
    plan.Keys.push_back({seconds, std::clamp(value, plan.Layout.MinValue, plan.Layout.MaxValue)});
    return *this;
}

TEffectPlan& TEffectPlan::Hold(const std::string& track, float value) {
    Track(track).Keys.clear();
    return Key(track, StartSeconds(), value);
}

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
