#pragma once
// The effect framework: the effect base class and the ordered effect list that is the timeline.
// The keyframe tracks every effect carries and the parameter file that fills them are the timeline
// library's (timeline/Track.h, timeline/ParameterFile.h).
//
// Everything here is used by the GUI thread only (it owns the GL context and walks the list once
// per frame); nothing is locked.
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "common/Float3.h"
#include "effects/EffectTracks.h"
#include "timeline/OwnedList.h"
#include "timeline/ParameterFile.h"
#include "timeline/Track.h"

// Adds a class's tracks from its layout (effects/EffectTracks.h), in order, up to the first whose
// range comes from the effect's content.
void AddTracks(TEffectParameterList& parameters, std::span<const TTrackLayout> layout);
// Adds one track of a layout with the top of its range given (the ranges that come from content).
void AddTrack(TEffectParameterList& parameters, const TTrackLayout& layout, float maxValue);

// The base of every timeline effect. A concrete effect overrides Start, Stop and Render, and
// Create, which must call its base's Create first and then add the effect's parameters in their
// fixed order. The base Create resets every field and empties Parameters, so calling Create again
// rebuilds an effect from scratch; a concrete effect's constructor calls Create(). Its name, time
// window (StartTime, EndTime) and tracks (Parameters) are the track set it derives from.
class TEffect : public TTrackSet {
public:
    TEffect() = default;
    virtual ~TEffect() = default;
    TEffect(const TEffect&) = delete;
    TEffect& operator=(const TEffect&) = delete;

    // Called once when the effect becomes active, with that frame's demo time in seconds.
    virtual void Start(float time);
    // Called once when the effect becomes inactive.
    virtual void Stop();
    // Draws the effect for the demo time in seconds.
    virtual void Render(float time);
    virtual void Create();
    // Forgets what earlier frames left behind (trails of past frames), as a fresh load has it. A
    // seek calls it before its run-up so the run-up alone decides the picture.
    virtual void ForgetHistory() { LastTime = 0; }
    // A frame that is not drawn: what Render would change in the effect's own state (trails,
    // particles, phases) without touching OpenGL. Effects whose pictures carry nothing from frame
    // to frame keep the default, which does nothing.
    virtual void Advance(float) {}

    // Whether the effect is active at the demo time in seconds: enabled, and
    // StartTime <= 10 x time < EndTime. The one test for every reader (the frame, the overlay).
    bool IsActiveAt(float time) const;
    // Switches Active by IsActiveAt, calling Start or Stop on a change.
    void UpdateActive(float time);

    bool Active = false;
    TEffect* Parent = nullptr;  // the scene's root effect; not owned
    float LastTime = 0;         // demo seconds of the last drawn frame
    bool Enabled = true;
    TFloat3 Position;
    TFloat3 Rotation;  // degrees
    TFloat3 Scale{1, 1, 1};
};

// The timeline: effects in drawing order, owned by the list.
class TEffectList : public TOwnedList<TEffect> {
public:
    TEffectList() = default;
    // Destroys each effect once, in list order.
    ~TEffectList();
    TEffectList(const TEffectList&) = delete;
    TEffectList& operator=(const TEffectList&) = delete;
};

// One frame of the timeline: for each effect in list order UpdateActive(time), then Render(time)
// if it is active. The count is read on every step, so an effect may append to the list.
void UpdateAndRenderEffects(TEffectList& list, float time);
// The same frame for the effects' state only: starts and stops as UpdateAndRenderEffects does, and
// Advance in place of Render.
void UpdateAndAdvanceEffects(TEffectList& list, float time);

// The program's timeline, built by the scene script, walked by the frame loop, freed when the demo
// ends. It lives here rather than with the demo window so that everything that walks it (frame
// loop, camera editor, tools, tests) needs only this library.
extern std::unique_ptr<TEffectList> EffectList;
