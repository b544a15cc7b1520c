// One frame of a scene through the mesh effects (camera, a 35,000-triangle lit scene from its
// display list, one water surface, one motion-blur mesh with a trail of four copies) against a bare
// program that issues the same GL calls straight to libGL, both on one 640 x 376 offscreen context
// in one run. The engine's overhead is the ratio of the two frame times.
//
//   meshes_bench [--benchmark_min_time=2]
#include <GL/gl.h>
#include <GL/glu.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>

#include "effects/CameraEffect.h"
#include "effects/meshes/MeshFixtures.h"
#include "effects/MotionBlurEffect.h"
#include "effects/SceneryEffect.h"
#include "effects/WaterEffect.h"
#include "gl/MeshPictureSupport.h"

namespace {

// Draws one prepared scene in two ways and lets the benchmark library time each. Bench() builds
// the scene once, with its context, meshes and effects, and both timed functions share it.
// EngineFrame hands the time to the four effects in turn, while BareFrame walks the same mesh data
// itself with its own textures and display list from Bare(). Bench() has to come before Bare(),
// which needs a live context. GL state also carries over between the two sides, so BareStart sets
// it again before the bare frames.
constexpr int kWidth = 640;
constexpr int kHeight = 376;
constexpr int kSceneTextureCount = 15;
constexpr int kTrailCopies = 4;

// A rolling grid of 125 x 140 quads (35,000 triangles) in fifteen material groups, one texture each.
void BuildSceneMesh(TTestMesh& mesh, std::vector<std::string>& files) {
    constexpr int kColumns = 125;
    constexpr int kRows = 140;
    constexpr float kCell = 40.0f;  // mesh units
    for (int row = 0; row < kRows; ++row)
        for (int column = 0; column < kColumns; ++column) {
            // Integer division gives 125 / 2 = 62, so x runs from -2480 to 2520, and z runs from 0
            // back to -5600.
            const float x0 = (column - kColumns / 2) * kCell;
            const float z0 = -row * kCell;
            // The height depends on the corner's position alone, so neighbouring cells agree on
            // their shared corners and the surface has no cracks. It stays between -950 and -650.
            const auto height = [](float x, float z) { return 150.0f * std::sin(x * 0.002f) * std::cos(z * 0.003f) - 800.0f; };
            const float x1 = x0 + kCell;
            const float z1 = z0 - kCell;
            // Both triangles run along the diagonal from (x0, z0) to (x1, z1) and turn the same
            // way round.
            mesh.AddTriangle({x0, height(x0, z0), z0}, {x1, height(x1, z0), z0}, {x1, height(x1, z1), z1});
            mesh.AddTriangle({x0, height(x0, z0), z0}, {x1, height(x1, z1), z1}, {x0, height(x0, z1), z1});
        }
    const int32_t faceCount = int32_t(mesh.Faces.size());
    int32_t given = 0;
    for (int g = 0; g < kSceneTextureCount; ++g) {
        // For g from 0 to 14 red climbs from 40 to 222 and blue falls from 200 to 74, so neither
        // leaves the byte range. Bare() repeats these formulas and has to change with them.
        files.push_back(WriteSolidBmp("bench-scene-" + std::to_string(g) + ".bmp", uint8_t(40 + 13 * g), 120, uint8_t(200 - 9 * g)));
        mesh.Materials.push_back(TTestMesh::Material(1.0f, g));
        // The last group takes what the division leaves over: 35,000 / 15 gives 2,333 faces for
        // each of the first fourteen groups and 2,338 for the last, so the groups cover every face
        // exactly once.
        const int32_t count = g + 1 < kSceneTextureCount ? faceCount / kSceneTextureCount : faceCount - given;
        mesh.Groups.push_back({g, count});
        given += count;
    }
    for (const std::string& file : files) mesh.Textures.push_back({file.c_str(), 0});
}

struct TBenchScene {
    // Declared first, so it is constructed before the meshes and effects and destroyed after them.
    TOffscreenScene Scene{kWidth, kHeight};
    std::vector<std::string> Files;
    TTestMesh SceneMesh, WaterMesh, BlurMesh;
    std::unique_ptr<TCameraEffect> Camera = std::make_unique<TCameraEffect>();
    std::unique_ptr<TSceneryEffect> Lit = std::make_unique<TSceneryEffect>();
    std::unique_ptr<TWaterEffect> Water = std::make_unique<TWaterEffect>();
    std::unique_ptr<TMotionBlurEffect> Blur = std::make_unique<TMotionBlurEffect>();

