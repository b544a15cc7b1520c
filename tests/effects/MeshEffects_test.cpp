// The mesh effects' call sequences, checked through the GL recorder: what only the order and the
// arguments of the calls show.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "effects/JetEffect.h"
#include "effects/MeshEffect.h"
#include "effects/MotionBlurEffect.h"
#include "effects/SceneryEffect.h"
#include "effects/WaterEffect.h"
#include "effects/ShotEffect.h"
#include "effects/meshes/MeshFixtures.h"
#include "engine/Console.h"
#include "support/GLRecorder.h"
#include "support/OneTriangleMesh.h"

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::Pointwise;
using ::testing::Contains;
using ::testing::DoubleNear;
using ::testing::Not;

namespace {

// The numeric arguments of one recorded call, "glColor4f(1, 1, 1, 0.25)" giving {1, 1, 1, 0.25}.
std::vector<double> Arguments(const std::string& call) {
    std::vector<double> values;
    const size_t open = call.find('(');
    // Takes what lies between the brackets: in "glDepthMask(1)" the bracket is at 11 and the size
    // 14, so one character is kept. The call must end with its closing bracket. Spaces after
    // commas are skipped by strtod, and an argument that is no number, such as "ptr", becomes 0.
    std::stringstream text(call.substr(open + 1, call.size() - open - 2));
    std::string item;
    while (std::getline(text, item, ',')) values.push_back(std::strtod(item.c_str(), nullptr));
    return values;
}

// The last argument of every call with that name, in order.
std::vector<double> LastArguments(const TGLRecorder& recorder, const std::string& name) {
    std::vector<double> values;
    // The recorder matches names by their beginning, so the added bracket keeps longer names out,
    // glColor4fv when glColor4f is asked for. The call needs at least one argument, since back()
    // on an empty vector is undefined.
    for (const std::string& call : recorder.CallsNamed(name + "(")) values.push_back(Arguments(call).back());
    return values;
}

// The alpha of the first corner of every draw from arrays: the alpha each copy is drawn with.
std::vector<double> DrawnAlphas(const TGLRecorder& recorder) {
    std::vector<double> alphas;
    // Set by a draw and cleared by the first colour after it, so a draw of three corners adds one
    // alpha, not three. Colours set before a draw are passed over.
    bool afterDraw = false;
    for (const std::string& call : recorder.Calls()) {
        if (call.rfind("glDrawArrays(", 0) == 0) afterDraw = true;
        if (afterDraw && call.rfind("glColor4f(", 0) == 0) {
            alphas.push_back(Arguments(call).back());
            afterDraw = false;
        }
    }
    return alphas;
}

// The index of the triangle about to be sent at each material change (counted by vertices sent).
std::vector<int> TrianglesAtMaterialChanges(const TGLRecorder& recorder) {
    std::vector<int> triangles;
    int vertices = 0;
    for (const std::string& call : recorder.Calls()) {
        if (call.rfind("glVertex3f(", 0) == 0) ++vertices;
        // ApplyMaterial sends glMaterialf once per material and its other values through
        // glMaterialfv, which the bracket excludes, so one entry stands for one switch. After 6
        // vertices the entry is 2: the third triangle is next.
        if (call.rfind("glMaterialf(", 0) == 0) triangles.push_back(vertices / 3);
    }
    return triangles;
}

// A mesh effect with nothing of its own, to drive the base's procedures.
class TBareMeshEffect : public TMeshEffect {};

}  // namespace

TEST(MeshInvariants, CheckMeshNamesEachBrokenRecord) {
    struct TCase {
        const char* What;
        // Damages one record of an otherwise sound mesh. A plain function pointer is enough
        // because the lambdas capture nothing.
        void (*Break)(TTestMesh&);
        const char* Problem;  // a text the report must contain; empty for a sound mesh
    };
    // Several rows use the first index past the end: with two materials, 2 is already wrong, and
    // with one texture, 1 is. A texture index of -1 is valid and means untextured, as the sound
    // row shows.
    const TCase cases[] = {
        {"sound", [](TTestMesh&) {}, ""},
        {"vertex index", [](TTestMesh& m) { m.Faces[1].VertexIndex[2] = 99; }, "face 1 vertex index"},
        {"normal index", [](TTestMesh& m) { m.Faces[0].NormalIndex[0] = -1; }, "face 0 normal index"},
        {"tex coord index", [](TTestMesh& m) { m.Faces[2].TexCoordIndex[1] = 3; }, "face 2 texture coordinate"},
        {"groups short", [](TTestMesh& m) { m.Groups[1].Count = 1; }, "add up to 2, not the face count 3"},
        {"empty group", [](TTestMesh& m) { m.Groups.push_back({0, 0}); }, "group 2 has no triangles"},
        {"group material", [](TTestMesh& m) { m.Groups[0].MaterialIndex = 2; }, "group 0 material"},
        {"texture index", [](TTestMesh& m) { m.Materials[1].TextureIndex = 1; }, "material 1 texture index"},
        {"missing array", [](TTestMesh&) {}, "face array is missing"},
    };
    for (const TCase& c : cases) {
        TTestMesh fixture;
        fixture.AddTriangles(3);
        fixture.Materials = {TTestMesh::Material(1, 0), TTestMesh::Material(1, -1)};
        fixture.Textures = {{"a.jpg", 0}};
        // One triangle and then two, adding up to the three faces. The row that cuts the second
        // group to 1 therefore reports a sum of 2.
        fixture.Groups = {{0, 1}, {1, 2}};
        c.Break(fixture);
        // Taken after Break, because the mesh data points into the fixture's arrays and adding a
        // group may move them.
        TMeshData mesh = fixture.Data();
        // The fixture's own arrays are always there, so a missing one has to be made in the mesh
        // data itself.
        if (std::string(c.What) == "missing array") mesh.Faces = nullptr;
        const std::vector<std::string> problems = CheckMesh(mesh);
        // The sound mesh must give no report at all. A broken one only has to name its problem
        // among the reports, since one fault may cause others.
        if (*c.Problem == 0) {
            EXPECT_TRUE(problems.empty()) << c.What;
        } else {
            EXPECT_THAT(problems, Contains(::testing::HasSubstr(c.Problem))) << c.What;
        }
    }
}

