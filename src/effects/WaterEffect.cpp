#include "effects/WaterEffect.h"

#include <cmath>

namespace {
constexpr float kTwoPi = 6.283185307179586f;
// The phase advances by a tenth of the demo time: 0.1 radian per second. Kept as the divisor it
// has always been: multiplying by 0.1 instead would round differently and move the pixels.
constexpr float kSecondsPerPhaseRadian = 10.0f;
// The ripple's sine and cosine are divided by these, so its amplitude is 1/50 of the texture
// across and 1/25 down (divisors, for the same reason).
constexpr float kRippleAmplitudeDivisorU = 50.0f;
constexpr float kRippleAmplitudeDivisorV = 25.0f;
}  // namespace

TWaterEffect::TWaterEffect() {
    Create();
}

void TWaterEffect::Create() {
    TMeshEffect::Create();
    Phase = 0;
    AddTracks(Parameters, kWaterEffectTracks);
}

void TWaterEffect::Start(float time) {
    TMeshEffect::Start(time);
    Phase = 0;
}

// No display list: the texture coordinates change every frame; the triangles go from client arrays.
void TWaterEffect::Build() {
    LoadTextures();
}

void TWaterEffect::AdvancePhase(float time) {
    Phase = Phase + (time - LastTime) / kSecondsPerPhaseRadian;
    while (Phase > kTwoPi) Phase = Phase - kTwoPi;
}

void TWaterEffect::Advance(float time) {
    AdvancePhase(time);
    LastTime = time;
}

void TWaterEffect::Render(float time) {
    TMeshEffect::Render(time);
    if (!Active) return;
    const float T = time * 10.0f;
    // LastTime is 0 until the first drawn frame, so that frame advances by time / 10 reduced
    // modulo 2 pi.
    AdvancePhase(time);

    GL.glPushMatrix();
    GL.glTranslatef(TrackValue("X-Position", T), TrackValue("Y-Position", T), TrackValue("Z-Position", T));
    GL.glScalef(kMeshUnitScale, kMeshUnitScale, kMeshUnitScale);
    const float scrollU = TrackValue("Wasser-X", T);
    const float scrollV = TrackValue("Wasser-Y", T);
    const float faceCount = float(Mesh.FaceCount);
    arrays_.Prepare(Mesh, true);
    // One offset per triangle, shared by its three corners; the angle grows by one radian over
    // the triangle order, which makes the ripple.
    rippledTexCoords_.resize(arrays_.TexCoords.size());
    for (int32_t face = 0; face < Mesh.FaceCount; ++face) {
        const float angle = float(face) / faceCount + Phase;
        const float offsetU = std::sin(angle) / kRippleAmplitudeDivisorU;
        const float offsetV = std::cos(angle) / kRippleAmplitudeDivisorV;
        for (size_t i = size_t(face) * 6; i < size_t(face) * 6 + 6; i += 2) {
            rippledTexCoords_[i] = arrays_.TexCoords[i] + offsetU + scrollU;
            rippledTexCoords_[i + 1] = arrays_.TexCoords[i + 1] + offsetV + scrollV;
        }
    }
    arrays_.Bind(rippledTexCoords_.data());
    arrays_.Draw([this](int material) { SetMaterialState(material); });
    TMeshArrays::Unbind();
    GL.glPopMatrix();
    LastTime = time;
}
