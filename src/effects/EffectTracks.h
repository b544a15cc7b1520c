#pragma once
// The tracks each effect class creates, in creation order, with their ranges and units: one table
// per class, stated here once. The class's Create adds its tracks from its table, and the
// choreography tool plans keys against the same table. Header only, so a content tool reads the
// layouts without linking any effect.
//
// The order is part of the parameter files (tracks are matched by position) and of the camera
// editor (tracks addressed by index). Mesh effects give their angles no unit, the others degrees.
#include <span>

#include "production/EffectKind.h"
#include "timeline/Track.h"

struct TTrackLayout {
    const char* Name;
    float MinValue;
    float MaxValue;
    const char* ValueUnit = "";
    // The top of the range comes from the effect's content (a model's or flip-book's frame count);
    // MaxValue is a placeholder, and the track is added once the content is read.
    bool RangeFromContent = false;
    // Where the track of an effect made in the editor rests until it gets keys of its own (held to
    // the range): an effect that is there and seen, at its natural size.
    float Rest = 0;
};

inline constexpr TTrackLayout kCameraEffectTracks[] = {
    {"X-Position", -10, 10},   {"Y-Position", -10, 10},   {"Z-Position", -10, 10},
    {"X-Rotation", -360, 360}, {"Y-Rotation", -360, 360}, {"Z-Rotation", -360, 360},
};

inline constexpr TTrackLayout kSceneryEffectTracks[] = {
    {"X-Position", -3, 3},     {"Y-Position", -3, 3},     {"Z-Position", -10, 10},  {"Scale", 0, 10, "", false, 1},
    {"X-Rotation", -180, 180}, {"Y-Rotation", -180, 180}, {"Z-Rotation", -180, 180}, {"Flash", 0, 1},
    {"Light-X", -1, 1},        {"Light-Y", -1, 1},        {"Light-Z", -1, 1},
};

inline constexpr TTrackLayout kWaterEffectTracks[] = {
    {"X-Position", -0.002f, 0.002f}, {"Y-Position", -0.002f, 0.002f}, {"Z-Position", -0.002f, 0.002f},
    {"Scale", 0, 10, "", false, 1},                {"X-Rotation", -180, 180},       {"Y-Rotation", -180, 180},
    {"Z-Rotation", -180, 180},       {"Wasser-X", -3, 3},             {"Wasser-Y", -3, 3},
};

inline constexpr TTrackLayout kMotionBlurEffectTracks[] = {
    {"X-Position", -4, 4},       {"Y-Position", -4, 4},       {"Z-Position", -4, 4},
    {"Scale", 0, 0.5f, "", false, 1},          {"X-Rotation", -1800, 1800}, {"Y-Rotation", -1800, 1800},
    {"Z-Rotation", -1800, 1800},
    // Carried for the parameter file; the trail is measured in rendered frames.
    {"Delay per Frame", 0, 100}, {"Frames", 0, 50},           {"Intensity", 0, 1, "", false, 1},
};

inline constexpr TTrackLayout kJetEffectTracks[] = {
    {"X-Position", -20, 20},   {"Y-Position", -20, 20},   {"Z-Position", -20, 20}, {"Scale", 0, 10, "", false, 1},
    {"X-Rotation", -180, 180}, {"Y-Rotation", -180, 180}, {"Z-Rotation", -180, 180},
    {"X-Farz", -20, 20},       {"Y-Farz", -20, 20},       {"Z-Farz", -20, 20},
    // Degrees: a hundred turns either way.
    {"Furzeldurz", -36000, 36000},
};

inline constexpr TTrackLayout kShotEffectTracks[] = {
    {"X-Position", -0.002f, 0.002f}, {"Y-Position", -0.002f, 0.002f}, {"Z-Position", -0.002f, 0.002f},
    {"Scale", 0, 10, "", false, 1},                {"X-Rotation", -180, 180},       {"Y-Rotation", -180, 180},
    {"Z-Rotation", -180, 180},       {"On", 0, 1},
};

inline constexpr TTrackLayout kCharacterEffectTracks[] = {
    {"X-Position", -3, 3},
    {"Y-Position", -0.5f, 0.5f},
    {"Z-Position", -0.5f, 0.5f},
    {"Scale", 0, 5, "", false, 1},
    {"X-Rotation", -180, 180, kDegreeUnit},
    {"Y-Rotation", -180, 180, kDegreeUnit},
    {"Z-Rotation", -180, 180, kDegreeUnit},
    {"Flash", 0, 1},
    {"Light", 0, 20},
    // The model's frame count (times the loop model's passes).
    {"Frame", 0, 0, "", true},
};

inline constexpr TTrackLayout kPictureEffectTracks[] = {
    {"X-Position", -1, 1},
    {"Y-Position", -1, 1},
    {"Z-Position", -1, 1, "", false, -0.05f},  // just before the eye, as a title plate stands
    {"X-Scale", 0, 20, "", false, 1},
    {"Y-Scale", 0, 20, "", false, 1},
    {"X-Rotation", -180, 180, kDegreeUnit},
    {"Y-Rotation", -180, 180, kDegreeUnit},
    {"Z-Rotation", -180, 180, kDegreeUnit},
    {"Flash", 0, 1},
    {"Light", 0, 1, "", false, 1},  // the picture's opacity
};

inline constexpr TTrackLayout kFlipBookEffectTracks[] = {
    {"X-Position", -1, 1},
    {"Y-Position", -1, 1},
    {"Z-Position", -1, 1},
    {"X-Rotation", -180, 180, kDegreeUnit},
    {"Y-Rotation", -180, 180, kDegreeUnit},
    {"Z-Rotation", -180, 180, kDegreeUnit},
    {"X-Scale", 0, 4, "", false, 1},
    {"Y-Scale", 0, 4, "", false, 1},
    // The last picture's number, counted from 0.
    {"Frame", 0, 0, "", true},
};

inline constexpr TTrackLayout kFireEffectTracks[] = {
    {"X-Position", -1, 1},
    {"Y-Position", -1, 1},
    {"Z-Position", -1, 1},
    {"X-Rotation", -180, 180, kDegreeUnit},
    {"Y-Rotation", -180, 180, kDegreeUnit},
    {"Z-Rotation", -180, 180, kDegreeUnit},
    {"X-Scale", 0, 4, "", false, 1},
    {"Y-Scale", 0, 4, "", false, 1},
};

// The table of a kind's class.
constexpr std::span<const TTrackLayout> TrackLayoutOf(TEffectKind kind) {
    switch (kind) {
        case TEffectKind::Camera: return kCameraEffectTracks;
        case TEffectKind::Scenery: return kSceneryEffectTracks;
        case TEffectKind::Water: return kWaterEffectTracks;
        case TEffectKind::MotionBlur: return kMotionBlurEffectTracks;
        case TEffectKind::Jet: return kJetEffectTracks;
        case TEffectKind::Shot: return kShotEffectTracks;
        case TEffectKind::Character: return kCharacterEffectTracks;
        case TEffectKind::Picture: return kPictureEffectTracks;
        case TEffectKind::FlipBook: return kFlipBookEffectTracks;
        case TEffectKind::Fire: return kFireEffectTracks;
    }
    return {};
}