TEST(MeshInvariants, TextureLimitIsChecked) {
    TTestMesh fixture = OneTriangleMesh();
    // 256 textures are just within the general limit; with the limit one lower, the same mesh is
    // one too many.
    fixture.Textures.assign(256, TTexture{"t.jpg", 0});
    EXPECT_TRUE(CheckMesh(fixture.Data()).empty());
    // The jet keeps its propeller image in the first slot, so its hull may carry one texture less.
    EXPECT_THAT(CheckMesh(fixture.Data(), kMaxMeshTextureCount - 1),
                ElementsAre("texture count 256 is above 255"));
}

// Guards the generated tables: every mesh compiled in keeps the invariants and is found by name.
TEST(MeshInvariants, EveryRegisteredMeshIsSoundAndFoundByItsName) {
    for (const auto& [name, mesh] : RegisteredMeshes()) {
        // Stops the test on a null entry, because the next checks dereference the pointer.
        ASSERT_NE(mesh, nullptr) << name;
        const int32_t limit = name == kJetHullMeshName ? kMaxMeshTextureCount - 1 : kMaxMeshTextureCount;
        // Comparing with an empty list, rather than asking whether it is empty, prints the
        // problems found when the check fails.
        EXPECT_THAT(CheckMesh(*mesh, limit), ElementsAre()) << name;
        // The lookup has to return the registered mesh itself, not an equal copy.
        EXPECT_EQ(FindMesh(name), mesh) << name;
    }
    EXPECT_EQ(FindMesh("no such mesh"), nullptr);
}

TEST(MeshEffect, MaterialsSwitchOnlyAtGroupStarts) {
    struct TCase {
        // Triangles per group. The expected switches are the running sums before each group: 0,
        // 780, 780 + 392 = 1172 and 1172 + 380 = 1552.
        std::vector<int32_t> GroupCounts;
        std::vector<int> Switches;
    };
    const TCase cases[] = {
        {{780, 392, 380, 257}, {0, 780, 1172, 1552}},
        {{5}, {0}},
    };
    for (const TCase& c : cases) {
        TTestMesh fixture;
        int total = 0;
        for (size_t g = 0; g < c.GroupCounts.size(); ++g) {
            // Every group gets its own material, so each group start needs a switch. The index -1
            // leaves textures out of it.
            fixture.Materials.push_back(TTestMesh::Material(1, -1));
            fixture.Groups.push_back({int32_t(g), c.GroupCounts[g]});
            total += c.GroupCounts[g];
        }
        fixture.AddTriangles(total);
        TBareMeshEffect effect;
        effect.Mesh = fixture.Data();
        TGLRecorder recorder;
        // A material switch closes the running glBegin and opens a new one, so a block has to be
        // open before the walk starts and one is still open to be closed after it.
        GL.glBegin(GL_TRIANGLES);
        effect.EmitTriangles(effect.Mesh, true);
        GL.glEnd();
        EXPECT_EQ(recorder.CallsNamed("glVertex3f").size(), size_t(total) * 3);
        EXPECT_THAT(TrianglesAtMaterialChanges(recorder), ElementsAreArray(c.Switches));
        // Without switching the same walk sends no material at all.
        recorder.Clear();
        // The walk without materials is for callers that have set their own state, so it must not
        // disturb it.
        effect.EmitTriangles(effect.Mesh, false);
        EXPECT_TRUE(recorder.CallsNamed("glMaterial").empty());
    }
}

TEST(MeshEffect, EachCornerSendsNormalTexCoordVertexFromItsIndices) {
    TTestMesh fixture;
    fixture.Vertices = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
    fixture.Normals = {{0, 0, 1}, {0, 1, 0}};
    fixture.TexCoords = {{0.25f, 0.5f}, {2, -1}};
    // The three lists are vertex, normal and texture coordinate indices, in that order, and differ
    // so that a mixed-up list shows. Corner 0 takes vertex 2, normal 1 and coordinate 0.
    fixture.Faces = {{{2, 0, 1}, {1, 0, 1}, {0, 1, 1}}};
    TBareMeshEffect effect;
    TGLRecorder recorder;
    effect.EmitTriangles(fixture.Data(), false);
    // The vertex comes last in each corner because glVertex3f takes up the normal and texture
    // coordinate current at that moment; sent earlier, it would carry those of the corner before.
    // Coordinates outside 0 to 1 pass unchanged.
    EXPECT_THAT(recorder.Calls(),
                ElementsAre("glNormal3f(0, 1, 0)", "glTexCoord2f(0.25, 0.5)", "glVertex3f(7, 8, 9)",
                            "glNormal3f(0, 0, 1)", "glTexCoord2f(2, -1)", "glVertex3f(1, 2, 3)",
                            "glNormal3f(0, 1, 0)", "glTexCoord2f(2, -1)", "glVertex3f(4, 5, 6)"));
}

