#pragma once
// The common base of the effects that draw a compiled-in mesh: texture loading, material switching
// and the immediate-mode triangle walk. The scene script sets Mesh (and the class's own fields),
// calls Build once with the GL context current, then the effect list drives it.
#include <array>
#include <memory>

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
    // Sends every triangle of mesh inside a batch the caller opened, switching material at every
    // group start when switchMaterials is set.
    void EmitTriangles(const TMeshData& mesh, bool switchMaterials);

    uint32_t DisplayList = 0;  // created by Build (the lit scene effect only)
    TMeshData Mesh;            // not owned: the tables are program constants
    uint32_t CallList = 0;     // the list Render calls
    // The loaded images, slot i for texture i (the jet shifts by one for its propeller image).
    std::array<std::unique_ptr<TTextureImage>, kMaxMeshTextureCount> Images;

protected:
    // Creates the image, lets prepare add to it (the alpha mask of one scene texture), then mirrors,
    // flips and uploads it into Images[slot]; returns its texture name.
    template <typename Prepare>
    uint32_t LoadTexture(int slot, const std::string& fileName, Prepare prepare) {
        auto bitmap = std::make_unique<TTextureImage>(fileName);
        prepare(*bitmap);
        bitmap->MirrorHorizontal();
        bitmap->FlipVertical();
        bitmap->GenTexture();
        const uint32_t name = bitmap->TextureId;
        Images[size_t(slot)] = std::move(bitmap);
        return name;
    }
    uint32_t LoadTexture(int slot, const std::string& fileName) {
        return LoadTexture(slot, fileName, [](TTextureImage&) {});
    }

    // The value of the named track at T (tenths of a second); 0 for a name the effect lacks.
    float TrackValue(const char* name, float T) const {
        const TEffectParameter* parameter = Parameters.Find(name);
        return parameter ? parameter->ValueAt(T) : 0.0f;
    }
    void AddParameter(const char* name, float minValue, float maxValue) {
        Parameters.Add(std::make_unique<TEffectParameter>(name, minValue, maxValue));
    }

    // The material state of ApplyMaterial without the blend switch and the batch: the four colours
    // with the material's alpha and the shininess.
    static void SetMaterialColours(const TMaterial& material);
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
