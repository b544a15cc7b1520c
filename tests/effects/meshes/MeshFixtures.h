#pragma once
// Small meshes for the mesh effect tests, stated in a few lines and turned into the compiled-in
// layout. The builder owns the arrays; the TMeshData it hands out points into them.
#include <cstdint>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "effects/Effect.h"
#include "effects/meshes/MeshData.h"
#include "platform/System.h"

#include <unistd.h>

class TTestMesh {
public:
    // A material with the given alpha and texture index; colours grey, no specular, no emission.
    static TMaterial Material(float alpha, int32_t textureIndex) {
        return {{0.5f, 0.5f, 0.5f}, {0.8f, 0.8f, 0.8f}, {0, 0, 0}, {0, 0, 0}, alpha, 10.0f, textureIndex};
    }

    // Appends triangle (a, b, c) of new vertices with the normal (0, 0, 1) and texture coordinates
    // (0, 0), (1, 0), (0, 1).
    void AddTriangle(TVector3 a, TVector3 b, TVector3 c) {
        const int32_t v = int32_t(Vertices.size());
        Vertices.insert(Vertices.end(), {a, b, c});
        if (Normals.empty()) Normals.push_back({0, 0, 1});
        if (TexCoords.empty()) TexCoords = {{0, 0}, {1, 0}, {0, 1}};
        Faces.push_back({{v, v + 1, v + 2}, {0, 0, 0}, {0, 1, 2}});
    }
    // Two triangles covering the square from (x0, y0) to (x1, y1) at depth z.
    void AddQuad(float x0, float y0, float x1, float y1, float z) {
        AddTriangle({x0, y0, z}, {x1, y0, z}, {x1, y1, z});
        AddTriangle({x0, y0, z}, {x1, y1, z}, {x0, y1, z});
    }
    // count identical small triangles.
    void AddTriangles(int count) {
        for (int i = 0; i < count; ++i) AddTriangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    }

    TMeshData Data() {
        TMeshData mesh;
        mesh.MaterialCount = int32_t(Materials.size());
        mesh.TexCoordCount = int32_t(TexCoords.size());
        mesh.NormalCount = int32_t(Normals.size());
        mesh.VertexCount = int32_t(Vertices.size());
        mesh.FaceCount = int32_t(Faces.size());
        mesh.TextureCount = int32_t(Textures.size());
        mesh.GroupCount = int32_t(Groups.size());
        mesh.Materials = Materials.data();
        mesh.Textures = Textures.data();
        mesh.Faces = Faces.data();
        mesh.Vertices = Vertices.data();
        mesh.Normals = Normals.data();
        mesh.TexCoords = TexCoords.data();
        mesh.Groups = Groups.data();
        return mesh;
    }

    std::vector<TMaterial> Materials;
    std::vector<TTexture> Textures;
    std::vector<TFace> Faces;
    std::vector<TVector3> Vertices;
    std::vector<TVector3> Normals;
    std::vector<TTexCoord> TexCoords;
    std::vector<TFaceGroup> Groups;
};

// Makes the named track give exactly value over every time the tests use: a track without keys
// holds the value of its first slot from TrackStart to TrackEnd.
inline void SetTrack(TEffect& effect, const std::string& name, float value) {
    TEffectParameter* parameter = effect.Parameters.Find(name);
    if (!parameter) throw std::runtime_error("no track " + name);
    parameter->TrackStart = 0;
    parameter->TrackEnd = 1e6f;
    parameter->KeyCount = 0;
    // The range is moved to start at the value so that 0 percent gives it exactly.
    parameter->MinValue = value;
    parameter->MaxValue = value + 1;
    parameter->Keys[1].Value = 0;
}

// Active from demo time 0 on, as the effect list would make it.
inline void Activate(TEffect& effect, float time) {
    effect.StartTime = 0;
    effect.EndTime = 1000000;
    effect.UpdateActive(time);
}

// Writes a 2 x 2 24-bit BMP of one colour and returns its path.
inline std::string WriteSolidBmp(const std::string& name, uint8_t red, uint8_t green, uint8_t blue) {
    const std::string path = platform::TemporaryDirectory() + "tarvex-meshes-" + std::to_string(getpid()) + "-" + name;
    constexpr uint32_t kRowBytes = 8;  // two 3-byte pixels padded to four-byte rows
    constexpr uint32_t kPixelOffset = 14 + 40;
    constexpr uint32_t kFileBytes = kPixelOffset + 2 * kRowBytes;
    std::vector<uint8_t> bytes;
    const auto u16 = [&](uint32_t v) { bytes.insert(bytes.end(), {uint8_t(v), uint8_t(v >> 8)}); };
    const auto u32 = [&](uint32_t v) { u16(v & 0xFFFF); u16(v >> 16); };
    bytes.insert(bytes.end(), {'B', 'M'});
    u32(kFileBytes); u32(0); u32(kPixelOffset);
    u32(40); u32(2); u32(2); u16(1); u16(24); u32(0); u32(2 * kRowBytes); u32(2835); u32(2835); u32(0); u32(0);
    for (int row = 0; row < 2; ++row)
        bytes.insert(bytes.end(), {blue, green, red, blue, green, red, 0, 0});
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
}
