// The small meshes: the logo, the two water surfaces, the newspaper, the muzzle flashes and the
// aircraft with its propeller disc; and the table of every mesh recipe.
#include <algorithm>
#include <cmath>

#include "ContentNames.h"
#include "Meshes.h"
#include "Picture.h"

namespace {

constexpr float kPi = 3.14159265358979f;

// The texture goes in first because the material stores its index. Callers pass the returned index
// to UseMaterial before they add geometry.
int TexturedMaterial(TMeshBuilder& mesh, const char* fileName, float alpha = 1.0f, float shininess = 10,
                     float specular = 0.2f, float emission = 0) {
    TMaterialSettings material;
    material.TextureIndex = mesh.AddTexture(fileName);
    material.Alpha = alpha;
    material.Shininess = shininess;
    material.Specular = specular;
    material.Emission = emission;
    return mesh.AddMaterial(material);
}

// A flat water surface: 16 x 16 cells (512 triangles) over the bay at the given height.
void BuildWaterAt(TMeshBuilder& mesh, const char* texture, float y, float tile) {
    const int material = TexturedMaterial(mesh, texture, 0.3f, 60, 0.8f);
    mesh.UseMaterial(material);
    // The surface spans x -12000..12000 and z 1000..13000, twice as wide as deep. Halving the
    // second texture coordinate keeps the ripples square: with tile 10 one repeat covers 24000 /
    // 10 = 2400 units across and 12000 / 5 = 2400 in depth.
    mesh.AddGrid(16, 16,
                 [y](float s, float t) { return TVec3{-12000 + 24000 * s, y, 1000 + 12000 * t}; },
                 [tile](float s, float t) { return std::pair<float, float>{s * tile, t * tile / 2}; });
}

// A muzzle flash at `at` firing along +z: a star of crossed blades around a short cone.
void BuildFlash(TMeshBuilder& mesh, const char* texture, TVec3 at, float size) {
    const int material = TexturedMaterial(mesh, texture, 1.0f, 1, 0, 1.0f);
    mesh.UseMaterial(material);
    for (int blade = 0; blade < 4; ++blade) {
        // Each blade reaches out on both sides of the axis, so four steps of 45 degrees over a
        // half turn fill the circle; a full turn would lay blades 2 and 3 over blades 0 and 1.
        const float a = kPi * float(blade) / 4.0f;
        const TVec3 side{std::cos(a) * size * 0.5f, std::sin(a) * size * 0.5f, 0};
        const TVec3 normal = Normalised(Cross(side, {0, 0, 1}));
        const int i0 = mesh.AddVertex(at - side, normal, 0, 0), i1 = mesh.AddVertex(at + side, normal, 1, 0);
        // The far edge is a fifth as wide as the near one. At size 240 the blade starts 240 units
        // wide and ends 48 wide, 384 units out.
        const int i2 = mesh.AddVertex(at + side * 0.2f + TVec3{0, 0, size * 1.6f}, normal, 1, 1);
        const int i3 = mesh.AddVertex(at - side * 0.2f + TVec3{0, 0, size * 1.6f}, normal, 0, 1);
        mesh.AddTriangle(i0, i1, i2);
        mesh.AddTriangle(i0, i2, i3);
    }
    // Points and radii pair up by position: for size 240 the radii are 28.8, 72 and 1 at 0, 120
    // and 240 units ahead. The last radius is a fixed 1, so the cone narrows almost to a point
    // whatever the size.
    mesh.AddTube({at, at + TVec3{0, 0, size * 0.5f}, at + TVec3{0, 0, size}}, {size * 0.12f, size * 0.3f, 1}, 8, size,
                 false);
}

}  // namespace

