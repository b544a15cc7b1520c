// The three large scenes: the beach, the bunker line and the town square.
#include <algorithm>
#include <cmath>

#include "ContentNames.h"
#include "Meshes.h"
#include "Picture.h"

namespace {

constexpr float kPi = 3.14159265358979f;

// The edges may be given in falling order, which turns the ramp round: SmoothStep(1500, 600, d) is
// 1 up to d = 600, 0.5 at 1050 and 0 from 1500 on. The height functions below depend on this.
// Equal edges would divide by zero.
float SmoothStep(float edge0, float edge1, float x) {
    const float t = std::clamp((x - edge0) / (edge1 - edge0), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

// The scene builders call this first and then give Material plain numbers, which count positions
// in the name array. Reordering or inserting a name therefore means renumbering the materials of
// that scene.
template <size_t N>
void AddTextures(TMeshBuilder& mesh, const TTextureName (&names)[N]) {
    for (const TTextureName& name : names) mesh.AddTexture(name.FileName);
}

// Returns the index that UseMaterial and the helpers here expect. The settings are positional, so
// the sky's (1, 0, 1, 0.8f) means no highlight, full opacity and strong emission.
int Material(TMeshBuilder& mesh, int texture, float shininess = 8, float specular = 0.1f, float alpha = 1.0f,
             float emission = 0) {
    TMaterialSettings material;
    material.TextureIndex = texture;
    material.Shininess = shininess;
    material.Specular = specular;
    material.Alpha = alpha;
    material.Emission = emission;
    return mesh.AddMaterial(material);
}

// A sky dome over the scene: a hemisphere seen from inside, bright on its own so the light
// direction cannot darken it.
void AddSky(TMeshBuilder& mesh, int material, TVec3 centre, float radius) {
    mesh.UseMaterial(material);
    // The mesh may already hold vertices, so the triangle indices below must start from the
    // current count and not from zero.
    const int first = int(mesh.Vertices().size());
    const int rings = 8, segments = 24;
    for (int ring = 0; ring <= rings; ++ring) {
        // The factor 1.08 carries the dome past the horizon to 97.2 degrees, so its rim lies about
        // an eighth of the radius below the centre. At radius 16000 that is some 2000 units, which
        // hides the gap behind the edge of the ground.
        const float polar = 0.5f * kPi * float(ring) / float(rings) * 1.08f;
        // The loop includes the last segment, so the starting column is stored twice, with u = 0
        // and u = 4. Sharing it would squeeze the whole texture backwards into the closing strip.
        for (int segment = 0; segment <= segments; ++segment) {
            const float azimuth = 2 * kPi * float(segment) / float(segments);
            const TVec3 direction{std::sin(polar) * std::cos(azimuth), std::cos(polar), std::sin(polar) * std::sin(azimuth)};
            // Inward normals: the inside is what the camera sees.
            mesh.AddVertex(centre + direction * radius, direction * -1.0f, 4.0f * float(segment) / float(segments),
                           float(ring) / float(rings));
        }
    }
    for (int ring = 0; ring < rings; ++ring)
        for (int segment = 0; segment < segments; ++segment) {
            // A ring holds segments + 1 = 25 vertices. For ring 1, segment 2, a is first + 27 and
            // b, the same column one ring lower, is first + 52.
            const int a = first + ring * (segments + 1) + segment, b = a + segments + 1;
            mesh.AddTriangle(a, b, b + 1);
            mesh.AddTriangle(a, b + 1, a + 1);
        }
}

// A terrain patch over x0..x1, z0..z1 at height(x, z), texture repeating every `tile` units.
void AddTerrain(TMeshBuilder& mesh, float x0, float x1, float z0, float z1, int columns, int rows, float tile,
                const std::function<float(float, float)>& height) {
    // Texture coordinates come from world positions, not from the patch, so the texture keeps its
    // scale whatever the patch size. Patches that share an edge need the same height function and
    // the same division along that edge, or cracks open between them.
    mesh.AddGrid(
        columns, rows,
        [&](float s, float t) {
            const float x = x0 + (x1 - x0) * s, z = z0 + (z1 - z0) * t;
            return TVec3{x, height(x, z), z};
        },
        [&](float s, float t) {
            return std::pair<float, float>{(x0 + (x1 - x0) * s) / tile, (z0 + (z1 - z0) * t) / tile};
        });
}

// A palm: a leaning, slightly curved trunk and a crown of drooping fronds.
void AddPalm(TMeshBuilder& mesh, TContentRandom& random, TVec3 foot, int barkMaterial, int leafMaterial) {
    // These draws come from the random source shared by the whole scene. Adding, removing or
    // reordering one changes everything that is placed afterwards.
    const float lean = random.Range(0, 2 * kPi), bend = random.Range(150, 450), height = random.Range(1300, 1800);
    std::vector<TVec3> spine;
    std::vector<float> radii;
    for (int i = 0; i <= 8; ++i) {
        const float t = float(i) / 8.0f;
        // The sideways offset grows with t squared while the height grows evenly, so the trunk
        // leaves the ground upright and leans more towards the top, ending `bend` units from the
        // foot.
        spine.push_back(foot + TVec3{std::cos(lean) * bend * t * t, height * t, std::sin(lean) * bend * t * t});
        radii.push_back(55 - 22 * t);
    }
    mesh.UseMaterial(barkMaterial);
    mesh.AddTube(spine, radii, 8, 220, true);
    const TVec3 crown = spine.back();
    mesh.UseMaterial(leafMaterial);
    const int fronds = 9;
    for (int f = 0; f < fronds; ++f) {
        // Nine fronds stand 40 degrees, about 0.7 radians, apart. Two neighbours can close up by
        // at most 0.4 radians, so they never swap places or coincide.
        const float heading = 2 * kPi * float(f) / float(fronds) + random.Range(-0.2f, 0.2f);
        const float length = random.Range(600, 850), droop = random.Range(0.5f, 0.9f);
        const TVec3 out{std::cos(heading), 0, std::sin(heading)}, side{-std::sin(heading), 0, std::cos(heading)};
        mesh.AddGrid(
            6, 2,
            [&](float s, float t) {
                // At the tip the rib has changed height by 120 - droop * length: 180 below the
                // crown for the shortest, stiffest frond and 645 for the longest, limpest one.
                const float along = s * length;
                // The sine gives a narrow stem, the full width of 150 a little before the middle
                // and a point at the tip. Without the clamp to 1 the sine would turn negative near
                // s = 1 and the two edges of the blade would cross.
                const float width = 150 * std::sin(kPi * std::min(1.0f, s * 1.1f + 0.05f)) * (t - 0.5f);
                // Fronds rise a little, then hang down; the blade folds along its rib.
                const float y = 120 * s - droop * along * s - std::fabs(t - 0.5f) * 40;
                return crown + out * along + side * width + TVec3{0, y, 0};
            },
            [](float s, float t) { return std::pair<float, float>{t, s}; });
    }
}

// A rough rock of the given size, flattened a little and sunk into the ground.
void AddRock(TMeshBuilder& mesh, TContentRandom& random, TVec3 centre, float size, int material) {
    // A seed for each rock gives each its own shape, although the noise below is sampled over the
    // same directions.
    const uint32_t seed = uint32_t(random.Next());
    mesh.UseMaterial(material);
    mesh.AddBlob(centre, 9, 16, [&](TVec3 d) {
        // The noise is looked up by direction and not by angle, so the surface closes without a
        // seam. Mixing Y into both coordinates makes it vary with height as well.
        const float n = TerrainNoise(d.X * 3 + d.Y * 1.3f, d.Z * 3 - d.Y * 2.1f, 1.0f, seed);
        // With n between -1 and 1 the radius runs from 0.45 to 1.15 times the size. The upper half
        // is then lowered to three quarters, so a rock of size 400 rises at most 345 above its
        // centre.
        return size * (0.8f + 0.35f * n) * (d.Y > 0 ? 0.75f : 1.0f);
    }, 600);
}

// A gabled roof over a rectangle: two sloping faces and two gable ends.
void AddGableRoof(TMeshBuilder& mesh, TVec3 centre, float halfX, float halfZ, float rise, int roofMaterial,
                  int gableMaterial, float tile) {
    // The centre is the middle of the roof's base, not of its volume, so callers pass the height
    // of the wall top. The ridge runs along x, and the gables face -x and +x.
    const float y = centre.Y;
    const TVec3 a{centre.X - halfX, y, centre.Z - halfZ}, b{centre.X + halfX, y, centre.Z - halfZ};
    const TVec3 c{centre.X + halfX, y, centre.Z + halfZ}, d{centre.X - halfX, y, centre.Z + halfZ};
    const TVec3 ridge0{centre.X - halfX, y + rise, centre.Z}, ridge1{centre.X + halfX, y + rise, centre.Z};
    mesh.UseMaterial(roofMaterial);
    mesh.AddQuad(a, ridge0, ridge1, b, tile);
    // This is the first slope turned by half a turn about the vertical axis, so both corner lists
    // run the same way round when seen from outside.
    mesh.AddQuad(c, ridge1, ridge0, d, tile);
    mesh.UseMaterial(gableMaterial);
    const TVec3 gableNormals[2] = {{-1, 0, 0}, {1, 0, 0}};
    const TVec3 gables[2][3] = {{a, d, ridge0}, {b, ridge1, c}};
    for (int g = 0; g < 2; ++g) {
        int corners[3];
        // The gables get vertices of their own with flat normals, which keeps the edge to the
        // slopes hard. Their texture is laid out by world z and y.
        for (int k = 0; k < 3; ++k)
            corners[k] = mesh.AddVertex(gables[g][k], gableNormals[g], gables[g][k].Z / tile, gables[g][k].Y / tile);
        mesh.AddTriangle(corners[0], corners[1], corners[2]);
    }
}

}  // namespace

// Sums three layers of noise, each with half the feature size of the one before. The weights add
// up to 1, so noise from 0 to 1 ends as -1 to 1. It uses seed, seed + 1 and seed + 2, so a caller
// wanting an unrelated pattern must step further, as the height functions do with seed + 3 and
// seed + 7.
float TerrainNoise(float x, float z, float scale, uint32_t seed) {
    // TileNoise with a period far beyond the scene never repeats where it is seen.
    const float n = 0.6f * TileNoise(x / scale, z / scale, 1 << 20, seed) +
                    0.3f * TileNoise(x * 2 / scale, z * 2 / scale, 1 << 20, seed + 1) +
                    0.1f * TileNoise(x * 4 / scale, z * 4 / scale, 1 << 20, seed + 2);
    return n * 2 - 1;
}

void BuildStrand(TMeshBuilder& mesh, TContentRandom& random, const TMeshContext&) {
    AddTextures(mesh, kStrandTextures);
    const int sand = Material(mesh, 0), wetSand = Material(mesh, 1, 30, 0.3f), dunes = Material(mesh, 2);
    const int rock = Material(mesh, 3, 12, 0.2f), darkRock = Material(mesh, 4, 12, 0.2f);
    const int bark = Material(mesh, 5), leaf = Material(mesh, 6, 5, 0.05f);
    const int planks = Material(mesh, 7), posts = Material(mesh, 8), sky = Material(mesh, 9, 1, 0, 1, 0.8f);
    const int boards = Material(mesh, 10), thatch = Material(mesh, 11), towel = Material(mesh, 12);
    const int umbrella = Material(mesh, 13), pebbles = Material(mesh, 14);
    // Drawn once and captured by value, so `height` gives the same answer for a point each time.
    // The props rely on this when they ask for the ground under them.
    const uint32_t seed = uint32_t(random.Next());

    // The beach runs along x; the sea lies towards +z, the dunes rise towards -z to a crest.
    const auto height = [seed](float x, float z) {
        const float shore = -780 + 25 * TerrainNoise(x, z, 900, seed + 7);
        // The step is 0 up to z = 1400, which keeps the slope from lifting the land behind the
        // waterline. At z = 1900 the bed is 55 lower than the shore, at 2400 it is 220 lower, and
        // from there it falls evenly.
        const float sea = -(z - 1400) * 0.22f * SmoothStep(1400, 2400, z);
        // The falling edges make the dunes start at z = -400 and reach full height at -2600, 390
        // to 910 above the shore. Beyond that they stay high and do not drop again.
        const float dune = SmoothStep(-400, -2600, z) * (650 + 260 * TerrainNoise(x, z, 1600, seed));
        return shore + sea + dune;
    };
    mesh.UseMaterial(wetSand);
    // The three strips meet at z = 1200 and z = -900 and all use 100 columns, so their border
    // vertices coincide. The middle strip has the shortest rows, about 131 units against 309 here.
    AddTerrain(mesh, -9000, 9000, 1200, 8000, 100, 22, 1600, height);
    mesh.UseMaterial(sand);
    AddTerrain(mesh, -9000, 9000, -900, 1200, 100, 16, 1400, height);
    mesh.UseMaterial(dunes);
    AddTerrain(mesh, -9000, 9000, -9000, -900, 100, 44, 1400, height);
    // The farthest terrain corner is about 12700 units from the middle, well inside the radius of
    // 16000. Enlarging the terrain means checking the dome as well.
    AddSky(mesh, sky, {0, -1200, 0}, 16000);

    // Rocks at both ends of the bay and a few pebble patches along the waterline.
    for (int i = 0; i < 12; ++i) {
        // Even numbers go to the -x end and odd ones to the +x end, leaving the middle 7000 units
        // of the bay free.
        const float x = (i % 2 ? 1 : -1) * random.Range(3500, 7000), z = random.Range(-2500, 2500);
        AddRock(mesh, random, {x, height(x, z) + 60, z}, random.Range(250, 700), i % 3 ? rock : darkRock);
    }
    for (int i = 0; i < 6; ++i) {
        const float x = random.Range(-6000, 6000), z = random.Range(1300, 1700);
        // The centre lies 20 below the sand, so only the low caps of the stones show.
        AddRock(mesh, random, {x, height(x, z) - 20, z}, random.Range(60, 140), pebbles);
    }

    // Palms along the back of the beach, clear of where the characters stand.
    for (int i = 0; i < 9; ++i) {
        const float x = -6500 + 1600 * float(i) + random.Range(-300, 300), z = random.Range(-1100, -500);
        // The fourth palm lands between x = -2000 and -1400 and is dropped whatever the draw,
        // while its neighbours stay over 1000 units away. The test follows both draws, so they are
        // used up for the skipped palm too.
        if (std::fabs(x + 1800) < 500) continue;
        AddPalm(mesh, random, {x, height(x, z) - 30, z}, bark, leaf);
    }

    // The jetty: a plank deck on posts, from the dry sand out over the water.
    const float jettyX = 1200, deckY = -700;
    // Nine sections start at z = 700 to 4700. AddBox takes half sizes, so a box centred at z + 250
    // with half depth 250 joins the next one without a gap and the deck ends at 5200.
    for (float z = 700; z < 5200; z += 500) {
        mesh.UseMaterial(planks);
        mesh.AddBox({jettyX, deckY, z + 250}, {220, 15, 250}, 0, 400);
        mesh.UseMaterial(posts);
        for (int side = -1; side <= 1; side += 2) {
            const TVec3 top{jettyX + 200.0f * float(side), deckY + 80, z};
            // The posts go down to y = -2020. The sea bed under the last pair lies near -1506, so
            // they still reach into it; a longer jetty needs longer posts.
            mesh.AddTube({top + TVec3{0, -1400, 0}, top}, {28, 25}, 6, 300, true);
        }
    }

    // A beach hut, a few towels and two umbrellas.
    const TVec3 hut{-4200, height(-4200, -300), -300};
    mesh.UseMaterial(boards);
    mesh.AddBox(hut + TVec3{0, 260, 0}, {500, 260, 380}, 0.15f, 400);
    // The walls are turned by 0.15 radians but the roof is not. Their turned corners reach about
    // 551 by 450 from the middle, which the roof's 620 by 480 still covers.
    AddGableRoof(mesh, hut + TVec3{0, 520, 0}, 620, 480, 300, thatch, boards, 400);
    for (int i = 0; i < 4; ++i) {
        const float x = -2900 + 500 * float(i), z = 200 + random.Range(-150, 150);
        mesh.UseMaterial(towel);
        // With a half height of 3 and the centre 4 above the sand, the underside is 1 unit clear,
        // which keeps the two surfaces from flickering through each other.
        mesh.AddBox({x, height(x, z) + 4, z}, {90, 3, 170}, random.Range(-0.4f, 0.4f), 340);
    }
    for (int i = 0; i < 2; ++i) {
        const float x = -2600 + 1200 * float(i), z = 350;
        const TVec3 foot{x, height(x, z) - 40, z};
        mesh.UseMaterial(posts);
        mesh.AddTube({foot, foot + TVec3{0, 520, 0}}, {8, 8}, 5, 200, true);
        mesh.UseMaterial(umbrella);
        // A tube whose radius shrinks from 330 to 5 over a height of 100 forms the canopy. Its tip
        // meets the top of the pole.
        mesh.AddTube({foot + TVec3{0, 420, 0}, foot + TVec3{0, 470, 0}, foot + TVec3{0, 520, 0}}, {330, 170, 5}, 12,
                     150, false);
    }
}

void BuildBunkerLine(TMeshBuilder& mesh, TContentRandom& random, const TMeshContext&) {
    AddTextures(mesh, kBunkerTextures);
    const int grass = Material(mesh, 0), dirt = Material(mesh, 1), concrete = Material(mesh, 2, 10, 0.15f);
    const int sandbags = Material(mesh, 3), logs = Material(mesh, 4), metal = Material(mesh, 5, 40, 0.5f);
    const int net = Material(mesh, 6), sky = Material(mesh, 7, 1, 0, 1, 0.8f), bark = Material(mesh, 8);
    const int conifer = Material(mesh, 9), gravel = Material(mesh, 10), darkConcrete = Material(mesh, 11);
    const int field = Material(mesh, 12);
    const uint32_t seed = uint32_t(random.Next());

    // Open country: gentle hills, flattened where the line runs (z near -2500) and where the
    // characters stand near the origin; a trench runs in front of the bunkers.
    const auto height = [seed](float x, float z) {
        const float hills = 420 * TerrainNoise(x, z, 5000, seed) + 60 * TerrainNoise(x, z, 700, seed + 3);
        // The product means "near the line and within its length", the maximum means "there or
        // near the origin". The ground is fully level for z from -3000 to 0 with x within 4000,
        // and fades into hills by z = -5000 and 2000.
        const float flatten = std::max(SmoothStep(3500, 1500, std::fabs(z + 1500)) * SmoothStep(6000, 4000, std::fabs(x)),
                                       SmoothStep(1500, 600, std::hypot(x, z)));
        // A bell curve across z: 260 deep at z = -1900 and about 96 deep 170 units to either side.
        // The ends run out between x = 3800 and 4200.
        const float trench = 260 * std::exp(-std::pow((z + 1900) / 170, 2.0f)) * SmoothStep(4200, 3800, std::fabs(x));
        return -500 + hills * (1 - flatten) - trench + SmoothStep(2500, 9000, -z) * 900;
    };
    mesh.UseMaterial(grass);
    AddTerrain(mesh, -10000, 10000, -1400, 10000, 96, 56, 1500, height);
    mesh.UseMaterial(dirt);
    // This strip holds the trench, so its rows are only 75 units deep against roughly 205 in the
    // strips beside it. Coarser rows would cut off the narrow trench profile.
    AddTerrain(mesh, -10000, 10000, -2600, -1400, 96, 16, 900, height);
    mesh.UseMaterial(field);
    AddTerrain(mesh, -10000, 10000, -10000, -2600, 96, 36, 1500, height);
    AddSky(mesh, sky, {0, -800, 0}, 18000);

    // A gravel track crossing the country behind the characters.
    mesh.UseMaterial(gravel);
    mesh.AddGrid(60, 2,
                 [&](float s, float t) {
                     const float x = -10000 + 20000 * s, z = 900 + 300 * std::sin(x / 2500) + (t - 0.5f) * 360;
                     // The track lies 6 above the height function so that it does not fight with
                     // the grass for the same depth.
                     return TVec3{x, height(x, z) + 6, z};
                 },
                 [](float s, float t) { return std::pair<float, float>{s * 50, t}; });

    // Two concrete bunkers with a firing slit each, and the machine-gun nest between them.
    for (const TVec3& slit : {kBunker1Slit, kBunker2Slit}) {
        // The base is the ground level under the bunker's middle, set back 620 so that the front
        // face passes through the slit position.
        const TVec3 base{slit.X, -500, slit.Z - 620};
        mesh.UseMaterial(concrete);
        // The blocks leave an opening from 340 to 400 above the base and 800 wide. A slit's Y must
        // therefore lie between -160 and -100 for the barrel below to come out of it.
        mesh.AddBox(base + TVec3{0, 170, 0}, {900, 170, 620}, 0, 600);      // below the slit
        mesh.AddBox(base + TVec3{0, 520, 0}, {900, 120, 620}, 0, 600);      // above the slit
        mesh.AddBox(base + TVec3{-650, 370, 0}, {250, 30, 620}, 0, 600);    // beside the slit
        mesh.AddBox(base + TVec3{650, 370, 0}, {250, 30, 620}, 0, 600);
        mesh.AddBox(base + TVec3{0, 680, -60}, {1000, 40, 720}, 0, 600);    // roof slab
        mesh.UseMaterial(darkConcrete);
        // This block fills the height of the opening and starts 620 behind the front face, so the
        // slit looks like a deep dark room and one cannot see through the bunker.
        mesh.AddBox(base + TVec3{0, 370, -300}, {400, 30, 300}, 0, 400);    // the dark inside
        mesh.UseMaterial(metal);
        mesh.AddTube({slit + TVec3{0, 0, -200}, slit}, {22, 18}, 8, 200, true);
        // An earth bank against the sides and back.
        mesh.UseMaterial(dirt);
        // The bank is 1100 wide at ground level and narrows to 600 at the top. Centred 500 towards
        // the back, it reaches 600 forward and stops just short of the front face at 620.
        mesh.AddBlob(base + TVec3{0, 0, -500}, 8, 16, [](TVec3 d) { return d.Y < 0 ? 600.0f : 600.0f + 500 * (1 - d.Y); },
                     700);
    }
    const TVec3 nest{kGunMuzzle.X, -500, kGunMuzzle.Z - 320};
    for (int ring = 0; ring < 2; ++ring)
        for (int i = 0; i < 14; ++i) {
            // The bags cover 18 to 162 degrees, an arc towards +z that leaves the back of the nest
            // open. Fourteen bags make 13 steps, hence the divisor.
            const float a = kPi * (0.1f + 0.8f * float(i) / 13.0f);
            mesh.UseMaterial(sandbags);
            // Bags are 90 high, so the second ring rests exactly on the first. The turn sets each
            // bag along the arc, and the upper ring is twisted by a further 0.3 radians so the
            // layers do not line up.
            mesh.AddBox(nest + TVec3{std::cos(a) * 380, 45 + 90.0f * float(ring), std::sin(a) * 380}, {90, 45, 55},
                        -a + kPi / 2 + 0.3f * float(ring), 200);
        }
    mesh.UseMaterial(metal);
    mesh.AddTube({nest + TVec3{0, 170, 0}, kGunMuzzle}, {16, 12}, 8, 200, true);
    mesh.AddBox(nest + TVec3{0, 170, -80}, {35, 40, 110}, 0, 200);
    mesh.AddTube({nest + TVec3{-60, 0, 40}, nest + TVec3{0, 160, 0}}, {8, 8}, 5, 200, false);
    mesh.AddTube({nest + TVec3{60, 0, 40}, nest + TVec3{0, 160, 0}}, {8, 8}, 5, 200, false);
    mesh.UseMaterial(net);
    mesh.AddGrid(8, 8,
                 [&](float s, float t) {
                     const float x = (s - 0.5f) * 1100, z = (t - 0.5f) * 900;
                     // The net hangs 420 above the ground in the middle and drops by 202 at the
                     // corners; the sines add ripples of up to 30.
                     return nest + TVec3{x, 420 - 0.0004f * (x * x + z * z) + 30 * std::sin(s * 17) * std::sin(t * 13), z - 150};
                 },
                 [](float s, float t) { return std::pair<float, float>{s * 3, t * 3}; });

    // Sandbags along the trench rim and barbed wire on log posts in front of it.
    for (float x = -3800; x <= 3800; x += 190) {
        const float z = -1700 + 20 * std::sin(x / 300);
        mesh.UseMaterial(sandbags);
        // A bag is 180 long and the step is 190, so a row of 41 bags closes with gaps of about 10.
        mesh.AddBox({x, height(x, z) + 40, z}, {90, 40, 55}, random.Range(-0.12f, 0.12f), 200);
    }
    for (float x = -3800; x <= 3800; x += 420) {
        const float z = -1200;
        const TVec3 foot{x, height(x, z) - 30, z};
        mesh.UseMaterial(logs);
        mesh.AddTube({foot, foot + TVec3{0, 300, 0}}, {16, 14}, 6, 200, true);
        mesh.UseMaterial(metal);
        for (int wire = 0; wire < 3; ++wire) {
            const float y = 90 + 90.0f * float(wire);
            const float nextX = std::min(x + 420, 3800.0f);
            if (nextX <= x) break;
            // The middle point follows the ground halfway along and hangs 25 lower. The far end
            // uses the same ground height minus 30 as the next post's foot, so consecutive spans
            // meet at the post.
            mesh.AddTube({foot + TVec3{0, y, 0}, TVec3{(x + nextX) / 2, height((x + nextX) / 2, z) - 30 + y - 25, z},
                          TVec3{nextX, height(nextX, z) - 30 + y, z}},
                         {4, 4, 4}, 3, 200, false);
        }
    }

    // Woods on the hills around.
    for (int i = 0; i < 70; ++i) {
        // The inner distance keeps trees away from the characters and the outer one stays within
        // the terrain, which ends at 10000.
        const float angle = random.Range(0, 2 * kPi), distance = random.Range(4500, 9000);
        const float x = std::cos(angle) * distance, z = std::sin(angle) * distance;
        const float tall = random.Range(900, 1600);
        const TVec3 foot{x, height(x, z) - 20, z};
        mesh.UseMaterial(bark);
        mesh.AddTube({foot, foot + TVec3{0, tall * 0.35f, 0}}, {40, 32}, 5, 300, false);
        mesh.UseMaterial(conifer);
        // The cone starts at a quarter of the height while the trunk goes up to 0.35, so the
        // overlap hides the open trunk end. A tree of 1000 has its trunk up to 350 and its widest
        // branches, radius 300, at 250.
        mesh.AddTube({foot + TVec3{0, tall * 0.25f, 0}, foot + TVec3{0, tall * 0.55f, 0}, foot + TVec3{0, tall * 0.8f, 0},
                      foot + TVec3{0, tall, 0}},
                     {tall * 0.3f, tall * 0.22f, tall * 0.12f, 2}, 8, 500, true);
    }
    // Log piles by the bunkers.
    for (int i = 0; i < 6; ++i) {
        // Six logs lie in two layers of three. The upper layer is 75 higher and is shifted by 55,
        // half the spacing, so its logs rest over the gaps.
        const float x = -1000 + 110.0f * float(i % 3), y = -470 + 75.0f * float(i / 3);
        mesh.UseMaterial(logs);
        mesh.AddTube({{x + 55.0f * float(i / 3), y, -2700}, {x + 55.0f * float(i / 3), y, -2100}}, {38, 38}, 7, 300, true);
    }
}

void BuildTownSquare(TMeshBuilder& mesh, TContentRandom& random, const TMeshContext&) {
    AddTextures(mesh, kTownTextures);
    const int cobbles = Material(mesh, 0), yellow = Material(mesh, 1), white = Material(mesh, 2), brick = Material(mesh, 3);
    const int tiles = Material(mesh, 4), slate = Material(mesh, 5), door = Material(mesh, 6), metal = Material(mesh, 7, 60, 0.6f);
    // The foliage's cut-out mask needs blending; 0.999 turns it on while looking opaque.
    const int foliage = Material(mesh, 8, 5, 0.05f, 0.999f);
    const int sky = Material(mesh, 9, 1, 0, 1, 0.8f), slabs = Material(mesh, 10), bark = Material(mesh, 11);
    const int trim = Material(mesh, 12), awning = Material(mesh, 13), grass = Material(mesh, 14), wood = Material(mesh, 15);
    const int glass = Material(mesh, 16, 80, 0.8f, 0.5f), fountainWater = Material(mesh, 17, 60, 0.6f, 0.5f);
    const int storeyWalls[3] = {yellow, white, brick};
    const uint32_t seed = uint32_t(random.Next());

    const float ground = 400, storey = 440, bay = 400;
    const auto height = [seed, ground](float x, float z) { return ground + 6 * TerrainNoise(x, z, 300, seed); };
    mesh.UseMaterial(cobbles);
    AddTerrain(mesh, -3600, 6600, -1300, 5100, 120, 80, 500, height);
    mesh.UseMaterial(slabs);
    // Four flat plates frame the square: two over the full width in front and behind, two filling
    // the sides between them, so none overlap.
    AddTerrain(mesh, -9000, 12000, -9000, -1300, 60, 20, 600, [&](float, float) { return ground - 2; });
    AddTerrain(mesh, -9000, 12000, 5100, 12000, 60, 20, 600, [&](float, float) { return ground - 2; });
    mesh.UseMaterial(grass);
    AddTerrain(mesh, -9000, -3600, -1300, 5100, 20, 20, 800, [&](float, float) { return ground - 2; });
    AddTerrain(mesh, 6600, 12000, -1300, 5100, 20, 20, 800, [&](float, float) { return ground - 2; });
    AddSky(mesh, sky, {1500, 0, 2000}, 16000);

    // A house: walls tiled one window bay per texture repeat, a gabled roof and a front door.
    const auto house = [&](float x0, float x1, float z0, float z1, int storeys, bool facadeTowardsMinusZ, int walls) {
        const float top = ground + storey * float(storeys);
        const TVec3 corners[4] = {{x0, ground, z0}, {x1, ground, z0}, {x1, ground, z1}, {x0, ground, z1}};
        mesh.UseMaterial(walls);
        for (int side = 0; side < 4; ++side) {
            const TVec3 a = corners[side], b = corners[(side + 1) % 4];
            const TVec3 up{0, top - ground, 0};
            // Wall texture coordinates: u in bays along the wall, v in storeys.
            const float length = Length(b - a);
            // The corners run round the house so that this product points outwards: the first wall
            // runs along +x and gets a normal towards -z. Reversing the corner order would light
            // the walls from the inside.
            const TVec3 normal = Normalised(Cross(up, b - a));
            // Each wall has its own four vertices for hard edges. A wall of 1600 at a bay of 400
            // gets u from 0 to 4, four windows, and v counts one repeat per storey.
            const int i0 = mesh.AddVertex(a, normal, 0, 0), i1 = mesh.AddVertex(b, normal, length / bay, 0);
            const int i2 = mesh.AddVertex(b + up, normal, length / bay, float(storeys));
            const int i3 = mesh.AddVertex(a + up, normal, 0, float(storeys));
            mesh.AddTriangle(i0, i1, i2);
            mesh.AddTriangle(i0, i2, i3);
        }
        mesh.UseMaterial(trim);
        mesh.AddBox({(x0 + x1) / 2, top + 20, (z0 + z1) / 2}, {(x1 - x0) / 2 + 40, 20, (z1 - z0) / 2 + 40}, 0, 300);
        AddGableRoof(mesh, {(x0 + x1) / 2, top + 40, (z0 + z1) / 2}, (x1 - x0) / 2 + 60, (z1 - z0) / 2 + 60,
                     random.Range(350, 600), random.Below(2) ? tiles : slate, walls, 500);
        const float doorX = (x0 + x1) / 2 + random.Range(-200, 200);
        // The door's centre is 3 outside the wall and its half depth is 6, so it stands out by 9
        // and its back is buried.
        const float frontZ = facadeTowardsMinusZ ? z0 - 3 : z1 + 3;
        mesh.UseMaterial(door);
        mesh.AddBox({doorX, ground + 150, frontZ}, {90, 150, 6}, 0, 300);
        // A chimney.
        mesh.UseMaterial(brick);
        // The chimney starts 220 above the wall top. Even the lowest roof is higher than that
        // here, so its lower end stays hidden inside.
        mesh.AddBox({x0 + (x1 - x0) * 0.7f, top + 380, (z0 + z1) / 2 + 120}, {50, 160, 50}, 0, 200);
    };
    // North row (the flag hangs from the balcony of the second house), south row, west and east rows.
    float x = -3400;
    for (int i = 0; x < 6400; ++i) {
        const float width = 1200 + 400.0f * float(random.Below(3));
        // The last house is cut at x = 6400 so the row keeps within the square. The house with i =
        // 1 has a fixed three storeys and makes no storey draw.
        house(x, std::min(x + width, 6400.0f), 5250, 6300, i == 1 ? 3 : 2 + random.Below(3), true, storeyWalls[i % 3]);
        x += width + 40;
    }
    x = -3400;
    for (int i = 0; x < 6400; ++i) {
        const float width = 1200 + 400.0f * float(random.Below(3));
        house(x, std::min(x + width, 6400.0f), -2400, -1350, 2 + random.Below(3), false, storeyWalls[(i + 1) % 3]);
        x += width + 40;
    }
    // Four houses stand on each side, 1600 long with the same gap of 40 as in the other rows.
    for (float z = -1200; z < 5100; z += 1640) {
        house(-4500, -3650, z, z + 1600, 2 + random.Below(2), false, storeyWalls[random.Below(3)]);
        house(6650, 7500, z, z + 1600, 2 + random.Below(2), false, storeyWalls[random.Below(3)]);
    }

    // The balcony the flag is hung from, with its railing.
    mesh.UseMaterial(trim);
    // The deck's top is at 840, which is ground 400 plus one storey of 440, and its back touches
    // the facade at z = 5250. These are plain numbers, so changing ground, storey or the row's
    // position means changing them too.
    mesh.AddBox({2150, 825, 5125}, {520, 15, 125}, 0, 300);
    mesh.UseMaterial(metal);
    for (float rx = 1650; rx <= 2650; rx += 100)
        mesh.AddTube({{rx, 840, 5010}, {rx, 940, 5010}}, {6, 6}, 4, 200, false);
    mesh.AddTube({{1640, 940, 5010}, {2660, 940, 5010}}, {10, 10}, 6, 200, true);
    mesh.UseMaterial(door);
    mesh.AddBox({2150, 840 + 170, 5247}, {120, 170, 6}, 0, 300);

    // Shop windows and awnings on the ground floor of the north row.
    for (float sx = -2800; sx < 6000; sx += 1400) {
        if (std::fabs(sx - 2150) < 600) continue;
        mesh.UseMaterial(glass);
        // The glass is 5 in front of the facade at z = 5250, so the wall behind it does not show
        // through in patches.
        mesh.AddQuad({sx - 250, ground + 60, 5245}, {sx + 250, ground + 60, 5245}, {sx + 250, ground + 320, 5245},
                     {sx - 250, ground + 320, 5245}, 500);
        mesh.UseMaterial(awning);
        // The awning falls from 760 at the wall to 700 at its front edge and so passes under the
        // balcony, whose underside is at 810.
        mesh.AddQuad({sx - 300, ground + 360, 5248}, {sx + 300, ground + 360, 5248}, {sx + 300, ground + 300, 5000},
                     {sx - 300, ground + 300, 5000}, 600);
    }

    // The flagpole in the middle of the square, on a stone base.
    const TVec3 pole{1500, ground, 2300};
    mesh.UseMaterial(trim);
    mesh.AddBox(pole + TVec3{0, 60, 0}, {160, 60, 160}, 0, 300);
    mesh.UseMaterial(metal);
    mesh.AddTube({pole + TVec3{0, 120, 0}, pole + TVec3{0, 2800, 0}}, {22, 14}, 10, 400, true);
    // The ball's radius of 30 matches its centre 30 above the pole's end, so it sits right on the
    // tip.
    mesh.AddBlob(pole + TVec3{0, 2830, 0}, 6, 10, [](TVec3) { return 30.0f; }, 100);

    // A fountain: a stone ring with water in it.
    const TVec3 fountain{4200, ground, 1200};
    mesh.UseMaterial(trim);
    mesh.AddTube({fountain, fountain + TVec3{0, 110, 0}}, {620, 620}, 24, 400, false);
    mesh.AddTube({fountain + TVec3{0, 110, 0}, fountain}, {560, 560}, 24, 400, false);
    mesh.AddTube({fountain, fountain + TVec3{0, 380, 0}, fountain + TVec3{0, 420, 0}}, {70, 50, 160}, 12, 300, true);
    mesh.UseMaterial(fountainWater);
    // The square grid is bent into a disc: s is the angle and t the distance from the middle, so
    // the row at t = 0 shrinks to a point. Texture coordinates are taken flat across the disc,
    // which avoids pinching there. The water stands at 80, below the rim at 110.
    mesh.AddGrid(12, 12,
                 [&](float s, float t) {
                     const float a = 2 * kPi * s, r = 560 * t;
                     return fountain + TVec3{std::cos(a) * r, 80, std::sin(a) * r};
                 },
                 [](float s, float t) { return std::pair<float, float>{std::cos(2 * kPi * s) * t * 2, std::sin(2 * kPi * s) * t * 2}; });

    // Trees round the square: trunks with crossed cut-out foliage.
    for (int i = 0; i < 8; ++i) {
        const float tx = i < 4 ? -2600 + 900.0f * float(i) : 3800 + 800.0f * float(i - 4);
        const float tz = i < 4 ? -500 : 4300;
        const TVec3 foot{tx, ground, tz};
        mesh.UseMaterial(bark);
        mesh.AddTube({foot, foot + TVec3{20, 500, 0}, foot + TVec3{-10, 900, 10}}, {45, 35, 22}, 7, 300, true);
        mesh.UseMaterial(foliage);
        for (int k = 0; k < 3; ++k) {
            // The three planes are 60 degrees apart with a small random turn, so the foliage has
            // some width from any side.
            const float a = kPi * float(k) / 3.0f + random.Range(0, 0.3f);
            const TVec3 along{std::cos(a) * 420, 0, std::sin(a) * 420};
            const TVec3 centre = foot + TVec3{0, 1050, 0};
            // The planes span 630 to 1470 above the ground and so enclose the trunk's top at 900.
            // The tile of 840 equals their width, which shows the cut-out picture once and not
            // repeated.
            mesh.AddQuad(centre - along + TVec3{0, -420, 0}, centre + along + TVec3{0, -420, 0},
                         centre + along + TVec3{0, 420, 0}, centre - along + TVec3{0, 420, 0}, 840);
        }
    }
    // Benches.
    for (int i = 0; i < 4; ++i) {
        const TVec3 at{-2200 + 1000.0f * float(i), ground, 0};
        mesh.UseMaterial(wood);
        mesh.AddBox(at + TVec3{0, 90, 0}, {180, 8, 45}, 0, 200);
        // The backrest is on the -z side, so the benches face into the square.
        mesh.AddBox(at + TVec3{0, 160, -40}, {180, 35, 6}, 0, 200);
        mesh.UseMaterial(metal);
        mesh.AddBox(at + TVec3{-150, 45, 0}, {8, 45, 40}, 0, 200);
        mesh.AddBox(at + TVec3{150, 45, 0}, {8, 45, 40}, 0, 200);
    }
}