TEST(MeshEffect, ApplyMaterialSetsBlendColourAndTexture) {
    struct TCase {
        float Alpha;
        int32_t TextureIndex;
        std::vector<std::string> Calls;
    };
    // These five calls are the same for all materials. Array arguments are recorded as "ptr", so
    // this checks that the colours are sent, not their values.
    const std::vector<std::string> colours = {
        "glMaterialfv(1032, 4608, ptr)", "glMaterialfv(1032, 4609, ptr)", "glMaterialfv(1032, 4610, ptr)",
        "glMaterialfv(1032, 5632, ptr)", "glMaterialf(1032, 5633, 10)"};
    // Builds an expected list from the calls before the colours and the calls after them. The
    // lists are taken by value, since head is extended and returned.
    const auto sequence = [&](std::vector<std::string> head, std::vector<std::string> tail) {
        head.insert(head.end(), colours.begin(), colours.end());
        head.insert(head.end(), tail.begin(), tail.end());
        return head;
    };
    // Each sequence starts with glEnd and finishes with glBegin, because GL does not allow
    // blending or texture changes inside a glBegin block.
    const TCase cases[] = {
        // Exactly 1.0 is opaque.
        {1.0f, 1, sequence({"glEnd()", "glDisable(3042)"}, {"glEnable(3553)", "glBindTexture(3553, 77)", "glBegin(4)"})},
        // Just below 1 already blends, with the material's alpha as the colour's.
        {0.999f, 0,
         sequence({"glEnd()", "glEnable(3042)", "glBlendFunc(770, 771)", "glColor4f(1, 1, 1, 0.999)"},
                  {"glEnable(3553)", "glBindTexture(3553, 55)", "glBegin(4)"})},
        // A negative texture index turns texturing off.
        {1.0f, -1, sequence({"glEnd()", "glDisable(3042)"}, {"glDisable(3553)", "glBegin(4)"})},
    };
    for (const TCase& c : cases) {
        TTestMesh fixture;
        fixture.Materials = {TTestMesh::Material(c.Alpha, c.TextureIndex)};
        // The texture names differ from their indices, so index 1 has to bind 77; binding the
        // index itself would show.
        fixture.Textures = {{"a.jpg", 55}, {"b.jpg", 77}};
        TBareMeshEffect effect;
        effect.Mesh = fixture.Data();
        TGLRecorder recorder;
        effect.ApplyMaterial(0);
        EXPECT_THAT(recorder.Calls(), ElementsAreArray(c.Calls)) << c.Alpha << " " << c.TextureIndex;
    }
}

TEST(MeshEffect, UntexturedGroupTurnsTexturingOffUntilTheNextTexturedOne) {
    TTestMesh fixture;
    fixture.AddTriangles(3);
    // An untextured material between two that use the same texture. Without the switch off, the
    // middle triangle would be drawn with a.jpg; without the switch on, the last would stay plain.
    fixture.Materials = {TTestMesh::Material(1, 0), TTestMesh::Material(1, -1), TTestMesh::Material(1, 0)};
    fixture.Textures = {{"a.jpg", 9}};
    fixture.Groups = {{0, 1}, {1, 1}, {2, 1}};
    TBareMeshEffect effect;
    effect.Mesh = fixture.Data();
    TGLRecorder recorder;
    effect.EmitTriangles(effect.Mesh, true);
    // Keeps the enable, disable and bind calls of the texture target and drops the rest, so their
    // order can be compared.
    std::vector<std::string> texturing;
    for (const std::string& call : recorder.Calls())
        if (call.find("(3553") != std::string::npos) texturing.push_back(call);
    EXPECT_THAT(texturing, ElementsAre("glEnable(3553)", "glBindTexture(3553, 9)", "glDisable(3553)",
                                       "glEnable(3553)", "glBindTexture(3553, 9)"));
}

TEST(LitScene, FogFollowsTheDensity) {
    struct TCase {
        float Density;
        bool Fog;
    };
    for (const TCase& c : {TCase{0.2f, true}, TCase{0.3f, true}, TCase{0.05f, false}, TCase{0.0f, false}}) {
        TSceneryEffect effect;
        effect.FogDensity = c.Density;
        TGLRecorder recorder;
        effect.Start(0);
        // Matches by the beginning of the name, so it gathers glFogi, glFogf and glFogfv alike.
        const auto fog = recorder.CallsNamed("glFog");
        if (c.Fog) {
            // The recorder prints 0.2 where to_string gives "0.200000", so the text is cut to
            // three characters. That works for densities with one decimal.
            EXPECT_THAT(fog, ElementsAre("glFogi(2917, 2049)", "glFogfv(2918, ptr)",
                                         "glFogf(2914, " + std::to_string(c.Density).substr(0, 3) + ")",
                                         "glFogf(2915, 0.005)", "glFogf(2916, 0.01)"));
            EXPECT_THAT(recorder.Calls(), Contains("glEnable(2912)"));
        } else {
            EXPECT_TRUE(fog.empty()) << c.Density;
            // Fog has to be switched off by a call, not just left alone, as an effect drawn
            // earlier may have turned it on.
            EXPECT_THAT(recorder.Calls(), Contains("glDisable(2912)"));
            EXPECT_THAT(recorder.Calls(), Not(Contains("glEnable(2912)")));
        }
        EXPECT_THAT(recorder.Calls(), Contains("glEnable(2896)"));  // lighting
    }
}

namespace {
// Global because a GL entry is a plain function pointer and cannot carry a captured variable.
std::vector<std::array<float, 4>> gLightPositions;
void CaptureLightfv(GLenum, GLenum name, const GLfloat* values) {
    // The four values are copied at the time of the call, as the recorder would note just "ptr"
    // and the caller's array may be gone afterwards. Other light settings are ignored.
    if (name == GL_POSITION) gLightPositions.push_back({values[0], values[1], values[2], values[3]});
}
}  // namespace

