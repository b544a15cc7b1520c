/*
 * Draws indexed meshes with their materials in two ways: triangle by triangle in immediate mode,
 * or from client arrays that TMeshArrays unrolls once and reuses. Both paths set materials through
 * SetMaterialState when the caller asks for switching, and both start groups by the same rule, so
 * a change to one walk must be made in the other. For the arrays the order is Prepare, Bind, Draw,
 * Unbind.
 */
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
    // The cap keeps the slot inside Images; textures beyond it are not loaded and keep the
    // TextureId they had.
    const int count = std::min(Mesh.TextureCount, kMaxMeshTextureCount);
    for (int i = 0; i < count; ++i) Mesh.Textures[i].TextureId = LoadTexture(i, Mesh.Textures[i].FileName);
}

// The material's single alpha goes into all four colours; with lighting on, fixed-function OpenGL
// takes a vertex's alpha from the diffuse one.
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
    // OpenGL rejects glEnable, glBlendFunc and glBindTexture between glBegin and glEnd, so the
    // batch has to be closed around the switch.
    GL.glEnd();
    SetMaterialState(index);
    GL.glBegin(GL_TRIANGLES);
}

void TMeshEffect::SetMaterialState(int index) {
    const TMaterial& m = Mesh.Materials[index];
    // Exactly 1.0 is opaque; anything below, 0.999 included, blends.
    if (m.Alpha < 1.0f) {
        GL.glEnable(GL_BLEND);
        GL.glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        // Carries the alpha for unlit drawing, where the material colours have no effect. The
        // opaque branch leaves the current colour alone.
        GL.glColor4f(1, 1, 1, m.Alpha);
    } else {
        GL.glDisable(GL_BLEND);
    }
    SetMaterialColours(m);
    // A negative index means no texture; any other must be a valid entry of Mesh.Textures.
    if (m.TextureIndex >= 0) {
        GL.glEnable(GL_TEXTURE_2D);
        GL.glBindTexture(GL_TEXTURE_2D, Mesh.Textures[m.TextureIndex].TextureId);
    } else {
        GL.glDisable(GL_TEXTURE_2D);
    }
}

// The batch is still open on return, even after material switches, so the caller ends it.
void TMeshEffect::EmitTriangles(const TMeshData& mesh, bool switchMaterials) {
    WalkMeshTriangles(
        mesh, switchMaterials, [this](int material) { ApplyMaterial(material); }, [](int) {},
        [](int, const TTexCoord& uv) { return uv; });
}

void TMeshArrays::Prepare(const TMeshData& mesh, bool switchMaterials) {
    // Compares the face table's address and count, not the contents: vertices changed in place
    // under the same table are not picked up. The Runs test makes the first call build even for a
    // null, empty mesh.
    if (source_ == mesh.Faces && sourceFaceCount_ == mesh.FaceCount && sourceSwitches_ == switchMaterials &&
        !Runs.empty())
        return;
    source_ = mesh.Faces;
    sourceFaceCount_ = mesh.FaceCount;
    sourceSwitches_ = switchMaterials;
    const size_t cornerCount = size_t(std::max(mesh.FaceCount, 0)) * 3;
    Normals.assign(cornerCount * 3, 0.0f);
    TexCoords.assign(cornerCount * 2, 0.0f);
    Vertices.assign(cornerCount * 3, 0.0f);
    // The first run collects faces that precede any group. Groups of 2 and 3 faces give runs of 0,
    // 2 and 3 faces starting at 0, 0 and 2, and Draw skips the empty one; without switching, this
    // run takes the whole mesh.
    Runs.assign(1, TRun{});
    int32_t remaining = 0;
    int32_t group = 0;
    for (int32_t f = 0; f < mesh.FaceCount; ++f) {
        // The same group logic as WalkMeshTriangles.
        if (switchMaterials && remaining == 0 && group < mesh.GroupCount) {
            Runs.push_back({f, 0, mesh.Groups[group].MaterialIndex});
            remaining = mesh.Groups[group].Count;
            ++group;
        }
        --remaining;
        ++Runs.back().FaceCount;
        const TFace& face = mesh.Faces[f];
        for (int k = 0; k < 3; ++k) {
            // glDrawArrays uses one index for all arrays, while a face indexes its three tables
            // separately, so each corner gets its own copy. Corner 1 of face 2 is corner 7, with
            // its normal at 21 to 23 and its coordinates at 14 and 15.
            const size_t corner = size_t(f) * 3 + size_t(k);
            const TVector3& normal = mesh.Normals[face.NormalIndex[k]];
            const TTexCoord& uv = mesh.TexCoords[face.TexCoordIndex[k]];
            const TVector3& vertex = mesh.Vertices[face.VertexIndex[k]];
            Normals[corner * 3] = normal.X;
            Normals[corner * 3 + 1] = normal.Y;
            Normals[corner * 3 + 2] = normal.Z;
            TexCoords[corner * 2] = uv.U;
            TexCoords[corner * 2 + 1] = uv.V;
            Vertices[corner * 3] = vertex.X;
            Vertices[corner * 3 + 1] = vertex.Y;
            Vertices[corner * 3 + 2] = vertex.Z;
        }
    }
}

void TMeshArrays::Bind(const float* texCoords) const {
    GL.glEnableClientState(GL_NORMAL_ARRAY);
    GL.glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    GL.glEnableClientState(GL_VERTEX_ARRAY);
    // OpenGL keeps only the addresses, so the vectors must neither be rebuilt nor destroyed
    // between this call and the draw.
    GL.glNormalPointer(GL_FLOAT, 0, Normals.data());
    GL.glTexCoordPointer(2, GL_FLOAT, 0, texCoords ? texCoords : TexCoords.data());
    GL.glVertexPointer(3, GL_FLOAT, 0, Vertices.data());
}

void TMeshArrays::Unbind() {
    GL.glDisableClientState(GL_NORMAL_ARRAY);
    GL.glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    GL.glDisableClientState(GL_VERTEX_ARRAY);
}