    TBenchScene() {
        // The meshes are given c_str() pointers into these strings. Room for all 17 names is taken
        // up front because a push_back that reallocated could move the characters of short names
        // and leave those pointers dangling.
        Files.reserve(kSceneTextureCount + 2);
        BuildSceneMesh(SceneMesh, Files);
        // 16 x 16 quads of water (512 triangles), translucent.
        for (int i = 0; i < 16; ++i)
            for (int j = 0; j < 16; ++j) WaterMesh.AddQuad(-1600 + i * 200.0f, -1600 + j * 200.0f, -1400 + i * 200.0f, -1400 + j * 200.0f, 0);
        Files.push_back(WriteSolidBmp("bench-water.bmp", 20, 60, 200));
        WaterMesh.Materials = {TTestMesh::Material(0.3f, 0)};
        WaterMesh.Textures = {{Files.back().c_str(), 0}};
        // 16 x 16 quads of two triangles each; the number is written out and has to follow the
        // loops above.
        WaterMesh.Groups = {{0, 512}};
        // A logo of about 1,800 triangles.
        for (int i = 0; i < 30; ++i)
            for (int j = 0; j < 30; ++j) BlurMesh.AddQuad(-1 + i / 15.0f, -1 + j / 15.0f, -1 + (i + 1) / 15.0f, -1 + (j + 1) / 15.0f, 0);
        Files.push_back(WriteSolidBmp("bench-logo.bmp", 255, 255, 255));
        BlurMesh.Materials = {TTestMesh::Material(1.0f, 0)};
        BlurMesh.Textures = {{Files.back().c_str(), 0}};
        BlurMesh.Groups = {{0, int32_t(BlurMesh.Faces.size())}};

        // BareFrame and its light repeat the track values set from here on as plain numbers. A
        // value changed on one side alone would make the two frames draw different pictures.
        for (const char* name : {"X-Position", "X-Rotation", "Y-Rotation", "Z-Rotation"}) SetTrack(*Camera, name, 0);
        SetTrack(*Camera, "Y-Position", -0.5f);
        SetTrack(*Camera, "Z-Position", -1.0f);
        Lit->Mesh = SceneMesh.Data();
        Lit->Build();
        for (const char* name : {"Light-X", "Light-Z"}) SetTrack(*Lit, name, 0.3f);
        SetTrack(*Lit, "Light-Y", 1);
        Water->Mesh = WaterMesh.Data();
        Water->Build();
        for (const char* name : {"X-Position", "Y-Position", "Z-Position", "Wasser-X", "Wasser-Y"}) SetTrack(*Water, name, 0);
        Blur->Mesh = BlurMesh.Data();
        Blur->Build();
        for (const char* name : {"X-Position", "Y-Position", "X-Rotation", "Y-Rotation", "Z-Rotation"}) SetTrack(*Blur, name, 0);
        SetTrack(*Blur, "Z-Position", -2);
        SetTrack(*Blur, "Scale", 0.5f);
        SetTrack(*Blur, "Frames", kTrailCopies);
        SetTrack(*Blur, "Intensity", 1);
    }
    ~TBenchScene() {
        Lit.reset();  // deletes its list while the context lives
        for (const std::string& file : Files) std::remove(file.c_str());
    }
};

// Built on the first call, which the timed functions make ahead of their measuring loops, so the
// setup is not measured. Later calls get the same scene, and it is destroyed at program exit.
TBenchScene& Bench() {
    static TBenchScene bench;
    return bench;
}

// --- the engine frame ---

void EngineFrame(TBenchScene& b, float time) {
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glLoadIdentity();
    TEffect* effects[] = {b.Camera.get(), b.Lit.get(), b.Water.get(), b.Blur.get()};
    for (TEffect* effect : effects) {
        effect->UpdateActive(time);
        if (effect->Active) effect->Render(time);
    }
    // Waits until GL has finished drawing, so the time covers the work itself and not just the
    // queuing of commands.
    glFinish();
}

// --- the bare program: the same calls, written out by hand ---

struct TBare {
    GLuint List = 0;
    std::vector<GLuint> SceneTextures;
    GLuint WaterTexture = 0, LogoTexture = 0;
    float Phase = 0, LastTime = 0;
    float Poses[kTrailCopies + 1][7] = {};
};

GLuint BareTexture(uint8_t r, uint8_t g, uint8_t b) {
    const uint8_t pixels[16] = {r, g, b, 255, r, g, b, 255, r, g, b, 255, r, g, b, 255};
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gluBuild2DMipmaps(GL_TEXTURE_2D, GL_RGBA, 2, 2, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    return name;
}

void BareMaterial(const TMaterial& m) {
    // The material's one alpha goes into all four colours; under lighting GL takes the vertex
    // alpha from the diffuse one.
    const float a[4] = {m.Ambient[0], m.Ambient[1], m.Ambient[2], m.Alpha};
    const float d[4] = {m.Diffuse[0], m.Diffuse[1], m.Diffuse[2], m.Alpha};
    const float s[4] = {m.Specular[0], m.Specular[1], m.Specular[2], m.Alpha};
    const float e[4] = {m.Emission[0], m.Emission[1], m.Emission[2], m.Alpha};
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, a);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, d);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, s);
    glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, e);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, m.Shininess);
}