TEST(LitScene, BuildCompilesOneListAndRenderSetsTheLightUnderTheCamera) {
    TTestMesh fixture;
    fixture.AddTriangles(2);
    fixture.Materials = {TTestMesh::Material(1, -1)};
    fixture.Groups = {{0, 2}};
    TGLRecorder recorder;  // outlives the effect, whose destructor deletes its list
    TSceneryEffect effect;
    effect.Mesh = fixture.Data();
    effect.Build();
    // A copy, so that it stays as it is when the recorder is cleared below.
    const auto calls = recorder.Calls();
    ASSERT_GE(calls.size(), 4u);
    EXPECT_EQ(calls[0], "glGenLists(1)");
    // The geometry goes into the list when it is built, so that a frame needs just one glCallList.
    EXPECT_EQ(calls[1], "glNewList(1, 4864)");
    EXPECT_EQ(calls[2], "glBegin(4)");
    EXPECT_EQ(calls.back(), "glEndList()");
    EXPECT_EQ(effect.CallList, effect.DisplayList);

    SetTrack(effect, "Light-X", 0.5f);
    SetTrack(effect, "Light-Y", -0.25f);
    SetTrack(effect, "Light-Z", 1.0f);
    Activate(effect, 3);
    // Cleared after Activate, so that the calls and light positions checked below come from Render
    // alone.
    recorder.Clear();
    gLightPositions.clear();
    // From here on glLightfv goes to the capture function instead of the recorder, which is why
    // the light is missing from the list of calls expected below.
    GL.glLightfv = &CaptureLightfv;
    effect.Render(3);
    EXPECT_THAT(recorder.Calls(), ElementsAre("glPushMatrix()", "glScalef(0.001, 0.001, 0.001)", "glCallList(1)",
                                              "glPopMatrix()"));
    ASSERT_EQ(gLightPositions.size(), 1u);
    // A fourth value of 0 makes the light directional in GL: the three tracks give a direction,
    // not a place.
    EXPECT_THAT(gLightPositions[0], ElementsAre(0.5f, -0.25f, 1.0f, 0.0f));
}

TEST(Water, PhaseAdvancesByATenthOfTheTimeAndWraps) {
    struct TCase {
        float Time;
        float Phase;
    };
    // 30 s give a phase of 3. 70 s give 7, which is past a full turn and wraps to about 0.717.
    for (const TCase& c : {TCase{30, 3.0f}, TCase{70, 7.0f - 6.283185307f}}) {
        TTestMesh fixture;
        fixture.AddTriangles(4);
        fixture.Materials = {TTestMesh::Material(0.3f, -1)};
        fixture.Groups = {{0, 4}};
        TWaterEffect effect;
        effect.Mesh = fixture.Data();
        TGLRecorder recorder;
        Activate(effect, c.Time);
        effect.Phase = 5;  // Start must reset it
        // Start resets the phase but leaves LastTime at 0, so the single Render below counts the
        // whole time as passed.
        effect.Start(c.Time);
        effect.Render(c.Time);
        EXPECT_NEAR(effect.Phase, c.Phase, 1e-5) << c.Time;
        EXPECT_EQ(effect.LastTime, c.Time);
        // Triangle 0's corners all carry the offsets of angle 0 / FaceCount + Phase.
        const auto coords = recorder.CallsNamed("glTexCoord2f");
        // Four triangles with three corners each.
        ASSERT_EQ(coords.size(), 12u);
        for (int k = 0; k < 3; ++k) {
            const auto uv = Arguments(coords[size_t(k)]);
            const double stored[3][2] = {{0, 0}, {1, 0}, {0, 1}};
            // The offsets are small: at phase 3, sin(3) / 50 is about 0.0028 and cos(3) / 25 about
            // -0.0396. The shift in v can be twice as large as the one in u.
            EXPECT_NEAR(uv[0], stored[k][0] + std::sin(c.Phase) / 50, 1e-5);
            EXPECT_NEAR(uv[1], stored[k][1] + std::cos(c.Phase) / 25, 1e-5);
        }
    }
}

TEST(Water, TriangleOffsetsFollowTheTriangleOrderAndTheScrollTracks) {
    TTestMesh fixture;
    fixture.AddTriangles(4);
    // All corners share one coordinate, so any difference between the sent values comes from the
    // offsets.
    fixture.TexCoords = {{0.25f, 0.5f}, {0.25f, 0.5f}, {0.25f, 0.5f}};
    fixture.Materials = {TTestMesh::Material(0.3f, -1)};
    fixture.Groups = {{0, 4}};
    TWaterEffect effect;
    effect.Mesh = fixture.Data();
    SetTrack(effect, "Wasser-X", 0.5f);
    SetTrack(effect, "Wasser-Y", -0.25f);
    TGLRecorder recorder;
    Activate(effect, 12);
    effect.LastTime = 12;  // no time passes: the phase stays 0
    effect.Render(12);
    ASSERT_EQ(effect.Phase, 0.0f);
    const auto coords = recorder.CallsNamed("glTexCoord2f");
    ASSERT_EQ(coords.size(), 12u);
    for (size_t i = 0; i < coords.size(); ++i) {
        // The integer division gives the triangle's number, so its three corners share one angle;
        // the four triangles get 0, 0.25, 0.5 and 0.75. For triangle 1, u is 0.25 + sin(0.25) / 50
        // + 0.5, about 0.755.
        const double angle = double(i / 3) / 4.0;
        const auto uv = Arguments(coords[i]);
        EXPECT_NEAR(uv[0], 0.25 + std::sin(angle) / 50 + 0.5, 1e-5) << i;
        EXPECT_NEAR(uv[1], 0.5 + std::cos(angle) / 25 - 0.25, 1e-5) << i;
    }
    // Triangle 0: (0, +0.04) plus the scroll.
    EXPECT_THAT(Arguments(coords[0]), Pointwise(DoubleNear(1e-5), std::vector<double>{0.75, 0.29}));
}

