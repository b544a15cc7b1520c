#pragma once
// The common base of the effects that draw a compiled-in mesh: texture loading, material switching
// and the immediate-mode triangle walk. The kinds' registry (effects/EffectKinds) sets Mesh (and
// the class's own fields) and calls Build once with the GL context current, then the effect list
// drives it.
#include <array>
#include <memory>
#include <vector>

#include "assets/TextureBatch.h"
#include "assets/TextureImage.h"
#include "effects/Effect.h"
#include "effects/meshes/MeshData.h"
#include "engine/GLBinding.h"

class TMeshEffect : public TEffect {
public:
    TMeshEffect() = default;

    void Start(float time) override;
    void Render(float time) override;
    // Loads the textures and, for the effects that use one, compiles the display list.
    virtual void Build();

    // Loads texture i of Mesh into Images[i] for every texture and stores the texture names in the
    // mesh's TTexture table. An image that cannot be loaded leaves name 0, so its material draws
    // untextured.
    void LoadTextures();
    // Closes the open GL_TRIANGLES batch, sets material index of Mesh and opens a new batch.
    void ApplyMaterial(int index);
    // The state ApplyMaterial sets, for drawing outside a batch: blending, colours and texture.
    void SetMaterialState(int index);
    // Sends every triangle of mesh inside a batch the caller opened, switching material at every
    // group start when switchMaterials is set.
    void EmitTriangles(const TMeshData& mesh, bool switchMaterials);

    uint32_t DisplayList = 0;  // created by Build (the lit scene effect only)
    TMeshData Mesh;            // not owned: the tables are program constants
    uint32_t CallList = 0;     // the list Render calls
    // The loaded images, slot i for texture i (the jet shifts by one for its propeller image).
    std::array<std::unique_ptr<TTextureImage>, kMaxMeshTextureCount> Images;

protected:
    // Makes the texture of fileName (with the alpha of maskFileName when named) into Images[slot];
    // returns its texture name.
    uint32_t LoadTexture(int slot, const std::string& fileName, const std::string& maskFileName = "") {
        Images[size_t(slot)] = MakeTexture(fileName, maskFileName);
        return Images[size_t(slot)]->TextureId;
    }

    // The value of the named track at T (tenths of a second); 0 for a name the effect lacks.
    float TrackValue(const char* name, float T) const {
        const TEffectParameter* parameter = Parameters.Find(name);
        return parameter ? parameter->ValueAt(T) : 0.0f;
    }
    // The material state of ApplyMaterial without the blend switch and the batch: the four colours
    // with the material's alpha and the shininess.
    static void SetMaterialColours(const TMaterial& material);
};

// A mesh's triangles unrolled into client arrays, three corners per face in face order, with the
// runs of faces between material switches: one glDrawArrays per run in place of three immediate
// calls per corner, for the effects that send a mesh anew every frame. The runs switch where
// WalkMeshTriangles switches, so the same triangles are drawn with the same state in the same order.
struct TMeshArrays {
    struct TRun {
        int32_t FirstFace = 0;
        int32_t FaceCount = 0;
        int32_t Material = -1;  // the material set before the run; -1: none (the faces before any group)
    };
    std::vector<float> Normals;    // 3 per corner
    std::vector<float> TexCoords;  // 2 per corner, as stored in the mesh
    std::vector<float> Vertices;   // 3 per corner
    std::vector<TRun> Runs;

    // Makes the arrays from mesh unless they were made from the same face table already.
    void Prepare(const TMeshData& mesh, bool switchMaterials);
    // Enables the normal, texture-coordinate and vertex arrays and points them at these arrays;
    // texCoords, when given, replaces the stored coordinates (2 per corner as well).
    void Bind(const float* texCoords = nullptr) const;
    static void Unbind();
    // Draws every run, calling setMaterial(material) before each run that starts a group and
    // beforeDraw() just before each run's triangles go out.
    template <typename SetMaterial, typename BeforeDraw>
    void Draw(SetMaterial setMaterial, BeforeDraw beforeDraw) const {
        for (const TRun& run : Runs) {
            if (run.Material >= 0) setMaterial(run.Material);
            if (run.FaceCount == 0) continue;
            beforeDraw();
            GL.glDrawArrays(GL_TRIANGLES, run.FirstFace * 3, run.FaceCount * 3);
        }
    }
    template <typename SetMaterial>
    void Draw(SetMaterial setMaterial) const {
        Draw(setMaterial, [] {});
    }

private:
    const TFace* source_ = nullptr;
    int32_t sourceFaceCount_ = 0;
    bool sourceSwitches_ = false;
};

// The triangle walk shared by the mesh effects. groupStart(materialIndex) runs before the first
// triangle of every group when switchMaterials is set; beforeTriangle(face) runs before each
// triangle's corners; texCoord(face, coordinate) gives the coordinate sent for a corner.
template <typename GroupStart, typename BeforeTriangle, typename TexCoordOf>
void WalkMeshTriangles(const TMeshData& mesh, bool switchMaterials, GroupStart groupStart,
                       BeforeTriangle beforeTriangle, TexCoordOf texCoord) {
    int32_t remaining = 0;
    int32_t group = 0;
    for (int32_t f = 0; f < mesh.FaceCount; ++f) {
        // The group index stays inside the table even for a mesh whose counts do not add up.
        if (switchMaterials && remaining == 0 && group < mesh.GroupCount) {
            groupStart(mesh.Groups[group].MaterialIndex);
            remaining = mesh.Groups[group].Count;
            ++group;
        }
        --remaining;
        beforeTriangle(f);
        const TFace& face = mesh.Faces[f];
        for (int k = 0; k < 3; ++k) {
            const TVector3& normal = mesh.Normals[face.NormalIndex[k]];
            GL.glNormal3f(normal.X, normal.Y, normal.Z);
            const TTexCoord uv = texCoord(f, mesh.TexCoords[face.TexCoordIndex[k]]);
            GL.glTexCoord2f(uv.U, uv.V);
            const TVector3& vertex = mesh.Vertices[face.VertexIndex[k]];
            GL.glVertex3f(vertex.X, vertex.Y, vertex.Z);
        }
    }
}
