// The MD3 characters: jointed figures posed frame by frame from a small skeleton, and the flag as
// a cloth sheet. Each model is one surface with one texture; the frames are baked vertex positions.
#include "Characters.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <functional>

#include "MeshBuilder.h"
#include "assets/Md3Writer.h"

namespace {

constexpr float kPi = 3.14159265358979f;

// A rotation and a translation.
struct TTransform {
    std::array<TVec3, 3> Rows{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    TVec3 Offset{};
    TVec3 Apply(TVec3 p) const { return Turn(p) + Offset; }
    TVec3 Turn(TVec3 p) const { return {Dot(Rows[0], p), Dot(Rows[1], p), Dot(Rows[2], p)}; }
};

TTransform Compose(const TTransform& a, const TTransform& b) {  // a after b
    TTransform r;
    for (int i = 0; i < 3; ++i) {
        const TVec3 column[3] = {{b.Rows[0].X, b.Rows[1].X, b.Rows[2].X},
                                 {b.Rows[0].Y, b.Rows[1].Y, b.Rows[2].Y},
                                 {b.Rows[0].Z, b.Rows[1].Z, b.Rows[2].Z}};
        r.Rows[size_t(i)] = {Dot(a.Rows[size_t(i)], column[0]), Dot(a.Rows[size_t(i)], column[1]), Dot(a.Rows[size_t(i)], column[2])};
    }
    r.Offset = a.Apply(b.Offset);
    return r;
}

// Rotation by pitch about x, then roll about y, then yaw about z, all about `pivot`.
TTransform RotationAbout(TVec3 pivot, float pitch, float roll, float yaw) {
    const float cp = std::cos(pitch), sp = std::sin(pitch), cr = std::cos(roll), sr = std::sin(roll);
    const float cy = std::cos(yaw), sy = std::sin(yaw);
    TTransform x, y, z;
    x.Rows = {{{1, 0, 0}, {0, cp, -sp}, {0, sp, cp}}};
    y.Rows = {{{cr, 0, sr}, {0, 1, 0}, {-sr, 0, cr}}};
    z.Rows = {{{cy, -sy, 0}, {sy, cy, 0}, {0, 0, 1}}};
    TTransform r = Compose(z, Compose(y, x));
    r.Offset = pivot - r.Turn(pivot);
    return r;
}

enum TBone { kPelvis, kChest, kHead, kUpperArmL, kForearmL, kUpperArmR, kForearmR, kThighL, kShinL, kThighR, kShinR, kBoneCount };
constexpr int kParent[kBoneCount] = {-1, kPelvis, kChest, kChest, kUpperArmL, kChest, kUpperArmR, kPelvis, kThighL, kPelvis, kThighR};

// Joint angles of one frame: pitch (negative swings forward), roll (sideways) and yaw per bone,
// and the whole body's lift and lean.
struct TPose {
    std::array<TVec3, kBoneCount> Angles{};  // X pitch, Y roll, Z yaw
    float Lift = 0;
};

struct TBody {
    float Girth = 1;       // torso width factor
    float Belly = 0;       // extra belly radius
    TVec3 Offset{};        // where the figure stands in the model
    float Facing = 0;      // turn about z; 0 faces -y
};

struct TFigure {
    std::vector<TBuiltVertex> Vertices;
    std::vector<int> Bones;
    std::vector<std::array<int32_t, 3>> Triangles;
    std::array<TVec3, kBoneCount> Joints{};
};

// Appends a part built by `build` to the figure, tied to `bone`, its texture coordinates squeezed
// into `band` of the texture.
void AddPart(TFigure& figure, int bone, TAtlasBand band, const std::function<void(TMeshBuilder&)>& build) {
    TMeshBuilder part;
    part.AddMaterial({});
    build(part);
    float minU = 1e9f, maxU = -1e9f, minV = 1e9f, maxV = -1e9f;
    for (const TBuiltVertex& v : part.Vertices()) {
        minU = std::min(minU, v.U), maxU = std::max(maxU, v.U), minV = std::min(minV, v.V), maxV = std::max(maxV, v.V);
    }
    const int first = int(figure.Vertices.size());
    for (TBuiltVertex v : part.Vertices()) {
        v.U = 0.02f + 0.96f * (v.U - minU) / std::max(maxU - minU, 1e-6f);
        const float t = (v.V - minV) / std::max(maxV - minV, 1e-6f);
        v.V = band.Top + (band.Bottom - band.Top) * (0.06f + 0.88f * t);
        figure.Vertices.push_back(v);
        figure.Bones.push_back(bone);
    }
    for (const TBuiltFace& f : part.Faces())
        figure.Triangles.push_back({first + f.Corner[0], first + f.Corner[1], first + f.Corner[2]});
}

TFigure MakeFigure(const TBody& body) {
    TFigure figure;
    const float g = body.Girth;
    figure.Joints[kPelvis] = {0, 0, 92};
    figure.Joints[kChest] = {0, 0, 104};
    figure.Joints[kHead] = {0, 0, 150};
    figure.Joints[kUpperArmL] = {-20 * g - 4, 0, 144};
    figure.Joints[kForearmL] = {-20 * g - 6, 0, 116};
    figure.Joints[kUpperArmR] = {20 * g + 4, 0, 144};
    figure.Joints[kForearmR] = {20 * g + 6, 0, 116};
    figure.Joints[kThighL] = {-10 * g, 0, 92};
    figure.Joints[kShinL] = {-10 * g, 0, 50};
    figure.Joints[kThighR] = {10 * g, 0, 92};
    figure.Joints[kShinR] = {10 * g, 0, 50};
    const auto& j = figure.Joints;
    AddPart(figure, kPelvis, kTrousersBand, [&](TMeshBuilder& m) {
        m.AddTube({{0, 0, 84}, {0, 0, 96}, {0, 0, 106}}, {15 * g, 16 * g + body.Belly * 0.6f, 15 * g + body.Belly}, 10, 30, true);
    });
    AddPart(figure, kChest, kShirtBand, [&](TMeshBuilder& m) {
        m.AddTube({{0, 0, 100}, {0, -body.Belly * 0.5f, 114}, {0, 0, 132}, {0, 0, 146}, {0, 0, 150}},
                  {15 * g + body.Belly, 16 * g + body.Belly * 1.2f, 17 * g + body.Belly * 0.4f, 14 * g, 7}, 10, 60, true);
    });
    AddPart(figure, kHead, kSkinBand, [&](TMeshBuilder& m) {
        m.AddTube({{0, 0, 146}, {0, 0, 156}}, {5, 5}, 6, 20, false);  // neck
        m.AddBlob({0, -1, 166}, 7, 10, [](TVec3 d) { return 10.5f * (d.Z > 0 ? 1.1f : 1.0f) * (1 - 0.12f * std::fabs(d.X)); }, 40);
    });
    // The hair covers the crown and the back of the head and comes down to a fringe above the
    // eyes; elsewhere it shrinks inside the head. (The head's crown reaches 11.5 above its centre,
    // so the hair must stand out further than that to be seen from the front.)
    AddPart(figure, kHead, kHairBand, [&](TMeshBuilder& m) {
        m.AddBlob({0, 1.5f, 169}, 8, 14, [](TVec3 d) { return d.Z > -0.2f && d.Y > -0.75f ? 12.0f : 6.0f; }, 40);
    });
    // A face: a nose, two eyes and a mouth on the front of the head (the head's centre is
    // (0, -1, 166), its front about 11 units out along -y).
    AddPart(figure, kHead, kSkinBand, [&](TMeshBuilder& m) {
        m.AddBlob({0, -11.2f, 165.5f}, 4, 6, [](TVec3 d) { return d.Z > 0 ? 1.6f : 1.9f; }, 10);
    });
    AddPart(figure, kHead, kFeatureBand, [&](TMeshBuilder& m) {
        for (const float side : {-1.0f, 1.0f})
            m.AddBlob({side * 3.8f, -10.0f, 168.6f}, 4, 6, [](TVec3) { return 1.7f; }, 10);
        m.AddBlob({0, -9.6f, 161.2f}, 4, 8, [](TVec3 d) { return std::sqrt(1.0f / (d.X * d.X / 9.0f + d.Y * d.Y / 2.25f + d.Z * d.Z / 0.5f)); }, 10);
    });
    for (int side = 0; side < 2; ++side) {
        const int upper = side ? kUpperArmR : kUpperArmL, fore = side ? kForearmR : kForearmL;
        const int thigh = side ? kThighR : kThighL, shin = side ? kShinR : kShinL;
        AddPart(figure, upper, kShirtBand, [&](TMeshBuilder& m) { m.AddTube({j[size_t(upper)], j[size_t(fore)]}, {6.5f, 5.5f}, 8, 30, true); });
        // Round shoulders and elbows close the gaps a bent joint opens between two tubes.
        AddPart(figure, upper, kShirtBand, [&](TMeshBuilder& m) {
            m.AddBlob(j[size_t(upper)] + TVec3{side ? -2.0f : 2.0f, 0, -1}, 5, 8, [](TVec3) { return 7.5f; }, 20);
        });
        AddPart(figure, fore, kShirtBand, [&](TMeshBuilder& m) { m.AddBlob(j[size_t(fore)], 4, 8, [](TVec3) { return 5.6f; }, 20); });
        AddPart(figure, fore, kShirtBand, [&](TMeshBuilder& m) {
            m.AddTube({j[size_t(fore)], j[size_t(fore)] + TVec3{0, 0, -24}}, {5.5f, 4.5f}, 8, 30, true);
        });
        AddPart(figure, fore, kSkinBand, [&](TMeshBuilder& m) {
            m.AddBlob(j[size_t(fore)] + TVec3{0, -1, -29}, 4, 6, [](TVec3 d) { return d.Z < 0 ? 5.0f : 4.0f; }, 10);
        });
        AddPart(figure, thigh, kTrousersBand, [&](TMeshBuilder& m) {
            m.AddTube({j[size_t(thigh)] + TVec3{0, 0, 4}, j[size_t(shin)]}, {9 * g, 7}, 8, 42, true);
        });
        AddPart(figure, shin, kTrousersBand, [&](TMeshBuilder& m) { m.AddTube({j[size_t(shin)], j[size_t(shin)] + TVec3{0, 0, -44}}, {7, 5.5f}, 8, 44, true); });
        AddPart(figure, shin, kShoeBand, [&](TMeshBuilder& m) {
            m.AddBox(j[size_t(shin)] + TVec3{0, -5, -46}, {5.5f, 13, 4}, 0, 20);
        });
    }
    // Place the figure where it stands in the model.
    const TTransform place = RotationAbout({0, 0, 0}, 0, 0, body.Facing);
    for (TBuiltVertex& v : figure.Vertices) {
        v.Position = place.Apply(v.Position) + body.Offset;
        v.Normal = place.Turn(v.Normal);
    }
    for (TVec3& joint : figure.Joints) joint = place.Apply(joint) + body.Offset;
    // Pitch and roll turn about the figure's own axes, so poses keep their meaning when it faces
    // another way: the facing is applied again around every joint below.
    return figure;
}

// MD3 normals: the low byte the angle from +z, the high byte the angle around z, 255 steps a turn.
void EncodeNormal(TVec3 n, uint8_t& low, uint8_t& high) {
    n = Normalised(n);
    const float step = 2 * kPi / 255.0f;
    const float fromZ = std::acos(std::clamp(n.Z, -1.0f, 1.0f));
    float around = std::atan2(n.Y, n.X);
    if (around < 0) around += 2 * kPi;
    low = uint8_t(std::lrint(fromZ / step) % 255);
    high = uint8_t(std::lrint(around / step) % 255);
}

int16_t Fixed(float value) { return int16_t(std::clamp(std::lrint(value * 64.0f), -32768L, 32767L)); }

// Writes the model from per-frame vertex positions and normals.
bool WriteModel(const std::string& fileName, const std::string& name, const std::vector<TBuiltVertex>& rest,
                const std::vector<std::array<int32_t, 3>>& triangles,
                const std::vector<std::vector<std::pair<TVec3, TVec3>>>& frames) {
    TMD3Header header;
    header.Ident = {'I', 'D', 'P', '3'};
    header.Version = kMd3Version;
    header.Name = name;
    std::vector<TMD3Frame> frameRecords;
    TMD3Surface surface;
    surface.Header.Ident = {'I', 'D', 'P', '3'};
    surface.Header.Name = name;
    surface.Shaders.push_back({name, 0});
    for (const auto& t : triangles) surface.Triangles.push_back({t});
    for (const TBuiltVertex& v : rest) surface.SurfaceTexCoords.push_back({v.U, v.V});
    for (size_t f = 0; f < frames.size(); ++f) {
        TMD3Frame record;
        record.BoundsMin = {1e9f, 1e9f, 1e9f};
        record.BoundsMax = {-1e9f, -1e9f, -1e9f};
        for (const auto& [p, n] : frames[f]) {
            TMD3Vertex v;
            v.X = Fixed(p.X), v.Y = Fixed(p.Y), v.Z = Fixed(p.Z);
            EncodeNormal(n, v.NormalLow, v.NormalHigh);
            surface.FrameVertices.push_back(v);
            const float c[3] = {p.X, p.Y, p.Z};
            for (int k = 0; k < 3; ++k) {
                record.BoundsMin[size_t(k)] = std::min(record.BoundsMin[size_t(k)], c[k]);
                record.BoundsMax[size_t(k)] = std::max(record.BoundsMax[size_t(k)], c[k]);
            }
        }
        float radius = 0;
        for (int k = 0; k < 3; ++k)
            radius = std::max({radius, std::fabs(record.BoundsMin[size_t(k)]), std::fabs(record.BoundsMax[size_t(k)])});
        record.Radius = radius;
        record.Name = "frame" + std::to_string(f);
        frameRecords.push_back(record);
    }
    const std::vector<uint8_t> bytes = WriteMD3(header, frameRecords, {}, {surface});
    std::FILE* file = std::fopen(fileName.c_str(), "wb");
    if (!file) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written;
}

// Poses the figure for every frame; `frameCount` frames in the file.
bool WriteFigure(const std::string& fileName, const std::string& name, const TBody& body, int frameCount,
                 const std::function<TPose(float)>& poseAt) {
    const TFigure figure = MakeFigure(body);
    std::vector<std::vector<std::pair<TVec3, TVec3>>> frames;
    // The last frame of the file is never shown, so the cycle spans frameCount - 1 frames.
    const int cycle = frameCount - 1;
    for (int f = 0; f < frameCount; ++f) {
        const TPose pose = poseAt(float(f % cycle) / float(cycle));
        std::array<TTransform, kBoneCount> world;
        for (int bone = 0; bone < kBoneCount; ++bone) {
            const TVec3 a = pose.Angles[size_t(bone)];
            // Turn the pose into the figure's facing: pitch and roll are about its own axes.
            const TTransform local = Compose(RotationAbout(figure.Joints[size_t(bone)], 0, 0, body.Facing),
                                             Compose(RotationAbout(figure.Joints[size_t(bone)], a.X, a.Y, a.Z),
                                                     RotationAbout(figure.Joints[size_t(bone)], 0, 0, -body.Facing)));
            TTransform parent;
            if (kParent[bone] >= 0) parent = world[size_t(kParent[bone])];
            else parent.Offset = {0, 0, pose.Lift};
            world[size_t(bone)] = Compose(parent, local);
        }
        std::vector<std::pair<TVec3, TVec3>> vertices;
        for (size_t i = 0; i < figure.Vertices.size(); ++i) {
            const TTransform& t = world[size_t(figure.Bones[i])];
            vertices.push_back({t.Apply(figure.Vertices[i].Position), t.Turn(figure.Vertices[i].Normal)});
        }
        frames.push_back(std::move(vertices));
    }
    return WriteModel(fileName, name, figure.Vertices, figure.Triangles, frames);
}

TPose Walk(float phase, float stride, float lean) {
    const float s = std::sin(2 * kPi * phase), c = std::cos(2 * kPi * phase);
    TPose pose;
    pose.Angles[kThighL].X = -stride * s;
    pose.Angles[kThighR].X = stride * s;
    pose.Angles[kShinL].X = stride * 1.3f * std::max(0.0f, -c);
    pose.Angles[kShinR].X = stride * 1.3f * std::max(0.0f, c);
    pose.Angles[kUpperArmL].X = stride * 0.8f * s;
    pose.Angles[kUpperArmR].X = -stride * 0.8f * s;
    pose.Angles[kForearmL].X = -0.3f - stride * 0.5f;
    pose.Angles[kForearmR].X = -0.3f - stride * 0.5f;
    pose.Angles[kChest].X = -lean;
    pose.Angles[kChest].Z = 0.1f * s;
    pose.Lift = -3 * std::fabs(s) * stride * 2;
    return pose;
}

// The flag: a sheet hung over the railing, `shown` of its length let down, swaying in `wind`.
std::vector<std::pair<TVec3, TVec3>> FlagFrame(const std::vector<TBuiltVertex>& rest, float shown, float wind, float phase) {
    std::vector<std::pair<TVec3, TVec3>> out;
    for (const TBuiltVertex& v : rest) {
        // Rest sheet: x across, -z down from the top edge; d = distance down.
        const float d = -v.Position.Z;
        const float hang = std::min(d, shown);
        const float folded = std::max(0.0f, d - shown);
        const float wave = wind * (hang / 300) * std::sin(2 * kPi * (phase * 2 - hang / 180) + v.Position.X / 60);
        // Cloth not yet let down is rolled up at the lower edge of what hangs.
        const TVec3 p{v.Position.X, v.Position.Y + wave + std::sin(folded / 8) * 6, 80 - hang + std::cos(folded / 8) * 3 - 3};
        const float slope = wind * (1 / 300.0f) * 2 * kPi / 180 * 60;
        out.push_back({p, Normalised(TVec3{0, 1, slope * std::cos(2 * kPi * (phase * 2 - hang / 180))})});
    }
    return out;
}

bool WriteFlag(const std::string& fileName, const std::string& name, int frameCount, bool hanging) {
    TMeshBuilder sheet;
    sheet.AddMaterial({});
    // 14 x 20 cells, 140 units wide and 300 long, hanging in front of the railing (+y).
    sheet.AddGrid(14, 20, [](float s, float t) { return TVec3{(s - 0.5f) * 140, 150, -300 * t}; },
                  [](float s, float t) { return std::pair<float, float>{s, t}; });
    std::vector<TBuiltVertex> rest = sheet.Vertices();
    std::vector<std::array<int32_t, 3>> triangles;
    for (const TBuiltFace& f : sheet.Faces()) triangles.push_back({f.Corner[0], f.Corner[1], f.Corner[2]});
    std::vector<std::vector<std::pair<TVec3, TVec3>>> frames;
    const int cycle = frameCount - 1;
    for (int f = 0; f < frameCount; ++f) {
        const float phase = float(f % cycle) / float(cycle);
        const float shown = hanging ? 300 * std::min(1.0f, float(f) / float(cycle) * 1.25f) : 300;
        frames.push_back(FlagFrame(rest, std::max(shown, 4.0f), hanging ? 8 : 26, phase));
    }
    return WriteModel(fileName, name, rest, triangles, frames);
}

}  // namespace

bool WriteCharacters(const std::string& folder) {
    bool ok = true;
    const auto check = [&](bool written, const char* name) {
        if (!written) std::fprintf(stderr, "contentgen: cannot write %s/%s\n", folder.c_str(), name);
        ok = ok && written;
    };
    // On the beach: three friends standing together, one waving, one looking round, one laughing.
    check(WriteFigure(folder + "/sc1-skool.md3", "skool", {1, 0, {40, 0, 0}, 0.3f}, 41,
                      [](float p) {
                          TPose pose;
                          pose.Angles[kUpperArmR].Y = -2.5f;
                          pose.Angles[kForearmR].Y = -0.3f + 0.5f * std::sin(2 * kPi * p * 4);
                          pose.Angles[kHead].Z = 0.2f * std::sin(2 * kPi * p);
                          pose.Angles[kUpperArmL].Y = 0.15f;
                          return pose;
                      }), "sc1-skool.md3");
    check(WriteFigure(folder + "/sc1-vy.md3", "vy", {1, 0, {-40, 20, 0}, -0.4f}, 41,
                      [](float p) {
                          TPose pose;
                          pose.Angles[kHead].Z = 0.7f * std::sin(2 * kPi * p);
                          pose.Angles[kUpperArmL].X = -1.3f - 0.2f * std::sin(2 * kPi * p);
                          pose.Angles[kChest].Z = 0.25f * std::sin(2 * kPi * p);
                          pose.Angles[kUpperArmR].Y = 0.12f;
                          return pose;
                      }), "sc1-vy.md3");
    check(WriteFigure(folder + "/sc1-dicker.md3", "dicker", {1.35f, 7, {0, -50, 0}, 0.1f}, 41,
                      [](float p) {
                          TPose pose;
                          const float laugh = std::sin(2 * kPi * p * 6);
                          pose.Angles[kChest].X = 0.15f + 0.12f * laugh;
                          pose.Angles[kHead].X = 0.2f + 0.22f * laugh;
                          pose.Angles[kForearmL].Y = 0.15f * laugh, pose.Angles[kForearmR].Y = -0.15f * laugh;
                          pose.Angles[kUpperArmL].X = -0.5f, pose.Angles[kUpperArmL].Y = 0.35f;
                          pose.Angles[kUpperArmR].X = -0.5f, pose.Angles[kUpperArmR].Y = -0.35f;
                          pose.Angles[kForearmL].X = -1.2f, pose.Angles[kForearmR].X = -1.2f;
                          pose.Lift = 1.5f * laugh;
                          return pose;
                      }), "sc1-dicker.md3");
    // In the fields: running, and a walking loop used in three scenes.
    check(WriteFigure(folder + "/sc2-vy.md3", "vy", {}, 31, [](float p) { return Walk(p, 0.75f, 0.25f); }), "sc2-vy.md3");
    check(WriteFigure(folder + "/skool-loop.md3", "skool", {}, 31, [](float p) { return Walk(p, 0.45f, 0.05f); }),
          "skool-loop.md3");
    // On the balcony: leaning over the railing and letting the flag down, facing the square (+y).
    check(WriteFigure(folder + "/sc4-skool.md3", "skool", {1, 0, {0, 0, 0}, kPi}, 41,
                      [](float p) {
                          TPose pose;
                          const float reach = std::sin(kPi * std::min(1.0f, p * 1.25f));
                          pose.Angles[kChest].X = -0.35f * reach;
                          pose.Angles[kUpperArmL].X = -1.2f - 0.5f * reach;
                          pose.Angles[kUpperArmR].X = -1.2f - 0.5f * reach;
                          pose.Angles[kForearmL].X = -0.2f, pose.Angles[kForearmR].X = -0.2f;
                          pose.Angles[kHead].X = -0.25f * reach;
                          return pose;
                      }), "sc4-skool.md3");
    check(WriteFlag(folder + "/sc4-fahnedranhaengen.md3", "fahne", 41, true), "sc4-fahnedranhaengen.md3");
    check(WriteFlag(folder + "/sc4-fahnenloop.md3", "fahne", 31, false), "sc4-fahnenloop.md3");
    return ok;
}