TEST(MotionBlur, CopiesFadeOldestFirstOverValidSlotsOnly) {
    struct TCase {
        float Frames;
        float Intensity;
        int FramesBefore;  // rendered since Start before the frame under test
        std::vector<double> Alphas;
    };
    // With N the rounded Frames, copy i from N down to 1 gets (1 - i / N) x Intensity, and copy 0
    // is always opaque. For N = 4 and intensity 0.5 this gives 0, 0.125, 0.25, 0.375 and then 1.
    // Slots that hold no pose yet are skipped, and a negative Frames draws no copy.
    const TCase cases[] = {
        {4, 1, 6, {0, 0.25, 0.5, 0.75, 1}},
        {2.5f, 1, 6, {0, 0.5, 1}},                     // halves go to even: N = 2
        {3.5f, 0.5f, 6, {0, 0.125, 0.25, 0.375, 1}},   // N = 4
        {10, 1, 3, {0.8, 0.9, 1}},                     // only slots 0..2 hold poses
        {0, 1, 3, {1}},
        {-1, 1, 3, {}},
        {4, 1, 0, {}},                                 // the first frame after Start draws nothing
    };
    for (const TCase& c : cases) {
        TTestMesh fixture = OneTriangleMesh("a.jpg");
        TMotionBlurEffect effect;
        effect.Mesh = fixture.Data();
        effect.MainTexture = 42;
        SetTrack(effect, "Frames", c.Frames);
        SetTrack(effect, "Intensity", c.Intensity);
        TGLRecorder recorder;
        Activate(effect, 1);
        // Frames a sixtieth of a second apart, as the frame loop draws them (a frame at the time of
        // the last one repeats it).
        for (int i = 0; i < c.FramesBefore; ++i) effect.Render(1 + float(i) / 60);
        // Leaves the frame under test alone in the recorder.
        recorder.Clear();
        effect.Render(1 + float(c.FramesBefore) / 60);
        EXPECT_THAT(DrawnAlphas(recorder), Pointwise(DoubleNear(1e-6), c.Alphas)) << c.Frames;
        // The current colour follows each copy too; the effects after this one find the last.
        if (!c.Alphas.empty()) {
            EXPECT_THAT(LastArguments(recorder, "glColor4f").back(), DoubleNear(c.Alphas.back(), 1e-6)) << c.Frames;
        }
        // Each copy clears and binds the texture for itself, so both counts equal the number of
        // copies. The bracket keeps glClearColor out of the count.
        EXPECT_EQ(recorder.CallsNamed("glClear(").size(), c.Alphas.size());
        EXPECT_EQ(recorder.CallsNamed("glBindTexture(3553, 42)").size(), c.Alphas.size());
        // Also true when nothing was drawn: the frame stores its pose for the next one.
        EXPECT_TRUE(effect.HistoryValid[0]);
    }
}

TEST(MotionBlur, FramesAboveTheHistoryAreClampedToItsLastSlot) {
    TTestMesh fixture = OneTriangleMesh();
    TMotionBlurEffect effect;
    effect.Mesh = fixture.Data();
    SetTrack(effect, "Frames", 60);
    SetTrack(effect, "Intensity", 1);
    TGLRecorder recorder;
    Activate(effect, 1);
    // Sixty frames are more than the history holds, so each slot has a pose and the clamp alone
    // decides how many copies appear.
    for (int i = 0; i < 60; ++i) effect.Render(1 + float(i) / 60);
    recorder.Clear();
    effect.Render(2);
    const auto alphas = DrawnAlphas(recorder);
    // The 60 frames asked for become N = 50, the last slot, which gives 51 copies counting copy 0.
    // The oldest has alpha 0 and the next 1 - 49 / 50 = 0.02.
    ASSERT_EQ(alphas.size(), size_t(kMotionBlurSlotCount));
    EXPECT_DOUBLE_EQ(alphas.front(), 0.0);
    EXPECT_NEAR(alphas[1], 1.0 - 49.0 / 50.0, 1e-6);
    EXPECT_DOUBLE_EQ(alphas.back(), 1.0);
}

TEST(MotionBlur, CopiesAreDrawnAtThePosesOfEarlierFrames) {
    struct TCase {
        bool Additive;
        std::vector<std::string> Calls;  // the transform of the one copy drawn in the second frame
        const char* Blend;
    };
    const TCase cases[] = {
        {false,
         {"glTranslatef(2, -1, 0.5)", "glRotatef(10, 1, 0, 0)", "glRotatef(20, 0, 1, 0)", "glRotatef(20, 0, 0, 1)",
          "glScalef(0.5, 0.5, 0.5)"},
         "glBlendFunc(770, 771)"},
        // Additive: positions at a tenth, scale 0.5 drawn at 0.001, blending adds.
        {true,
         {"glTranslatef(0.2, -0.1, 0.05)", "glRotatef(10, 1, 0, 0)", "glRotatef(20, 0, 1, 0)",
          "glRotatef(20, 0, 0, 1)", "glScalef(0.001, 0.001, 0.001)"},
         "glBlendFunc(770, 1)"},
    };
    for (const TCase& c : cases) {
        TTestMesh fixture = OneTriangleMesh();
        TMotionBlurEffect effect;
        effect.Mesh = fixture.Data();
        effect.Additive = c.Additive;
        // With the track at 30 the pose turns by 20 degrees about z, as both rows expect.
        effect.Rotation.Z = -10;  // added to the Z track
        SetTrack(effect, "X-Position", 2);
        SetTrack(effect, "Y-Position", -1);
        SetTrack(effect, "Z-Position", 0.5f);
        SetTrack(effect, "X-Rotation", 10);
        SetTrack(effect, "Y-Rotation", 20);
        SetTrack(effect, "Z-Rotation", 30);
        SetTrack(effect, "Scale", 0.5f);
        // N = 0 leaves copy 0 alone, so the frame contains exactly one transform.
        SetTrack(effect, "Frames", 0);
        TGLRecorder recorder;
        Activate(effect, 1);
        effect.Render(1);
        // The first frame's pose is drawn in the second, after the tracks have moved on.
        SetTrack(effect, "X-Position", -3);
        recorder.Clear();
        // Render draws from the history before it stores the new pose. The copy therefore still
        // stands at x = 2 although the track now says -3.
        effect.Render(2);
        std::vector<std::string> transform;
        for (const std::string& call : recorder.Calls())
            if (call.rfind("glTranslatef", 0) == 0 || call.rfind("glRotatef", 0) == 0 || call.rfind("glScalef", 0) == 0)
                transform.push_back(call);
        EXPECT_THAT(transform, ElementsAreArray(c.Calls)) << c.Additive;
        EXPECT_EQ(recorder.Calls()[1], c.Blend);
        // Slot 0 is the newest pose, and the older one has moved to slot 1. For an additive effect
        // the division by ten happens when the pose is stored, not when it is drawn.
        EXPECT_EQ(effect.History[TMotionBlurEffect::kX][0], c.Additive ? -0.3f : -3.0f);
        EXPECT_EQ(effect.History[TMotionBlurEffect::kX][1], c.Additive ? 0.2f : 2.0f);
    }
}

