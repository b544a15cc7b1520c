#pragma once
// The layout of a compiled-in mesh. The scenery and the small animated objects are constant tables
// in the program, never read from files: one generated source file per mesh holds its arrays and
// its TMeshData, and MeshList.inc names every mesh for FindMesh.
//
// A generated mesh file has this shape (the arrays in the order materials, textures, faces,
// vertices, normals, texture coordinates, groups):
//
//   #include "effects/meshes/MeshData.h"
//   namespace {
//   const TMaterial kMaterials[] = {{{...}, {...}, {...}, {...}, 1.0f, 20.0f, 0}};
//   TTexture kTextures[] = {{"pklogo_0.jpg", 0}};
//   const TFace kFaces[] = {{{0, 1, 2}, {0, 1, 2}, {0, 1, 2}}, ...};
//   ...
//   }  // namespace
//   extern const TMeshData kMesh_pklogo = {4, 1993, 1024, 1047, 1809, 1, 4,
//       kMaterials, kTextures, kFaces, kVertices, kNormals, kTexCoords, kGroups};
//
// and adds one line TARVEX_MESH(kMesh_pklogo, "pklogo") to MeshList.inc.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct TMaterial {
    float Ambient[3];
    float Diffuse[3];
    float Specular[3];
    float Emission[3];
    float Alpha;           // opacity 0..1; below 1 the material is drawn blended
    float Shininess;       // specular exponent
    int32_t TextureIndex;  // into the mesh's TTexture array; negative: untextured
};

// The only record written at run time: Build stores the uploaded texture's name in TextureId. Two
// effects on one mesh share the table, so the last Build leaves its names there.
struct TTexture {
    const char* FileName;  // resolved by the texture loader through the asset loader
    uint32_t TextureId;    // OpenGL texture name; 0 in the table
};

struct TFace {
    int32_t VertexIndex[3];
    int32_t NormalIndex[3];
    int32_t TexCoordIndex[3];
};

struct TVector3 {
    float X, Y, Z;
};

// Values outside 0..1 occur and rely on the textures wrapping.
struct TTexCoord {
    float U, V;
};

// A run of consecutive triangles, starting where the previous group ended, with one material.
struct TFaceGroup {
    int32_t MaterialIndex;
    int32_t Count;
};

struct TMeshData {
    int32_t MaterialCount = 0;
    int32_t TexCoordCount = 0;
    int32_t NormalCount = 0;
    int32_t VertexCount = 0;
    int32_t FaceCount = 0;
    int32_t TextureCount = 0;
    int32_t GroupCount = 0;
    const TMaterial* Materials = nullptr;
    TTexture* Textures = nullptr;
    const TFace* Faces = nullptr;
    const TVector3* Vertices = nullptr;
    const TVector3* Normals = nullptr;
    const TTexCoord* TexCoords = nullptr;
    const TFaceGroup* Groups = nullptr;
};

// The most textures one mesh may carry: a mesh effect keeps one image slot per texture.
inline constexpr int32_t kMaxMeshTextureCount = 256;
// The tables are stored in thousandths of a world unit.
inline constexpr float kMeshUnitScale = 0.001f;

// The mesh of that name (the name the scene script uses), or nullptr. Several names may share one
// mesh ("zeitung1" to "zeitung3", "sc3" and "sc4").
const TMeshData* FindMesh(const std::string& name);

// The jet's two meshes have no effect of their own name.
inline constexpr const char* kJetHullMeshName = "Jet";
inline constexpr const char* kJetPropellerMeshName = "Jet propeller";

// Every registered name with its mesh, in MeshList.inc order.
std::vector<std::pair<std::string, const TMeshData*>> RegisteredMeshes();

// Checks the invariants the effects rely on without checking them again while drawing: counts not
// negative and arrays present for them, every index inside its array, every group at least one
// triangle with a valid material, group counts adding up to FaceCount, texture indices negative or
// below TextureCount, TextureCount at most maxTextureCount. Returns the problems found, each as one
// line naming the record; empty for a sound mesh.
std::vector<std::string> CheckMesh(const TMeshData& mesh, int32_t maxTextureCount = kMaxMeshTextureCount);
