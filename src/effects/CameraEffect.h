#pragma once
// The viewpoint of a scene: while active, replaces the modelview matrix with the camera transform
// built from six animated parameters, so every effect after it in the list sees through it.
#include "effects/Effect.h"

// The active camera's rotation in degrees, written every frame by the camera that renders last;
// read by effects that must face the viewer (the fire's billboards). Zero at program start.
// Main thread only.
struct TCameraRotation {
    float X = 0;
    float Y = 0;
    float Z = 0;
};
extern TCameraRotation CameraRotation;

// A camera's tracks by number, in the order Create adds them (the camera drag addresses them so).
enum TCameraTrack : int {
    kCameraXPosition = 0,
    kCameraYPosition,
    kCameraZPosition,
    kCameraXRotation,  // degrees
    kCameraYRotation,
    kCameraZRotation,
    kCameraTrackCount
};

class TCameraEffect : public TEffect {
public:
    TCameraEffect();
    void Create() override;
    void Start(float time) override;
    void Stop() override;
    void Render(float time) override;
};

// The camera that is active at `demoTime` (seconds): the first camera effect of the list that is
// active then (IsActiveAt); nullptr when none is. The camera drag turns it, edit mode's S saves it
// and the overlay shows its tracks.
TEffect* ActiveCamera(const TEffectList& effects, float demoTime);
