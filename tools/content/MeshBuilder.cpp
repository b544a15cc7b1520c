#include "MeshBuilder.h"

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

constexpr float kPi = 3.14159265358979f;

// Short, exact-enough decimal text: positions to a tenth of a mesh unit, directions and texture
// coordinates to five places. Fixed formats keep the generated files identical from run to run.
void PutFloat(std::string& out, float value, const char* format) {
    char text[32];
    std::snprintf(text, sizeof text, format, double(value));
    // "-0" and "-0.00000" would compile the same, but they make diffs noisy.
    std::string s = text;
    if (s.find_first_not_of("-0.") == std::string::npos) s = "0";
    out += s;
}

}  // namespace

int TMeshBuilder::AddTexture(const std::string& fileName) {
    textures_.push_back(fileName);
    return int(textures_.size()) - 1;
}

int TMeshBuilder::AddMaterial(const TMaterialSettings& material) {
    materials_.push_back(material);
    return int(materials_.size()) - 1;
}

int TMeshBuilder::AddVertex(TVec3 position, TVec3 normal, float u, float v) {
    vertices_.push_back({position, Normalised(normal), u, v});
    return int(vertices_.size()) - 1;
}

void TMeshBuilder::AddTriangle(int a, int b, int c) {
    const TVec3 pa = vertices_[size_t(a)].Position, pb = vertices_[size_t(b)].Position, pc = vertices_[size_t(c)].Position;
    const TVec3 facing = Cross(pb - pa, pc - pa);
    // A sliver with no area draws nothing and has no side to light.
    if (Length(facing) < 1e-6f) return;
    const TVec3 normals = vertices_[size_t(a)].Normal + vertices_[size_t(b)].Normal + vertices_[size_t(c)].Normal;
    if (Dot(facing, normals) < 0) std::swap(b, c);
    faces_.push_back({{a, b, c}, material_});
}

void TMeshBuilder::SmoothNormals(int firstVertex) {
    std::vector<TVec3> sums(vertices_.size() - size_t(firstVertex));
    for (const TBuiltFace& face : faces_) {
        if (face.Corner[0] < firstVertex) continue;
        const TVec3 pa = vertices_[size_t(face.Corner[0])].Position;
        const TVec3 facing = Cross(vertices_[size_t(face.Corner[1])].Position - pa,
                                   vertices_[size_t(face.Corner[2])].Position - pa);
        for (int corner : face.Corner) {
            TVec3& sum = sums[size_t(corner - firstVertex)];
            sum = sum + facing;
        }
    }
    for (size_t i = 0; i < sums.size(); ++i) {
        TBuiltVertex& vertex = vertices_[size_t(firstVertex) + i];
        if (Length(sums[i]) > 1e-12f) vertex.Normal = Normalised(sums[i]);
    }
}

void TMeshBuilder::AddGrid(int columns, int rows, const std::function<TVec3(float, float)>& position,
                           const std::function<std::pair<float, float>(float, float)>& uv) {
    const int first = int(vertices_.size());
    for (int row = 0; row <= rows; ++row) {
        for (int column = 0; column <= columns; ++column) {
            const float s = float(column) / float(columns), t = float(row) / float(rows);
            const auto [u, v] = uv(s, t);
            vertices_.push_back({position(s, t), {0, 1, 0}, u, v});
        }
    }
    const size_t firstFace = faces_.size();
    const auto index = [&](int column, int row) { return first + row * (columns + 1) + column; };
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            const int i00 = index(column, row), i10 = index(column + 1, row);
            const int i01 = index(column, row + 1), i11 = index(column + 1, row + 1);
            // Split along the shorter diagonal so folds follow the surface.
            const float d1 = Length(vertices_[size_t(i00)].Position - vertices_[size_t(i11)].Position);
            const float d2 = Length(vertices_[size_t(i10)].Position - vertices_[size_t(i01)].Position);
            const auto raw = [&](int a, int b, int c) {
                const TVec3 pa = vertices_[size_t(a)].Position;
                if (Length(Cross(vertices_[size_t(b)].Position - pa, vertices_[size_t(c)].Position - pa)) < 1e-6f) return;
                faces_.push_back({{a, b, c}, material_});
            };
            if (d1 <= d2) {
                raw(i00, i01, i11);
                raw(i00, i11, i10);
            } else {
                raw(i00, i01, i10);
                raw(i10, i01, i11);
            }
        }
    }
    (void)firstFace;
    SmoothNormals(first);
}

void TMeshBuilder::AddQuad(TVec3 p0, TVec3 p1, TVec3 p2, TVec3 p3, float tile) {
    const TVec3 normal = Normalised(Cross(p1 - p0, p3 - p0));
    const TVec3 along = Normalised(p1 - p0);
    const TVec3 up = Cross(normal, along);
    const auto corner = [&](TVec3 p) {
        return AddVertex(p, normal, Dot(p, along) / tile, Dot(p, up) / tile);
    };
    const int a = corner(p0), b = corner(p1), c = corner(p2), d = corner(p3);
    AddTriangle(a, b, c);
    AddTriangle(a, c, d);
}

