#include "effects/SceneryEffect.h"

#include <algorithm>
#include <cstring>

TSceneryEffect::TSceneryEffect() {
    Create();
}

TSceneryEffect::~TSceneryEffect() {
    if (DisplayList != 0) GL.glDeleteLists(DisplayList, 1);
}

// Parameters 0 to 7 are carried for the parameter file (tracks match by position) but do not
// change the drawing.
void TSceneryEffect::Create() {
    TMeshEffect::Create();
    AddTracks(Parameters, kSceneryEffectTracks);
}

void TSceneryEffect::Build() {
    const int count = std::min(Mesh.TextureCount, kMaxMeshTextureCount);
    for (int i = 0; i < count; ++i) {
        const char* fileName = Mesh.Textures[i].FileName;
        Mesh.Textures[i].TextureId =
            LoadTexture(i, fileName, std::strcmp(fileName, kMaskedTextureName) == 0 ? kMaskedTextureAlpha : "");
    }
    DisplayList = GL.glGenLists(1);
    GL.glNewList(DisplayList, GL_COMPILE);
    GL.glBegin(GL_TRIANGLES);
    EmitTriangles(Mesh, true);
    GL.glEnd();
    GL.glEndList();
    CallList = DisplayList;
}

void TSceneryEffect::Start(float time) {
    TMeshEffect::Start(time);
    GL.glShadeModel(GL_SMOOTH);
    GL.glClearDepth(1.0);
    GL.glEnable(GL_DEPTH_TEST);
    GL.glDepthFunc(GL_LESS);
    GL.glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    // glColorMaterial is left at its default: ambient and diffuse of both faces follow the colour.
    GL.glEnable(GL_COLOR_MATERIAL);
    GL.glDisable(GL_CULL_FACE);
    GL.glEnable(GL_NORMALIZE);
    if (FogDensity > kFogThreshold) {
        static const float kFogColour[4] = {0.7f, 0.7f, 0.7f, 1.0f};
        GL.glFogi(GL_FOG_MODE, GL_EXP2);
        GL.glFogfv(GL_FOG_COLOR, kFogColour);
        GL.glFogf(GL_FOG_DENSITY, FogDensity);
        // Start and end are read only by linear fog; they are set all the same.
        GL.glFogf(GL_FOG_START, 0.005f);
        GL.glFogf(GL_FOG_END, 0.01f);
        GL.glEnable(GL_FOG);
    } else {
        GL.glDisable(GL_FOG);
    }
    GL.glEnable(GL_LIGHTING);
    GL.glEnable(GL_LIGHT0);
    GL.glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 1);
    static const float kAmbient[4] = {0.3f, 0.3f, 0.3f, 1.0f};
    static const float kDiffuse[4] = {1.2f, 1.2f, 1.2f, 1.0f};
    static const float kSpecular[4] = {1.0f, 0.9f, 0.9f, 1.0f};
    GL.glLightfv(GL_LIGHT0, GL_AMBIENT, kAmbient);
    GL.glLightfv(GL_LIGHT0, GL_DIFFUSE, kDiffuse);
    GL.glLightfv(GL_LIGHT0, GL_SPECULAR, kSpecular);
}

void TSceneryEffect::Render(float time) {
    TMeshEffect::Render(time);
    if (!Active) return;
    const float T = time * 10.0f;
    GL.glPushMatrix();
    // w = 0 makes the light directional; set under the camera matrix alone, the direction is in
    // world coordinates.
    const float direction[4] = {TrackValue("Light-X", T), TrackValue("Light-Y", T), TrackValue("Light-Z", T), 0.0f};
    GL.glLightfv(GL_LIGHT0, GL_POSITION, direction);
    GL.glScalef(kMeshUnitScale, kMeshUnitScale, kMeshUnitScale);
    GL.glCallList(CallList);
    GL.glPopMatrix();
}
