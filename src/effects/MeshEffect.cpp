#include "effects/MeshEffect.h"

#include <algorithm>

#include "engine/Console.h"

void TMeshEffect::Start(float time) {
    TEffect::Start(time);
    Log("meshEffect.start");
}

void TMeshEffect::Render(float time) {
    TEffect::Render(time);
}

void TMeshEffect::Build() {}

void TMeshEffect::LoadTextures() {
    const int count = std::min(Mesh.TextureCount, kMaxMeshTextureCount);
    for (int i = 0; i < count; ++i) Mesh.Textures[i].TextureId = LoadTexture(i, Mesh.Textures[i].FileName);
}

void TMeshEffect::SetMaterialColours(const TMaterial& m) {
    const float ambient[4] = {m.Ambient[0], m.Ambient[1], m.Ambient[2], m.Alpha};
    const float diffuse[4] = {m.Diffuse[0], m.Diffuse[1], m.Diffuse[2], m.Alpha};
    const float specular[4] = {m.Specular[0], m.Specular[1], m.Specular[2], m.Alpha};
    const float emission[4] = {m.Emission[0], m.Emission[1], m.Emission[2], m.Alpha};
    GL.glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, ambient);
    GL.glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, diffuse);
    GL.glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, specular);
    GL.glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, emission);
    GL.glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, m.Shininess);
}

void TMeshEffect::ApplyMaterial(int index) {
    const TMaterial& m = Mesh.Materials[index];
    GL.glEnd();
    // Exactly 1.0 is opaque; anything below, 0.999 included, blends.
    if (m.Alpha < 1.0f) {
        GL.glEnable(GL_BLEND);
        GL.glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        GL.glColor4f(1, 1, 1, m.Alpha);
    } else {
        GL.glDisable(GL_BLEND);
    }
    SetMaterialColours(m);
    if (m.TextureIndex >= 0) {
        GL.glEnable(GL_TEXTURE_2D);
        GL.glBindTexture(GL_TEXTURE_2D, Mesh.Textures[m.TextureIndex].TextureId);
    } else {
        GL.glDisable(GL_TEXTURE_2D);
    }
    GL.glBegin(GL_TRIANGLES);
}

void TMeshEffect::EmitTriangles(const TMeshData& mesh, bool switchMaterials) {
    WalkMeshTriangles(
        mesh, switchMaterials, [this](int material) { ApplyMaterial(material); }, [](int) {},
        [](int, const TTexCoord& uv) { return uv; });
}
