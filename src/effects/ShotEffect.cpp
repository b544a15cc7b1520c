#include "effects/ShotEffect.h"

TShotEffect::TShotEffect() {
    Create();
}

void TShotEffect::Create() {
    TMeshEffect::Create();
    AddTracks(Parameters, kShotEffectTracks);
}

void TShotEffect::Build() {
    LoadTextures();
}

// The shot meshes already sit at their place in the scene, in thousandths of a world unit; the
// blinking comes entirely from the "On" track.
void TShotEffect::Render(float time) {
    TMeshEffect::Render(time);
    if (!Active) return;
    const float T = time * 10.0f;
    if (TrackValue("On", T) < kShotOnThreshold) return;
    GL.glPushMatrix();
    GL.glTranslatef(TrackValue("X-Position", T), TrackValue("Y-Position", T), TrackValue("Z-Position", T));
    GL.glScalef(kMeshUnitScale, kMeshUnitScale, kMeshUnitScale);
    GL.glBegin(GL_TRIANGLES);
    EmitTriangles(Mesh, true);
    GL.glEnd();
    GL.glPopMatrix();
    LastTime = time;
}
