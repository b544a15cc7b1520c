/*
 * Looks up compiled-in meshes by name and checks their tables. MeshList.inc is included twice with
 * different meanings of TARVEX_MESH, first to declare the meshes and then to fill the table that
 * FindMesh and RegisteredMeshes walk. CheckMesh does not use that table: it works on whatever mesh
 * it is given and collects problems instead of stopping at the first.
 */
#include "effects/meshes/MeshData.h"

#define TARVEX_MESH(symbol, name) extern const TMeshData symbol;
#include "effects/meshes/MeshList.inc"
#undef TARVEX_MESH

namespace {

struct TMeshEntry {
    const char* Name;
    const TMeshData* Mesh;
};

// A leading null entry keeps the array valid while the list is empty.
const TMeshEntry kMeshEntries[] = {
    {nullptr, nullptr},
#define TARVEX_MESH(symbol, name) {name, &symbol},
#include "effects/meshes/MeshList.inc"
#undef TARVEX_MESH
};

std::string Where(const char* record, int32_t index) {
    return std::string(record) + " " + std::to_string(index);
}

}  // namespace

// A linear, case-sensitive search in which the first match wins. The null test skips the leading
// entry, since comparing a std::string with a null pointer is undefined.
const TMeshData* FindMesh(const std::string& name) {
    for (const TMeshEntry& entry : kMeshEntries)
        if (entry.Name && name == entry.Name) return entry.Mesh;
    return nullptr;
}

std::vector<std::pair<std::string, const TMeshData*>> RegisteredMeshes() {
    std::vector<std::pair<std::string, const TMeshData*>> meshes;
    for (const TMeshEntry& entry : kMeshEntries)
        if (entry.Name) meshes.emplace_back(entry.Name, entry.Mesh);
    return meshes;
}

std::vector<std::string> CheckMesh(const TMeshData& mesh, int32_t maxTextureCount) {
    std::vector<std::string> problems;
    // An empty table may have a null array; a count above zero may not.
    const auto countOk = [&](const char* what, int32_t count, const void* array) {
        if (count < 0) {
            problems.push_back(std::string(what) + " count is negative");
            return false;
        }
        if (count > 0 && !array) {
            problems.push_back(std::string(what) + " array is missing");
            return false;
        }
        return true;
    };
    // All seven tables are tested before the decision to return, so one call reports every bad
    // count or missing array.
    const bool materialsOk = countOk("material", mesh.MaterialCount, mesh.Materials);
    const bool texCoordsOk = countOk("texture coordinate", mesh.TexCoordCount, mesh.TexCoords);
    const bool normalsOk = countOk("normal", mesh.NormalCount, mesh.Normals);
    const bool verticesOk = countOk("vertex", mesh.VertexCount, mesh.Vertices);
    const bool facesOk = countOk("face", mesh.FaceCount, mesh.Faces);
    const bool texturesOk = countOk("texture", mesh.TextureCount, mesh.Textures);
    const bool groupsOk = countOk("group", mesh.GroupCount, mesh.Groups);
    // The loops below index these arrays up to their counts, so none may run until all of them are
    // usable.
    if (!(materialsOk && texCoordsOk && normalsOk && verticesOk && facesOk && texturesOk && groupsOk))
        return problems;

    if (mesh.TextureCount > maxTextureCount)
        problems.push_back("texture count " + std::to_string(mesh.TextureCount) + " is above " +
                           std::to_string(maxTextureCount));
    for (int32_t i = 0; i < mesh.TextureCount; ++i)
        if (!mesh.Textures[i].FileName) problems.push_back(Where("texture", i) + " has no file name");
    for (int32_t i = 0; i < mesh.MaterialCount; ++i) {
        const int32_t texture = mesh.Materials[i].TextureIndex;
        // Only the upper bound is tested, because a negative index means untextured.
        if (texture >= mesh.TextureCount)
            problems.push_back(Where("material", i) + " texture index " + std::to_string(texture) + " out of range");
    }
    for (int32_t f = 0; f < mesh.FaceCount; ++f) {
        const TFace& face = mesh.Faces[f];
        // Each corner's three indices are tested separately, so one bad face can add up to nine
        // lines.
        for (int k = 0; k < 3; ++k) {
            if (face.VertexIndex[k] < 0 || face.VertexIndex[k] >= mesh.VertexCount)
                problems.push_back(Where("face", f) + " vertex index out of range");
            if (face.NormalIndex[k] < 0 || face.NormalIndex[k] >= mesh.NormalCount)
                problems.push_back(Where("face", f) + " normal index out of range");
            if (face.TexCoordIndex[k] < 0 || face.TexCoordIndex[k] >= mesh.TexCoordCount)
                problems.push_back(Where("face", f) + " texture coordinate index out of range");
        }
    }
    // 64 bits wide, so that a sum of many large 32-bit counts cannot overflow.
    int64_t groupTotal = 0;
    for (int32_t g = 0; g < mesh.GroupCount; ++g) {
        const TFaceGroup& group = mesh.Groups[g];
        if (group.Count < 1) problems.push_back(Where("group", g) + " has no triangles");
        if (group.MaterialIndex < 0 || group.MaterialIndex >= mesh.MaterialCount)
            problems.push_back(Where("group", g) + " material index out of range");
        groupTotal += group.Count;
    }
    // Groups of 4 and 6 triangles against a FaceCount of 12 report a total of 10. A mesh without
    // groups passes only if it has no faces.
    if (groupTotal != mesh.FaceCount)
        problems.push_back("group counts add up to " + std::to_string(groupTotal) + ", not the face count " +
                           std::to_string(mesh.FaceCount));
    return problems;
}
