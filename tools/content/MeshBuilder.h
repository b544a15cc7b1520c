#pragma once
// Builds one compiled-in mesh from simple shapes and writes it as a C++ source file in the layout
// the mesh registry reads: materials, textures, faces, vertices, normals, texture coordinates and
// face groups. Positions are in mesh units (thousandths of a world unit).
//
// Every shape gives each corner one index shared by the three arrays (position, normal, texture
// coordinate), so a face's three index triples are equal. Faces are sorted by material when the
// mesh is finished, which makes every group one material's run.
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct TVec3 {
    float X = 0, Y = 0, Z = 0;
};
inline TVec3 operator+(TVec3 a, TVec3 b) { return {a.X + b.X, a.Y + b.Y, a.Z + b.Z}; }
inline TVec3 operator-(TVec3 a, TVec3 b) { return {a.X - b.X, a.Y - b.Y, a.Z - b.Z}; }
inline TVec3 operator*(TVec3 a, float s) { return {a.X * s, a.Y * s, a.Z * s}; }
inline float Dot(TVec3 a, TVec3 b) { return a.X * b.X + a.Y * b.Y + a.Z * b.Z; }
inline TVec3 Cross(TVec3 a, TVec3 b) { return {a.Y * b.Z - a.Z * b.Y, a.Z * b.X - a.X * b.Z, a.X * b.Y - a.Y * b.X}; }
inline float Length(TVec3 a) { return std::sqrt(Dot(a, a)); }
inline TVec3 Normalised(TVec3 a) {
    const float length = Length(a);
    return length > 1e-12f ? a * (1.0f / length) : TVec3{0, 1, 0};
}
// Turns a point about the y axis by `angle` radians.
inline TVec3 TurnY(TVec3 p, float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    return {p.X * c + p.Z * s, p.Y, -p.X * s + p.Z * c};
}

struct TMaterialSettings {
    int TextureIndex = -1;
    float Alpha = 1.0f;
    float Shininess = 10.0f;
    float Diffuse = 0.8f;   // grey level of ambient (half of it), diffuse
    float Specular = 0.1f;  // grey level of the specular colour
    float Emission = 0.0f;
};

struct TBuiltVertex {
    TVec3 Position;
    TVec3 Normal;
    float U = 0, V = 0;
};

struct TBuiltFace {
    int32_t Corner[3];
    int32_t Material;
};

class TMeshBuilder {
public:
    int AddTexture(const std::string& fileName);
    int AddMaterial(const TMaterialSettings& material);
    // The material of the faces added from now on.
    void UseMaterial(int material) { material_ = material; }

    int AddVertex(TVec3 position, TVec3 normal, float u, float v);
    // Adds a triangle, turning it so its winding agrees with its corners' normals (counter-clockwise
    // seen from the side the normals point to), so no face is inside out.
    void AddTriangle(int a, int b, int c);
    // Recomputes the normals of the vertices from `firstVertex` on from the faces that use them
    // (area-weighted), for smooth shapes given without normals.
    void SmoothNormals(int firstVertex);

    // A (columns x rows) cell grid over position(s, t), s and t in 0..1, with texture coordinates
    // from uv(s, t). Normals are smoothed over the grid.
    void AddGrid(int columns, int rows, const std::function<TVec3(float, float)>& position,
                 const std::function<std::pair<float, float>(float, float)>& uv);
    // A flat quad p0 p1 p2 p3 (counter-clockwise seen from the front), texture repeating every
    // `tile` mesh units along its sides.
    void AddQuad(TVec3 p0, TVec3 p1, TVec3 p2, TVec3 p3, float tile);
    // A box centred at `centre` with half sizes `half`, turned by `angle` about y; texture
    // repeating every `tile` mesh units.
    void AddBox(TVec3 centre, TVec3 half, float angle, float tile);
    // A closed tube along the polyline `spine` with the radii given per point and `sides` sides;
    // v runs along the tube every `tile` units, u once around.
    void AddTube(const std::vector<TVec3>& spine, const std::vector<float>& radii, int sides, float tile,
                 bool capEnds);
    // A sphere of `rings` x `segments` displaced by radiusAt(unit direction).
    void AddBlob(TVec3 centre, int rings, int segments, const std::function<float(TVec3)>& radiusAt, float tile);

    // Sorts faces by material and writes the source file. False when it cannot be written.
    bool WriteSource(const std::string& fileName, const std::string& symbol, uint64_t seed) const;

    const std::vector<TBuiltVertex>& Vertices() const { return vertices_; }
    const std::vector<TBuiltFace>& Faces() const { return faces_; }
    size_t TextureCount() const { return textures_.size(); }
    size_t MaterialCount() const { return materials_.size(); }

private:
    std::vector<std::string> textures_;
    std::vector<TMaterialSettings> materials_;
    std::vector<TBuiltVertex> vertices_;
    std::vector<TBuiltFace> faces_;
    int material_ = 0;
};
