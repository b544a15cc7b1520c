#include "effects/CameraEffect.h"

#include "engine/Console.h"
#include "engine/GLBinding.h"

TCameraRotation CameraRotation;

namespace {

float ValueOf(const TEffect& effect, const char* name, float T) {
    const TEffectParameter* parameter = effect.Parameters.Find(name);
    return parameter ? parameter->ValueAt(T) : 0.0f;
}

}  // namespace

TEffect* ActiveCamera(const TEffectList& effects, float demoTime) {
    for (TEffect& effect : effects)
        if (effect.IsActiveAt(demoTime) && dynamic_cast<TCameraEffect*>(&effect)) return &effect;
    return nullptr;
}

TCameraEffect::TCameraEffect() {
    Create();
}

// The order is fixed: parameter files match tracks by position and the camera editor addresses
// the parameters by index.
void TCameraEffect::Create() {
    TEffect::Create();
    AddTracks(Parameters, kCameraEffectTracks);
}

void TCameraEffect::Start(float time) {
    TEffect::Start(time);
    Log("cameraEffect.start");
}

void TCameraEffect::Stop() {
    TEffect::Stop();
}

// Replaces the modelview matrix: the view is Rx . Ry . Rz . T, so a scene point is moved first and
// then rotated about Z, Y and X.
void TCameraEffect::Render(float time) {
    TEffect::Render(time);
    if (!Active) return;
    const float T = time * 10.0f;
    GL.glMatrixMode(GL_MODELVIEW);
    GL.glLoadIdentity();
    CameraRotation.X = ValueOf(*this, "X-Rotation", T);
    CameraRotation.Y = ValueOf(*this, "Y-Rotation", T);
    CameraRotation.Z = ValueOf(*this, "Z-Rotation", T);
    GL.glRotatef(CameraRotation.X, 1, 0, 0);
    GL.glRotatef(CameraRotation.Y, 0, 1, 0);
    GL.glRotatef(CameraRotation.Z, 0, 0, 1);
    GL.glTranslatef(ValueOf(*this, "X-Position", T), ValueOf(*this, "Y-Position", T),
                    ValueOf(*this, "Z-Position", T));
}