// Must be called inside an open glBegin, because it closes that batch first: enabling blending or
// binding a texture is not allowed between glBegin and glEnd. It leaves a new triangle batch open,
// which the caller has to close.
void BareSwitch(const TMaterial& m, GLuint texture) {
    glEnd();
    if (m.Alpha < 1.0f) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glColor4f(1, 1, 1, m.Alpha);
    } else {
        glDisable(GL_BLEND);
    }
    BareMaterial(m);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, texture);
    glBegin(GL_TRIANGLES);
}

void BareCorners(const TMeshData& mesh, int f, float du, float dv) {
    const TFace& face = mesh.Faces[f];
    // Normals, texture coordinates and positions have separate indices per corner. glVertex3f
    // comes last because it emits the vertex with the normal and coordinates current at that
    // moment.
    for (int k = 0; k < 3; ++k) {
        const TVector3& n = mesh.Normals[face.NormalIndex[k]];
        glNormal3f(n.X, n.Y, n.Z);
        const TTexCoord& t = mesh.TexCoords[face.TexCoordIndex[k]];
        glTexCoord2f(t.U + du, t.V + dv);
        const TVector3& v = mesh.Vertices[face.VertexIndex[k]];
        glVertex3f(v.X, v.Y, v.Z);
    }
}

// The argument is used only on the first call, which makes the textures and compiles the list;
// later calls return the same object.
TBare& Bare(TBenchScene& b) {
    static TBare bare = [&b] {
        TBare made;
        for (int g = 0; g < kSceneTextureCount; ++g) made.SceneTextures.push_back(BareTexture(uint8_t(40 + 13 * g), 120, uint8_t(200 - 9 * g)));
        made.WaterTexture = BareTexture(20, 60, 200);
        made.LogoTexture = BareTexture(255, 255, 255);
        const TMeshData mesh = b.SceneMesh.Data();
        made.List = glGenLists(1);
        // GL_COMPILE records without drawing. The vertex values are copied into the list, so
        // BareFrame needs no mesh data for the scene.
        glNewList(made.List, GL_COMPILE);
        glBegin(GL_TRIANGLES);
        // Runs on across the groups, since each group is the next stretch of the face array: group
        // 0 takes faces 0 to 2332 and group 1 starts at 2333.
        int f = 0;
        for (int g = 0; g < mesh.GroupCount; ++g) {
            BareSwitch(mesh.Materials[mesh.Groups[g].MaterialIndex], made.SceneTextures[size_t(g)]);
            for (int i = 0; i < mesh.Groups[g].Count; ++i, ++f) BareCorners(mesh, f, 0, 0);
        }
        glEnd();
        glEndList();
        return made;
    }();
    return bare;
}

void BareStart() {
    glShadeModel(GL_SMOOTH);
    glClearDepth(1.0);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    glEnable(GL_COLOR_MATERIAL);
    glDisable(GL_CULL_FACE);
    // The 0.001 scale in BareFrame would shrink the normals too; this brings them back to unit
    // length for lighting.
    glEnable(GL_NORMALIZE);
    glDisable(GL_FOG);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 1);
    const float ambient[4] = {0.3f, 0.3f, 0.3f, 1}, diffuse[4] = {1.2f, 1.2f, 1.2f, 1}, specular[4] = {1, 0.9f, 0.9f, 1};
    glLightfv(GL_LIGHT0, GL_AMBIENT, ambient);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
    glLightfv(GL_LIGHT0, GL_SPECULAR, specular);
    // The motion-blur mesh's start turns lighting off for the rest of the scene.
    glDisable(GL_LIGHTING);
    glEnable(GL_COLOR_MATERIAL);
}

