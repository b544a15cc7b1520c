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

class TCameraEffect : public TEffect {
public:
    TCameraEffect();
    void Create() override;
    void Start(float time) override;
    void Stop() override;
    void Render(float time) override;
};