void TMeshBuilder::AddBox(TVec3 centre, TVec3 half, float angle, float tile) {
    TVec3 corners[8];
    for (int i = 0; i < 8; ++i) {
        const TVec3 local{(i & 1) ? half.X : -half.X, (i & 2) ? half.Y : -half.Y, (i & 4) ? half.Z : -half.Z};
        corners[i] = centre + TurnY(local, angle);
    }
    // Each side counter-clockwise seen from outside.
    AddQuad(corners[0], corners[4], corners[6], corners[2], tile);  // -x
    AddQuad(corners[1], corners[3], corners[7], corners[5], tile);  // +x
    AddQuad(corners[0], corners[1], corners[5], corners[4], tile);  // -y
    AddQuad(corners[2], corners[6], corners[7], corners[3], tile);  // +y
    AddQuad(corners[0], corners[2], corners[3], corners[1], tile);  // -z
    AddQuad(corners[4], corners[5], corners[7], corners[6], tile);  // +z
}

void TMeshBuilder::AddTube(const std::vector<TVec3>& spine, const std::vector<float>& radii, int sides, float tile,
                           bool capEnds) {
    if (spine.size() < 2) return;
    const int first = int(vertices_.size());
    float travelled = 0;
    for (size_t i = 0; i < spine.size(); ++i) {
        const TVec3 direction = Normalised(i + 1 < spine.size() ? spine[i + 1] - spine[i] : spine[i] - spine[i - 1]);
        const TVec3 helper = std::fabs(direction.Y) < 0.9f ? TVec3{0, 1, 0} : TVec3{1, 0, 0};
        const TVec3 side = Normalised(Cross(direction, helper));
        const TVec3 other = Cross(side, direction);
        if (i > 0) travelled += Length(spine[i] - spine[i - 1]);
        for (int k = 0; k <= sides; ++k) {
            const float a = 2 * kPi * float(k) / float(sides);
            const TVec3 radial = side * std::cos(a) + other * std::sin(a);
            AddVertex(spine[i] + radial * radii[i], radial, float(k) / float(sides), travelled / tile);
        }
    }
    for (size_t i = 0; i + 1 < spine.size(); ++i) {
        for (int k = 0; k < sides; ++k) {
            const int a = first + int(i) * (sides + 1) + k;
            const int b = a + sides + 1;
            AddTriangle(a, b, b + 1);
            AddTriangle(a, b + 1, a + 1);
        }
    }
    if (!capEnds) return;
    for (int end = 0; end < 2; ++end) {
        const size_t i = end == 0 ? 0 : spine.size() - 1;
        const TVec3 outward = Normalised(end == 0 ? spine[0] - spine[1] : spine[i] - spine[i - 1]);
        const int centre = AddVertex(spine[i], outward, 0.5f, 0.5f);
        std::vector<int> rim;
        for (int k = 0; k < sides; ++k) {
            const TBuiltVertex source = vertices_[size_t(first + int(i) * (sides + 1) + k)];
            const float a = 2 * kPi * float(k) / float(sides);
            rim.push_back(AddVertex(source.Position, outward, 0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a)));
        }
        for (int k = 0; k < sides; ++k) AddTriangle(centre, rim[size_t(k)], rim[size_t((k + 1) % sides)]);
    }
}

void TMeshBuilder::AddBlob(TVec3 centre, int rings, int segments, const std::function<float(TVec3)>& radiusAt,
                           float tile) {
    const int first = int(vertices_.size());
    // Poles are rings of coincident points; the slivers there have no area and are dropped.
    for (int ring = 0; ring <= rings; ++ring) {
        const float polar = kPi * float(ring) / float(rings);
        for (int segment = 0; segment <= segments; ++segment) {
            const float azimuth = 2 * kPi * float(segment) / float(segments);
            const TVec3 direction{std::sin(polar) * std::cos(azimuth), std::cos(polar), std::sin(polar) * std::sin(azimuth)};
            const TVec3 p = centre + direction * radiusAt(direction);
            vertices_.push_back({p, direction, Dot(p, {1, 0, 0}) / tile + Dot(p, {0, 1, 0}) / (2 * tile),
                                 Dot(p, {0, 0, 1}) / tile + Dot(p, {0, 1, 0}) / (2 * tile)});
        }
    }
    for (int ring = 0; ring < rings; ++ring) {
        for (int segment = 0; segment < segments; ++segment) {
            const int a = first + ring * (segments + 1) + segment;
            const int b = a + segments + 1;
            AddTriangle(a, b, b + 1);
            AddTriangle(a, b + 1, a + 1);
        }
    }
    // The sphere's directions chose the winding; the displaced surface's own normals light it.
    SmoothNormals(first);
}