void BareFrame(TBenchScene& b, TBare& bare, float time) {
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glLoadIdentity();
    // Camera.
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // Turns by zero degrees leave the matrix as it is, but the calls are still part of the
    // measured cost.
    glRotatef(0, 1, 0, 0);
    glRotatef(0, 0, 1, 0);
    glRotatef(0, 0, 0, 1);
    glTranslatef(0, -0.5f, -1.0f);
    // Scene.
    glPushMatrix();
    // The last component 0 makes this a direction instead of a point. GL transforms it by the
    // matrix current at this call, so it has to come after the camera and before the scale.
    const float light[4] = {0.3f, 1, 0.3f, 0};
    glLightfv(GL_LIGHT0, GL_POSITION, light);
    glScalef(0.001f, 0.001f, 0.001f);
    glCallList(bare.List);
    glPopMatrix();
    // Water.
    bare.Phase += (time - bare.LastTime) / 10.0f;
    while (bare.Phase > 6.2831853f) bare.Phase -= 6.2831853f;
    glPushMatrix();
    glTranslatef(0, 0, 0);
    glScalef(0.001f, 0.001f, 0.001f);
    // Opens an empty batch only so that BareSwitch has one to close.
    glBegin(GL_TRIANGLES);
    const TMeshData water = b.WaterMesh.Data();
    BareSwitch(water.Materials[0], bare.WaterTexture);
    for (int f = 0; f < water.FaceCount; ++f) {
        // The angle spreads by just under one radian over the surface: of 512 faces, face 256 is
        // 0.5 ahead of face 0. The texture thus shifts by at most 0.02 in u and 0.04 in v,
        // differently from face to face.
        const float angle = float(f) / float(water.FaceCount) + bare.Phase;
        BareCorners(water, f, std::sin(angle) / 50.0f, std::cos(angle) / 25.0f);
    }
    glEnd();
    glPopMatrix();
    // Stored after the phase has been advanced, so the next frame adds only the time between the
    // two.
    bare.LastTime = time;
    // Motion blur: the same pose every frame, four fading copies and the opaque one.
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    const TMeshData logo = b.BlurMesh.Data();
    for (int i = kTrailCopies; i >= 0; --i) {
        // From i = 4 down to 0 this gives 0, 0.25, 0.5, 0.75 and 1. The faintest copy is drawn in
        // full although it is invisible. Ending on 1 also leaves opaque white as the current
        // colour, which the next frame's scene list relies on because its opaque groups set none.
        const float alpha = i == 0 ? 1.0f : 1.0f - float(i) / kTrailCopies;
        glPushMatrix();
        glTranslatef(0, 0, -2);
        glRotatef(0, 1, 0, 0);
        glRotatef(0, 0, 1, 0);
        glRotatef(0, 0, 0, 1);
        glScalef(0.5f, 0.5f, 0.5f);
        glClearColor(0, 0, 0, 0.5f);
        // All copies share one pose, so without clearing the depth the GL_LESS test would reject
        // every copy after the first.
        glClear(GL_DEPTH_BUFFER_BIT);
        glBegin(GL_TRIANGLES);
        glEnd();
        BareMaterial(logo.Materials[0]);
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, bare.LogoTexture);
        glBegin(GL_TRIANGLES);
        for (int f = 0; f < logo.FaceCount; ++f) {
            glColor4f(1, 1, 1, alpha);
            BareCorners(logo, f, 0, 0);
        }
        glEnd();
        glPopMatrix();
    }
    glFinish();
}

void BM_EngineFrame(benchmark::State& state) {
    TBenchScene& b = Bench();
    for (TEffect* effect : {static_cast<TEffect*>(b.Camera.get()), static_cast<TEffect*>(b.Lit.get()),
                            static_cast<TEffect*>(b.Water.get()), static_cast<TEffect*>(b.Blur.get())}) {
        // The window holds the whole run, as time starts at 1 and grows by 0.02 a frame. The
        // library may call this function several times, so Active is reset too and UpdateActive
        // decides afresh.
        effect->StartTime = 0;
        effect->EndTime = 1000000;
        effect->Active = false;
    }
    float time = 1;
    // Fill the trail first, so every measured frame draws all its copies.
    for (int i = 0; i <= kTrailCopies; ++i) EngineFrame(b, time += 0.02f);
    for (auto _ : state) EngineFrame(b, time += 0.02f);
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_BareFrame(benchmark::State& state) {
    TBenchScene& b = Bench();
    TBare& bare = Bare(b);
    // Repeated on every call because engine frames may have run on this context in between.
    BareStart();
    float time = 1;
    for (auto _ : state) BareFrame(b, bare, time += 0.02f);
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

}  // namespace

// Interleaved, so drift on the shared machine touches both sides alike.
BENCHMARK(BM_BareFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
// Registrations run in this order. With UseRealTime wall time sets the iteration count and the fps
// rate, so waiting in glFinish counts too.
BENCHMARK(BM_EngineFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BareFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EngineFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