TEST(MotionBlur, StartTurnsLightingOffAndForgetsTheTrail) {
    TMotionBlurEffect effect;
    // Pretends that a full trail is left from an earlier run. If Start kept it, the first frames
    // would show old poses.
    effect.HistoryValid.fill(true);
    TGLRecorder recorder;
    // The console may already hold lines from other tests, so the place of the next one is noted
    // first.
    const size_t first = Console().Count();
    effect.Start(0);
    EXPECT_THAT(recorder.Calls(), ElementsAre("glDisable(2896)", "glEnable(2903)"));
    EXPECT_EQ(std::count(effect.HistoryValid.begin(), effect.HistoryValid.end(), true), 0);
    EXPECT_EQ(Console().Lines().at(first), "meshEffect.start");
}

namespace {

// A jet with a hull of two triangles and a propeller of one. Effect holds pointers into Hull and
// Prop, so they stand before it and are destroyed after it, and a copied fixture would have an
// effect that still points at the original's arrays.
struct TJetFixture {
    TTestMesh Hull;
    TTestMesh Prop;
    TJetEffect Effect;
    TJetFixture() {
        Hull.AddTriangles(2);
        Hull.Materials = {TTestMesh::Material(1, 0)};
        Hull.Textures = {{"hull.jpg", 0}};
        Hull.Groups = {{0, 2}};
        Prop.AddTriangles(1);
        Effect.Mesh = Hull.Data();
        Effect.PropMesh = Prop.Data();
        // Stands in for the image Build would load, so a jet can be rendered without building it.
        Effect.PropTexture = 31;
    }
};

}  // namespace

TEST(Jet, TrailDrawsElevenCopiesPerEngineOldestFirstThenTheHull) {
    TJetFixture jet;
    SetTrack(jet.Effect, "Scale", 1);
    SetTrack(jet.Effect, "Furzeldurz", 90);
    TGLRecorder recorder;
    Activate(jet.Effect, 1);
    jet.Effect.Render(1);

    // Opacities: per copy i = 10..0 the four engines, (1 - i / 10) x 0.3, copy 0 opaque.
    std::vector<double> expected;
    // Copy 10 has opacity 0, copy 9 has 0.03 and copy 1 has 0.27; copy 0 jumps to 1 instead of
    // 0.3. The hull adds no colour of its own, since its material is opaque.
    for (int i = 10; i >= 0; --i)
        for (int engine = 0; engine < 4; ++engine) expected.push_back(i == 0 ? 1.0 : (1.0 - i / 10.0) * 0.3);
    EXPECT_THAT(LastArguments(recorder, "glColor4f"), Pointwise(DoubleNear(1e-6), expected));

    // First frame: every copy at angle 0 plus its engine's offset, engines in table order.
    std::vector<std::string> hubs;
    std::vector<std::string> spins;
    const auto calls = recorder.Calls();
    // A propeller is recognised by a matrix push followed directly by a move to its hub and a
    // turn. The bound keeps i + 2 inside the list.
    for (size_t i = 1; i + 2 < calls.size(); ++i)
        if (calls[i] == "glPushMatrix()" && calls[i + 1].rfind("glTranslatef", 0) == 0 &&
            calls[i + 2].rfind("glRotatef", 0) == 0) {
            hubs.push_back(calls[i + 1]);
            spins.push_back(calls[i + 2]);
        }
    // Eleven copies of four propellers.
    ASSERT_EQ(spins.size(), 44u);
    // The history is still empty, so the sampled 90 does not show yet and the engines' own offsets
    // 0, 30, 14 and 80 are all that is seen.
    EXPECT_THAT(std::vector<std::string>(spins.begin(), spins.begin() + 4),
                ElementsAre("glRotatef(0, 0, 0, 1)", "glRotatef(30, 0, 0, 1)", "glRotatef(14, 0, 0, 1)",
                            "glRotatef(80, 0, 0, 1)"));
    // The first engine has offset 0 and appears once in each of the eleven copies.
    EXPECT_EQ(std::count(spins.begin(), spins.end(), "glRotatef(0, 0, 0, 1)"), 11);
    EXPECT_THAT(std::vector<std::string>(hubs.begin(), hubs.begin() + 4),
                ElementsAre("glTranslatef(340.168, -41.1774, 422.044)", "glTranslatef(-167.628, -63.3732, 444.03)",
                            "glTranslatef(167.628, -63.3732, 444.03)", "glTranslatef(-340.168, -41.1774, 422.044)"));
    // The clear colour stays (0, 0, 0, 0.5); the hull comes last with its material.
    EXPECT_EQ(recorder.CallsNamed("glClearColor").back(), "glClearColor(0, 0, 0, 0.5)");
    EXPECT_EQ(recorder.CallsNamed("glClear(").size(), 44u);
    // The 44 propellers of one triangle each are sent without a material. The single change comes
    // at triangle 44, where the hull begins.
    EXPECT_EQ(TrianglesAtMaterialChanges(recorder), std::vector<int>{44});
    EXPECT_EQ(calls.back(), "glPopMatrix()");
    // The angle is stored after drawing, ready for the next frame.
    EXPECT_EQ(jet.Effect.AngleHistory[0], 90.0f);

    // Second frame: only copy 0 shows the angle sampled in the first.
    recorder.Clear();
    SetTrack(jet.Effect, "Furzeldurz", 200);
    jet.Effect.Render(2);
    std::vector<std::string> second;
    for (const std::string& call : recorder.CallsNamed("glRotatef(")) second.push_back(call);
    // The last four turns belong to copy 0: the 90 from the first frame plus the offsets 0, 30, 14
    // and 80.
    EXPECT_THAT(std::vector<std::string>(second.end() - 4, second.end()),
                ElementsAre("glRotatef(90, 0, 0, 1)", "glRotatef(120, 0, 0, 1)", "glRotatef(104, 0, 0, 1)",
                            "glRotatef(170, 0, 0, 1)"));
    EXPECT_EQ(std::count(second.begin(), second.end(), "glRotatef(90, 0, 0, 1)"), 1);
    // The newest angle is in front; storing 200 has pushed 90 back by one place.
    EXPECT_THAT(std::vector<float>(jet.Effect.AngleHistory.begin(), jet.Effect.AngleHistory.begin() + 3),
                ElementsAre(200.0f, 90.0f, 0.0f));
}