bool TMeshBuilder::WriteSource(const std::string& fileName, const std::string& symbol, uint64_t seed) const {
    std::vector<TBuiltFace> faces = faces_;
    std::stable_sort(faces.begin(), faces.end(),
                     [](const TBuiltFace& a, const TBuiltFace& b) { return a.Material < b.Material; });
    std::vector<std::pair<int32_t, int32_t>> groups;
    for (const TBuiltFace& face : faces) {
        if (groups.empty() || groups.back().first != face.Material) groups.push_back({face.Material, 0});
        ++groups.back().second;
    }

    std::string out;
    out.reserve(faces.size() * 40 + vertices_.size() * 80 + 4096);
    out += "// Generated by the content tool meshgen from seed " + std::to_string(seed) + ". Do not edit.\n";
    out += "#include \"effects/meshes/MeshData.h\"\n\n";
    out += "// Every corner uses one index into the vertex, normal and texture coordinate arrays.\n";
    out += "#define F(a, b, c) {{a, b, c}, {a, b, c}, {a, b, c}}\n\nnamespace {\n\n";
    out += "const TMaterial kMaterials[] = {\n";
    for (const TMaterialSettings& m : materials_) {
        out += "    {{";
        PutFloat(out, m.Diffuse * 0.5f, "%.3f");
        out += ", ";
        PutFloat(out, m.Diffuse * 0.5f, "%.3f");
        out += ", ";
        PutFloat(out, m.Diffuse * 0.5f, "%.3f");
        out += "}, {";
        for (int k = 0; k < 3; ++k) {
            PutFloat(out, m.Diffuse, "%.3f");
            out += k < 2 ? ", " : "}, {";
        }
        for (int k = 0; k < 3; ++k) {
            PutFloat(out, m.Specular, "%.3f");
            out += k < 2 ? ", " : "}, {";
        }
        for (int k = 0; k < 3; ++k) {
            PutFloat(out, m.Emission, "%.3f");
            out += k < 2 ? ", " : "}, ";
        }
        // Alphas such as 0.999 must stay below 1 exactly as written.
        char alpha[32];
        std::snprintf(alpha, sizeof alpha, "%.6ff, ", double(m.Alpha));
        out += alpha;
        PutFloat(out, m.Shininess, "%.1f");
        out += "f, " + std::to_string(m.TextureIndex) + "},\n";
    }
    out += "};\n\nTTexture kTextures[] = {\n";
    for (const std::string& texture : textures_) out += "    {\"" + texture + "\", 0},\n";
    out += "};\n\nconst TFace kFaces[] = {\n";
    int onLine = 0;
    for (const TBuiltFace& face : faces) {
        out += "F(" + std::to_string(face.Corner[0]) + "," + std::to_string(face.Corner[1]) + "," +
               std::to_string(face.Corner[2]) + "),";
        if (++onLine == 8) out += "\n", onLine = 0;
    }
    const auto writeVectors = [&](const char* name, bool normals) {
        out += "\n};\n\nconst TVector3 ";
        out += name;
        out += "[] = {\n";
        int count = 0;
        for (const TBuiltVertex& vertex : vertices_) {
            const TVec3 v = normals ? vertex.Normal : vertex.Position;
            const char* format = normals ? "%.5f" : "%.1f";
            out += "{";
            PutFloat(out, v.X, format);
            out += ",";
            PutFloat(out, v.Y, format);
            out += ",";
            PutFloat(out, v.Z, format);
            out += "},";
            if (++count % 6 == 0) out += "\n";
        }
    };
    writeVectors("kVertices", false);
    writeVectors("kNormals", true);
    out += "\n};\n\nconst TTexCoord kTexCoords[] = {\n";
    int count = 0;
    for (const TBuiltVertex& vertex : vertices_) {
        out += "{";
        PutFloat(out, vertex.U, "%.4f");
        out += ",";
        PutFloat(out, vertex.V, "%.4f");
        out += "},";
        if (++count % 8 == 0) out += "\n";
    }
    out += "\n};\n\nconst TFaceGroup kGroups[] = {\n";
    for (const auto& [material, faceCount] : groups)
        out += "    {" + std::to_string(material) + ", " + std::to_string(faceCount) + "},\n";
    out += "};\n\n}  // namespace\n\n";
    const std::string n = std::to_string(vertices_.size());
    out += "extern const TMeshData " + symbol + " = {" + std::to_string(materials_.size()) + ", " + n + ", " + n +
           ", " + n + ", " + std::to_string(faces.size()) + ", " + std::to_string(textures_.size()) + ", " +
           std::to_string(groups.size()) + ",\n    kMaterials, kTextures, kFaces, kVertices, kNormals, kTexCoords, kGroups};\n";

    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(fileName.c_str(), "wb"), &std::fclose);
    if (!file) return false;
    return std::fwrite(out.data(), 1, out.size(), file.get()) == out.size();
}