// Builds the word in three scans over one cell grid: rows for the front and back faces, then
// horizontal and vertical cell edges for the walls. Merging neighbouring cells into runs saves a
// quad for each cell merged.
void BuildLogo(TMeshBuilder& mesh, TContentRandom&, const TMeshContext& context) {
    const int texture = mesh.AddTexture("pklogo_0.jpg");
    TMaterialSettings face{texture, 1.0f, 60, 0.9f, 0.9f, 0.1f};
    TMaterialSettings back{texture, 1.0f, 20, 0.3f, 0.5f, 0};
    TMaterialSettings sides{texture, 1.0f, 40, 0.6f, 0.7f, 0};
    TMaterialSettings bar{texture, 1.0f, 80, 1.0f, 1.0f, 0.2f};
    const int faceMaterial = mesh.AddMaterial(face), backMaterial = mesh.AddMaterial(back);
    const int sideMaterial = mesh.AddMaterial(sides), barMaterial = mesh.AddMaterial(bar);

    // The letters are set with the font into a coarse grid of cells; each row's runs of filled cells
    // become front and back strips and every edge between filled and empty cells a side wall.
    TTextSetter setter(context.FontFile);
    TPicture letters = setter.Render("TARVEX", 34, 1);
    const int w = letters.Width(), h = letters.Height();
    const float cell = 24, depth = 90, x0 = -float(w) * cell / 2, y0 = float(h) * cell / 2;
    // Cells outside the grid count as empty. The scans below rely on this, as they ask for row and
    // column -1 and for one past the end, where At would index the wrong pixel or none.
    const auto filled = [&](int x, int y) { return x >= 0 && y >= 0 && x < w && y < h && letters.At(x, y).R > 0.5f; };
    const auto at = [&](float x, float y, float z) { return TVec3{x0 + x * cell, y0 - y * cell, z}; };
    const auto uv = [&](TVec3 p) { return std::pair<float, float>{(p.X - x0) / (float(w) * cell), (y0 - p.Y) / (float(h) * cell)}; };
    // The corners must go round the outline in order, since the quad is split along a-c. Each call
    // adds its own four vertices, so neighbouring quads share no normals and the edges stay hard.
    const auto quad = [&](TVec3 a, TVec3 b, TVec3 c, TVec3 d, TVec3 normal) {
        const auto corner = [&](TVec3 p) {
            const auto [u, v] = uv(p);
            // Depth shifts v by up to 90 / 400 = 0.225. On a wall lying flat in y the front and
            // back corners would otherwise have the same v, and the texture would smear across the
            // depth.
            return mesh.AddVertex(p, normal, u, v + p.Z / 400);
        };
        const int ia = corner(a), ib = corner(b), ic = corner(c), id = corner(d);
        mesh.AddTriangle(ia, ib, ic);
        mesh.AddTriangle(ia, ic, id);
    };
    for (int y = 0; y < h; ++y) {
        // The loop header does not advance x: an empty cell moves it by one, a run moves it to the
        // run's end. Filled cells 3 to 6 give end = 7 and one quad from column 3 to column 7.
        for (int x = 0; x < w;) {
            if (!filled(x, y)) {
                ++x;
                continue;
            }
            int end = x;
            while (filled(end, y)) ++end;
            mesh.UseMaterial(faceMaterial);
            quad(at(float(x), float(y), depth), at(float(end), float(y), depth), at(float(end), float(y + 1), depth),
                 at(float(x), float(y + 1), depth), {0, 0, 1});
            mesh.UseMaterial(backMaterial);
            quad(at(float(x), float(y), 0), at(float(end), float(y), 0), at(float(end), float(y + 1), 0),
                 at(float(x), float(y + 1), 0), {0, 0, -1});
            x = end;
        }
    }
    mesh.UseMaterial(sideMaterial);
    // Side walls: horizontal edges merged along rows, vertical edges merged along columns.
    for (int y = 0; y <= h; ++y) {
        for (int x = 0; x < w;) {
            const bool above = filled(x, y - 1), below = filled(x, y);
            if (above == below) {
                ++x;
                continue;
            }
            int end = x;
            while (end < w && filled(end, y - 1) == above && filled(end, y) == below) ++end;
            // The normal points away from the filled cell: with letter above the edge, the wall
            // faces down.
            const TVec3 normal{0, above ? -1.0f : 1.0f, 0};
            quad(at(float(x), float(y), 0), at(float(end), float(y), 0), at(float(end), float(y), depth),
                 at(float(x), float(y), depth), normal);
            x = end;
        }
    }
    for (int x = 0; x <= w; ++x) {
        for (int y = 0; y < h;) {
            const bool left = filled(x - 1, y), right = filled(x, y);
            if (left == right) {
                ++y;
                continue;
            }
            int end = y;
            while (end < h && filled(x - 1, end) == left && filled(x, end) == right) ++end;
            const TVec3 normal{left ? 1.0f : -1.0f, 0, 0};
            quad(at(float(x), float(y), 0), at(float(x), float(end), 0), at(float(x), float(end), depth),
                 at(float(x), float(y), depth), normal);
            y = end;
        }
    }
    // A bar under the letters.
    mesh.UseMaterial(barMaterial);
    // The lower edge of the letter grid is -y0, so the bar follows the font's height: a grid 36
    // cells high has y0 = 432 and puts the bar at y = -492.
    mesh.AddBox({0, -y0 - 60, depth / 2}, {float(w) * cell / 2, 20, depth / 3}, 0, 400);
}

void BuildWater(TMeshBuilder& mesh, TContentRandom&, const TMeshContext&) {
    BuildWaterAt(mesh, "sc1_wasser2_0.jpg", kStrandSeaLevel, 10);
}