// An export's run-up moves the jet on without drawing it: its propeller trail afterwards is the one
// drawing every frame leaves.
TEST(Jet, AdvancingInPlaceOfDrawingLeavesTheSameTrail) {
    // Runs a new jet through the given frames, drawn or only advanced, and returns the calls of
    // the frame at 96 s together with the angle history after it.
    auto lastFrame = [](int framesBefore, bool drawThem) {
        TJetFixture jet;
        SetTrack(jet.Effect, "Scale", 1);
        // The propellers turn from the track's least to its most over the track's span.
        TEffectParameter& spin = *jet.Effect.Parameters.Find("Furzeldurz");
        spin.TrackStart = 0;
        // The track spans 200 s, so the frames around 95 s fall in the middle of it and each
        // samples a different angle. With a constant angle a missed frame would go unnoticed.
        spin.TrackEnd = 2000;  // tenths of a second
        spin.MinValue = 0;
        spin.MaxValue = 360;
        spin.KeyCount = 2;
        spin.Keys[0] = spin.Keys[1] = {0, 0};
        spin.Keys[2] = spin.Keys[3] = {500, 100};
        TGLRecorder recorder;
        Activate(jet.Effect, 95);
        // Twenty frames are more than the eleven angles the trail shows, so the history holds
        // moving angles throughout.
        for (int i = 0; i < framesBefore; ++i)
            drawThem ? jet.Effect.Render(95 + float(i) / 60) : jet.Effect.Advance(95 + float(i) / 60);
        recorder.Clear();
        jet.Effect.Render(96);
        return std::pair{recorder.Calls(), jet.Effect.AngleHistory};
    };
    const auto drawn = lastFrame(20, true);
    EXPECT_EQ(lastFrame(20, false), drawn);
    // Without the frames before, the trail looks different, so the equality above does not hold by
    // accident.
    EXPECT_NE(lastFrame(0, true).first, drawn.first);
}

// Edit mode draws a paused frame again and again: the trails must show what that frame showed the
// first time, not collapse onto its one pose.
TEST(Trails, AFrameDrawnAgainAtItsTimeIsTheSameFrame) {
    TJetFixture jet;
    SetTrack(jet.Effect, "Scale", 1);
    TEffectParameter& spin = *jet.Effect.Parameters.Find("Furzeldurz");
    spin.TrackStart = 0;
    spin.TrackEnd = 2000;
    spin.MinValue = 0;
    spin.MaxValue = 360;
    spin.KeyCount = 2;
    spin.Keys[0] = spin.Keys[1] = {0, 0};
    spin.Keys[2] = spin.Keys[3] = {500, 100};
    TTestMesh fixture = OneTriangleMesh("a.jpg");
    TMotionBlurEffect blur;
    blur.Mesh = fixture.Data();
    blur.MainTexture = 42;
    SetTrack(blur, "Frames", 4);
    SetTrack(blur, "Intensity", 1);
    TGLRecorder recorder;
    // Both effects keep a history of poses and must treat a repeated time alike, so they go
    // through the same steps.
    for (TEffect* effect : std::initializer_list<TEffect*>{&jet.Effect, &blur}) {
        Activate(*effect, 1);
        for (int i = 0; i < 20; ++i) {
            // The jet's track turns with the time by itself, while the blur's tracks are constant.
            // Its x is moved by hand so that the copies stand at different places.
            if (effect == &blur) SetTrack(blur, "X-Position", float(i));
            effect->Render(1 + float(i) / 60);
        }
        recorder.Clear();
        effect->Render(2);
        const std::vector<std::string> first = recorder.Calls();
        recorder.Clear();
        // The same time again: if the pose were stored a second time, the trail would move up by
        // one slot and the calls would differ.
        effect->Render(2);
        EXPECT_EQ(recorder.Calls(), first) << effect->Name;
        recorder.Clear();
        // A later time must shift the history as usual, so the picture changes.
        effect->Render(2 + 1.0f / 60);
        EXPECT_NE(recorder.Calls(), first) << effect->Name;
    }
}

