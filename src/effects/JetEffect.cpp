#include "effects/JetEffect.h"

#include <algorithm>

TJetEffect::TJetEffect() {
    Create();
}

void TJetEffect::Create() {
    TMeshEffect::Create();
    AddTracks(Parameters, kJetEffectTracks);
}

// Slot 0 holds the propeller image, so the hull's textures move up one slot and at most 255 fit.
// The propeller mesh's own texture entry is not used.
void TJetEffect::Build() {
    PropTexture = LoadTexture(0, kPropellerImage);
    const int count = std::min(Mesh.TextureCount, kMaxMeshTextureCount - 1);
    for (int i = 0; i < count; ++i) Mesh.Textures[i].TextureId = LoadTexture(i + 1, Mesh.Textures[i].FileName);
}

void TJetEffect::Render(float time) {
    TMeshEffect::Render(time);
    if (!Active) return;
    RepeatFrameAt(time);
    const float T = time * 10.0f;

    GL.glPushMatrix();
    GL.glEnable(GL_DEPTH_TEST);
    GL.glTranslatef(Position.X, Position.Y, Position.Z);
    GL.glTranslatef(TrackValue("X-Position", T), TrackValue("Y-Position", T), TrackValue("Z-Position", T));
    GL.glRotatef(Rotation.X, 1, 0, 0);
    GL.glRotatef(Rotation.Y, 0, 1, 0);
    GL.glRotatef(Rotation.Z, 0, 0, 1);
    GL.glRotatef(TrackValue("X-Rotation", T), 1, 0, 0);
    GL.glRotatef(TrackValue("Y-Rotation", T), 0, 1, 0);
    GL.glRotatef(TrackValue("Z-Rotation", T), 0, 0, 1);
    GL.glScalef(kMeshUnitScale, kMeshUnitScale, kMeshUnitScale);
    const float scale = TrackValue("Scale", T);
    GL.glScalef(scale, scale, scale);

    // Texturing, lighting and material state stay as the scene left them.
    GL.glEnable(GL_BLEND);
    GL.glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    GL.glBindTexture(GL_TEXTURE_2D, PropTexture);
    const float angle = TrackValue("Furzeldurz", T);

    // Oldest copy first. Every copy starts with a depth clear, so it is depth-tested only against
    // itself and lies over everything before it; the hull is then tested only against the last copy.
    propArrays_.Prepare(PropMesh, false);
    propArrays_.Bind();
    for (int i = kJetTrailCopyCount - 1; i >= 0; --i) {
        const float opacity = i == 0 ? 1.0f : (1.0f - float(i) / 10.0f) * 0.3f;
        for (const TJetEngine& engine : kJetEngines) {
            GL.glPushMatrix();
            GL.glTranslatef(engine.Hub.X, engine.Hub.Y, engine.Hub.Z);
            GL.glRotatef(AngleHistory[size_t(i)] + engine.AngleOffset, 0, 0, 1);
            GL.glClearColor(0, 0, 0, 0.5f);
            GL.glClear(GL_DEPTH_BUFFER_BIT);
            GL.glColor4f(1, 1, 1, opacity);
            propArrays_.Draw([](int) {});
            GL.glPopMatrix();
        }
    }

    hullArrays_.Prepare(Mesh, true);
    hullArrays_.Bind();
    hullArrays_.Draw([this](int material) { SetMaterialState(material); });
    TMeshArrays::Unbind();
    GL.glPopMatrix();
    LastTime = time;
    RecordAngle(time, angle);
}

void TJetEffect::Advance(float time) {
    RepeatFrameAt(time);
    LastTime = time;
    RecordAngle(time, TrackValue("Furzeldurz", time * 10.0f));
}

void TJetEffect::RepeatFrameAt(float time) {
    if (recorded_ && time == recordedAt_) AngleHistory = beforeRecord_;
}

void TJetEffect::RecordAngle(float time, float angle) {
    beforeRecord_ = AngleHistory;
    recorded_ = true;
    recordedAt_ = time;
    for (int k = kJetAngleSlotCount - 1; k >= 1; --k) AngleHistory[size_t(k)] = AngleHistory[size_t(k - 1)];
    AngleHistory[0] = angle;
}