// Lies 8 units above the surface from BuildWater, so the two sheets do not share a plane and
// flicker against each other. Its 7 repeats against the other's 10 keep the ripples from lining
// up.
void BuildWater2(TMeshBuilder& mesh, TContentRandom&, const TMeshContext&) {
    BuildWaterAt(mesh, "sc1_wasser_0.jpg", kStrandSeaLevel + 8, 7);
}

void BuildNewspaper(TMeshBuilder& mesh, TContentRandom&, const TMeshContext&) {
    const int material = TexturedMaterial(mesh, "zeitung1_0.jpg", 1.0f, 5, 0.05f);
    mesh.UseMaterial(material);
    // A page 300 x 420 units, curling a little at one corner: 15 x 15 points, 392 triangles.
    mesh.AddGrid(14, 14,
                 [](float s, float t) {
                     // The first term lifts the corner s = 1, t = 1 by 40 and leaves the edges s =
                     // 0 and t = 0 alone; the second bows the page by 15 at mid-height. The centre
                     // rises 40 * 0.25 * 0.5 + 15 = 20.
                     const float curl = 40 * s * s * t + 15 * std::sin(t * kPi);
                     return TVec3{(s - 0.5f) * 300, (0.5f - t) * 420, curl};
                 },
                 [](float s, float t) { return std::pair<float, float>{s, 1 - t}; });
}

void BuildShotBunker1(TMeshBuilder& mesh, TContentRandom&, const TMeshContext&) {
    BuildFlash(mesh, "sc2_schuss_bunker1_0.jpg", kBunker1Slit, 240);
}

void BuildShotBunker2(TMeshBuilder& mesh, TContentRandom&, const TMeshContext&) {
    BuildFlash(mesh, "sc2_schuss_bunker2_0.jpg", kBunker2Slit, 240);
}

void BuildShotGun(TMeshBuilder& mesh, TContentRandom&, const TMeshContext&) {
    BuildFlash(mesh, "sc2_schuss_mg_0.jpg", kGunMuzzle, 140);
}

void BuildJetHull(TMeshBuilder& mesh, TContentRandom&, const TMeshContext&) {
    const int skin = TexturedMaterial(mesh, "bomber_0.jpg", 1.0f, 50, 0.7f);
    const int glazing = TexturedMaterial(mesh, "bomber_1.jpg", 1.0f, 90, 1.0f);
    // The aircraft flies along +z; wings span x; the four engine hubs sit where the jet effect
    // turns its propellers.
    std::vector<TVec3> spine;
    std::vector<float> radii;
    for (int i = 0; i <= 16; ++i) {
        const float t = float(i) / 16.0f, z = -700 + 1350 * t;
        // The power 0.45 flattens the top of the sine, so the body stays near full width for
        // longer: the radius is about 45 at the tail, 85 in the middle and 20 at the nose, where
        // the 0.8 taper also applies.
        const float r = 85 * std::pow(std::sin(kPi * std::clamp(0.08f + t * 0.9f, 0.0f, 1.0f)), 0.45f) * (t > 0.9f ? 0.8f : 1);
        spine.push_back({0, -20 + 30 * (1 - t) * (1 - t) * (t < 0.3f ? 1.0f : 0.0f), z});
        radii.push_back(std::max(r, 4.0f));
    }
    mesh.UseMaterial(skin);
    mesh.AddTube(spine, radii, 16, 400, true);
    mesh.UseMaterial(glazing);
    // The radius depends on direction: 66 ahead, 49.5 behind and two fifths of that on the
    // underside, so the glazing bulges upwards and is nearly flat below.
    mesh.AddBlob({0, 35, 520}, 6, 12, [](TVec3 d) { return 55.0f * (d.Z > 0 ? 1.2f : 0.9f) * (d.Y < 0 ? 0.4f : 1.0f); }, 200);
    mesh.AddBlob({0, -10, 640}, 6, 12, [](TVec3) { return 45.0f; }, 200);
    mesh.UseMaterial(skin);
    // Wings as a grid over span and chord with a thin aerofoil section (upper and lower skins).
    for (int skinSide = 0; skinSide < 2; ++skinSide) {
        const float sign = skinSide == 0 ? 1.0f : -1.0f;
        mesh.AddGrid(24, 6,
                     [sign](float s, float t) {
                         const float x = (s - 0.5f) * 1500;
                         const float span = std::fabs(x) / 750;
                         const float chord = 230 - 110 * span;
                         const float z = 420 - 60 * span - chord * t;
                         // Thickness is 18 at the root and 18 * 0.4 = 7.2 at the tip, and falls to
                         // zero at t = 0 and t = 1, so the upper and lower skins meet along the
                         // leading and trailing edges.
                         const float thickness = sign * 18 * (1 - span * 0.6f) * std::sin(kPi * t);
                         return TVec3{x, -45 + 25 * span + thickness, z};
                     },
                     [](float s, float t) { return std::pair<float, float>{s * 4, t}; });
    }
    // Tailplane and fin.
    mesh.AddBox({0, 0, -620}, {260, 8, 70}, 0, 300);
    mesh.AddGrid(4, 4, [](float s, float t) { return TVec3{0, 40 + 190 * t, -560 - 150 * s - 60 * t}; },
                 [](float s, float t) { return std::pair<float, float>{s, t}; });
    // Engine nacelles ending at the hubs.
    const TVec3 hubs[4] = {{340.1677f, -41.1774f, 422.044f}, {-167.6277f, -63.3732f, 444.0303f},
                           {167.6277f, -63.3732f, 444.0303f}, {-340.1677f, -41.1774f, 422.044f}};
    // Two hub pairs mirror each other in x. This mesh holds no propellers, so moving a hub here
    // alone would leave the nacelle and its propeller apart.
    for (const TVec3& hub : hubs) {
        mesh.UseMaterial(skin);
        mesh.AddTube({hub + TVec3{0, -5, -260}, hub + TVec3{0, 0, -120}, hub + TVec3{0, 0, -20}}, {15, 34, 30}, 10, 200,
                     false);
        mesh.UseMaterial(glazing);
        mesh.AddBlob(hub + TVec3{0, 0, -12}, 4, 10, [](TVec3 d) { return d.Z > 0 ? 30.0f + 16 * d.Z : 30.0f; }, 100);
    }
}