TEST(Shot, DrawsFromHalfOn) {
    struct TCase {
        float On;
        bool Drawn;
    };
    // The limit itself counts as on: 0.5 draws and 0.4999 does not.
    for (const TCase& c : {TCase{0.5f, true}, TCase{1.0f, true}, TCase{0.4999f, false}, TCase{0.0f, false}}) {
        TTestMesh fixture = OneTriangleMesh("shot.jpg");
        TShotEffect effect;
        effect.Mesh = fixture.Data();
        SetTrack(effect, "On", c.On);
        SetTrack(effect, "X-Position", 0.001f);
        TGLRecorder recorder;
        Activate(effect, 4);
        effect.Render(4);
        if (c.Drawn) {
            // The position track is used as it is, while the mesh is scaled by 0.001. The
            // translation comes first, so the scale does not shrink it.
            EXPECT_THAT(std::vector<std::string>(recorder.Calls().begin(), recorder.Calls().begin() + 4),
                        ElementsAre("glPushMatrix()", "glTranslatef(0.001, 0, 0)", "glScalef(0.001, 0.001, 0.001)",
                                    "glBegin(4)"));
            EXPECT_EQ(recorder.CallsNamed("glVertex3f").size(), 3u);
            EXPECT_EQ(effect.LastTime, 4.0f);
        } else {
            EXPECT_TRUE(recorder.Calls().empty()) << c.On;
            // A shot that is off returns before it notes the time, so LastTime keeps its initial
            // 0.
            EXPECT_EQ(effect.LastTime, 0.0f);
        }
    }
}

TEST(MeshEffects, InactiveEffectsDrawNothing) {
    TTestMesh fixture = OneTriangleMesh();
    TSceneryEffect scene;
    TWaterEffect water;
    TMotionBlurEffect blur;
    TJetEffect jet;
    TShotEffect shot;
    TMeshEffect* effects[] = {&scene, &water, &blur, &jet, &shot};
    TGLRecorder recorder;
    for (TMeshEffect* effect : effects) {
        // Each effect gets a mesh, so the silence comes from not being active and not from having
        // nothing to draw.
        effect->Mesh = fixture.Data();
        effect->Render(1);
    }
    EXPECT_TRUE(recorder.Calls().empty());
}

TEST(LitScene, TwoEffectsOnOneMeshEachBuildTheirOwnListAndTextures) {
    // Build reads the image from disk, so a real file is needed, and it may be removed only after
    // both builds.
    const std::string texture = WriteSolidBmp("shared.bmp", 10, 20, 30);
    TTestMesh fixture = OneTriangleMesh(texture.c_str());
    TGLRecorder recorder;
    // Held by pointer so that it can be destroyed in the middle of the test while the second
    // effect lives on.
    auto first = std::make_unique<TSceneryEffect>();
    TSceneryEffect second;
    first->Mesh = fixture.Data();
    second.Mesh = fixture.Data();
    first->Build();
    // Read before the second Build, which writes its own texture names into the same table.
    const uint32_t firstTexture = fixture.Textures[0].TextureId;
    second.Build();
    std::remove(texture.c_str());
    ASSERT_NE(firstTexture, 0u);
    // The shared table keeps the names of the last Build; each effect binds its own in its list.
    EXPECT_NE(fixture.Textures[0].TextureId, firstTexture);
    EXPECT_EQ(fixture.Textures[0].TextureId, second.Images[0]->TextureId);
    // The first effect still knows its own texture through its image, although the shared table no
    // longer names it.
    EXPECT_EQ(first->Images[0]->TextureId, firstTexture);
    EXPECT_NE(first->DisplayList, second.DisplayList);
    recorder.Clear();
    // Noted before the effect is gone. Its destructor must delete this list and leave the one of
    // the second effect alone.
    const uint32_t firstList = first->DisplayList;
    first.reset();
    EXPECT_THAT(recorder.CallsNamed("glDeleteLists"), ElementsAre("glDeleteLists(" + std::to_string(firstList) + ", 1)"));
}

TEST(Jet, BuildPutsThePropellerFirstAndShiftsTheHullTextures) {
    const std::string texture = WriteSolidBmp("hull.bmp", 10, 20, 30);
    TJetFixture jet;
    jet.Hull.Textures = {{texture.c_str(), 0}};
    // The fixture's constructor took the mesh data before the texture list was replaced, so it has
    // to be taken again to point at the new one.
    jet.Effect.Mesh = jet.Hull.Data();
    // A leftover value that Build has to overwrite, even when the image cannot be loaded.
    jet.Effect.PropTexture = 99;
    TGLRecorder recorder;
    jet.Effect.Build();
    std::remove(texture.c_str());
    // No asset loader: the propeller image is missing, so its texture name is 0.
    ASSERT_NE(jet.Effect.Images[0], nullptr);
    EXPECT_EQ(jet.Effect.PropTexture, 0u);
    ASSERT_NE(jet.Effect.Images[1], nullptr);
    EXPECT_NE(jet.Hull.Textures[0].TextureId, 0u);
    // The hull's texture t belongs to image t + 1, so texture 0 is found in slot 1. This shift is
    // why the hull may have one texture less than other meshes.
    EXPECT_EQ(jet.Hull.Textures[0].TextureId, jet.Effect.Images[1]->TextureId);
    // One propeller and one hull texture fill two slots; the next stays empty.
    EXPECT_EQ(jet.Effect.Images[2], nullptr);
}