void BuildJetPropeller(TMeshBuilder& mesh, TContentRandom&, const TMeshContext&) {
    const int material = TexturedMaterial(mesh, "prop__0.jpg", 1.0f, 30, 0.5f);
    mesh.UseMaterial(material);
    // Three blades in the x-y plane, turned about z by the jet effect.
    for (int blade = 0; blade < 3; ++blade) {
        const float a = 2 * kPi * float(blade) / 3.0f;
        const TVec3 out{std::cos(a), std::sin(a), 0}, side{-std::sin(a), std::cos(a), 0};
        mesh.AddGrid(8, 2,
                     [&](float s, float t) {
                         // Here width is half the blade's breadth, because (t - 0.5) * 2 spans
                         // -1..1. It is about 6 at the root, peaks at 14 a little before the
                         // middle and narrows to about 2 at the tip.
                         const float r = 10 + 80 * s, width = 14 * std::sin(kPi * (0.15f + 0.8f * s));
                         return out * r + side * (width * (t - 0.5f) * 2) + TVec3{0, 0, 6 * (t - 0.5f)};
                     },
                     [&](float s, float t) { return std::pair<float, float>{0.5f + 0.45f * s * std::cos(a) + 0.05f * t, 0.5f + 0.45f * s * std::sin(a)}; });
    }
    mesh.AddBlob({0, 0, 8}, 6, 10, [](TVec3 d) { return d.Z > 0 ? 16.0f + 14 * d.Z : 16.0f; }, 100);
}

// The table is built on the first call and lives until the program ends, so the returned reference
// stays valid. The builders share one parameter list, even where they ignore some of it, so that
// they all fit the same field. One recipe can serve several object names, as the newspaper does
// for three.
const std::vector<TMeshRecipe>& MeshRecipes() {
    static const std::vector<TMeshRecipe> recipes = {
        {"pklogo", "kMesh_pklogo", {"pklogo"}, BuildLogo},
        {"strand", "kMesh_strand", {"strand"}, BuildStrand},
        {"sc1_wasser", "kMesh_sc1_wasser", {"sc1_wasser"}, BuildWater},
        {"sc1_wasser2", "kMesh_sc1_wasser2", {"sc1_wasser2"}, BuildWater2},
        {"zeitung", "kMesh_zeitung", {"zeitung1", "zeitung2", "zeitung3"}, BuildNewspaper},
        {"sc2", "kMesh_sc2", {"sc2"}, BuildBunkerLine},
        {"schuss_bunker1", "kMesh_schuss_bunker1", {"Schuss Bunker 1"}, BuildShotBunker1},
        {"schuss_bunker2", "kMesh_schuss_bunker2", {"Schuss Bunker 2"}, BuildShotBunker2},
        {"schuss_mg", "kMesh_schuss_mg", {"Schuss mg"}, BuildShotGun},
        {"sc4", "kMesh_sc4", {"sc3", "sc4"}, BuildTownSquare},
        {"jet", "kMesh_jet", {"Jet"}, BuildJetHull},
        {"jet_propeller", "kMesh_jet_propeller", {"Jet propeller"}, BuildJetPropeller},
    };
    return recipes;
}
