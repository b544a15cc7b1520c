/*
 * Checks the MD3 reader, frame selection, drawing and the effect that joins them, using small
 * generated models instead of asset files. Each model's plate stands at x = f in frame f, so a
 * drawn x coordinate reveals which frame was chosen. Reader tests pass bytes straight from memory,
 * sometimes after overwriting single fields, and look at the model and its failure text. Effect
 * tests write the models to a scratch folder, construct the effect through the shared loader, set
 * its tracks and then read the recorded GL calls. Tracks have to be set before Render, and the
 * recorder cleared just before it.
 */
#include "effects/CharacterEffect.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

#include "common/ByteWriter.h"
#include "engine/Console.h"
#include "effects/CharacterFireFixtures.h"
#include "support/GLRecorder.h"

using md3fixtures::Arguments;
using md3fixtures::MakeModel;
using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace {

// Writes little-endian, going through uint32_t so that negative values yield their two's
// complement bytes. The checked at() throws if a damage offset misses the file, instead of
// corrupting memory.
void PutI32(std::vector<uint8_t>& bytes, size_t at, int32_t value) {
    for (int i = 0; i < 4; ++i) bytes.at(at + size_t(i)) = uint8_t(uint32_t(value) >> (8 * i));
}

// Where the first surface starts in a MakeModel file.
size_t FirstSurfaceAt(int frameCount, int tagCount = 1) {
    // Relies on the writer placing all frame records and then all tags directly after the header.
    // Tags repeat per frame: 3 frames with 1 tag each put 3 tag records before the surface.
    return kMd3HeaderBytes + size_t(frameCount) * kMd3FrameBytes + size_t(frameCount * tagCount) * kMd3TagBytes;
}

// first is a Console().Count() taken before the action under test, so only lines written since
// then are returned.
std::vector<std::string> LinesSince(size_t first) {
    const auto lines = Console().Lines();
    return {lines.begin() + long(first), lines.end()};
}

}  // namespace

TEST(ReadMD3, ReadsTheFixtureAndHidesTheLastFrame) {
    for (const auto& ident : {std::array<char, 4>{'I', 'D', 'P', '3'}, std::array<char, 4>{'i', 'd', 'p', '3'}}) {
        const auto bytes = MakeModel(21, ident);
        TMD3Model model;
        ASSERT_TRUE(model.ReadMD3FromMemory(bytes.data(), bytes.size(), "m.md3"));
        // The file holds 21 frames; the last one is left out of the count, yet Frames, Tags and
        // FrameVertices keep its data.
        EXPECT_EQ(model.FrameCount, 20);
        EXPECT_EQ(model.Header.FrameCount, 20);
        EXPECT_EQ(model.FirstFrame, 0);
        EXPECT_EQ(model.Frames.size(), 21u);
        EXPECT_EQ(model.Tags.size(), 21u);
        // Tags are stored per frame, and with one tag per frame entry 1 is frame 1's copy of
        // tag_0.
        EXPECT_EQ(model.Tags[1].Name, "tag_0");
        ASSERT_EQ(model.Surfaces.size(), 1u);
        const TMD3Surface& mesh = model.Surfaces[0];
        EXPECT_EQ(mesh.Header.Name, "plate");
        // The shader names sit after the triangles, where the surface header points.
        ASSERT_EQ(mesh.Shaders.size(), 1u);
        EXPECT_EQ(mesh.Shaders[0].Name, "plate.tga");
        EXPECT_EQ(mesh.Triangles.size(), 2u);
        EXPECT_EQ(mesh.FrameVertices.size(), 21u * 4);
        // With 4 vertices per frame, entry 4 * 20 + 2 is vertex 2 of frame 20, the hidden last
        // frame.
        EXPECT_EQ(mesh.FrameVertices[4 * 20 + 2].X, 20 * 64);
        EXPECT_EQ(mesh.FrameVertices[2].Z, 64);
        EXPECT_FLOAT_EQ(mesh.SurfaceTexCoords[3].S, 0.75f);
    }
}

// Every case spoils a fresh copy of the same valid 3-frame file in one place, so the reported
// reason can only come from that damage.
TEST(ReadMD3, RefusesDamagedFilesWithOneLineNamingTheFault) {
    const int frames = 3;
    const size_t surface = FirstSurfaceAt(frames);
    using Damage = std::function<void(std::vector<uint8_t>&)>;
    struct TCase {
        const char* what;
        Damage damage;
        // Only a part of the message has to match; the file name in front of it is checked
        // separately.
        const char* reason;
    };
    // Some expectations depend on the order of the reader's checks: 1000 vertices overrun the
    // texture coordinates before the vertex records are looked at. The huge triangle count,
    // 0x20000000 times 12 bytes, exceeds 32 bits, so the size must not be computed in 32-bit
    // arithmetic. Triangles directly follow the surface header, so + 4 is the second index of
    // triangle 0 and + 12 + 8 the third index of triangle 1. With 4 vertices the valid indices are
    // 0 to 3, making 4 the first bad one.
    const TCase cases[] = {
        {"ident", [](auto& b) { b[3] = '2'; }, "not an MD3 model"},
        {"version 16", [](auto& b) { PutI32(b, 4, 16); }, "version 16"},
        {"short header", [](auto& b) { b.resize(100); }, "shorter than the header"},
        {"negative frames", [](auto& b) { PutI32(b, kMd3HeaderFrameCountAt, -1); }, "negative count"},
        {"frames beyond end", [](auto& b) { PutI32(b, kMd3HeaderFrameCountAt, 0x7FFFFFFF); }, "frame records beyond"},
        {"tags beyond end", [](auto& b) { PutI32(b, kMd3HeaderFrameCountAt + 4, 0x40000000); }, "tag records beyond"},
        {"257 surfaces", [](auto& b) { PutI32(b, kMd3HeaderSurfaceCountAt, 257); }, "more than 256"},
        {"second surface missing", [](auto& b) { PutI32(b, kMd3HeaderSurfaceCountAt, 2); }, "surface 1 header beyond"},
        {"header end offset", [](auto& b) { PutI32(b, kMd3HeaderEndOffsetAt, int32_t(b.size() + 1)); },
         "end offset beyond"},
        {"surface frames", [=](auto& b) { PutI32(b, surface + kMd3SurfaceFrameCountAt, 2); }, "surface 0 has 2 frames"},
        {"vertex count", [=](auto& b) { PutI32(b, surface + kMd3SurfaceVertexCountAt, 1000); },
         "surface 0 texture coordinate offset beyond"},
        {"triangle count", [=](auto& b) { PutI32(b, surface + kMd3SurfaceTriangleCountAt, 0x20000000); },
         "surface 0 triangle offset beyond"},
        {"negative triangle offset", [=](auto& b) { PutI32(b, surface + kMd3SurfaceTrianglesOffsetAt, -12); },
         "surface 0 triangle offset beyond"},
        {"shader offset", [=](auto& b) { PutI32(b, surface + kMd3SurfaceShadersOffsetAt, 0x7FFFFF00); },
         "surface 0 shader offset beyond"},
        {"vertex offset", [=](auto& b) { PutI32(b, surface + kMd3SurfaceVerticesOffsetAt, int32_t(b.size())); },
         "surface 0 vertex offset beyond"},
        {"end offset 0", [=](auto& b) { PutI32(b, surface + kMd3SurfaceEndOffsetAt, 0); }, "surface 0 end offset"},
        {"end offset past file", [=](auto& b) { PutI32(b, surface + kMd3SurfaceEndOffsetAt, 1 << 30); },
         "surface 0 end offset"},
        {"index = vertex count", [=](auto& b) { PutI32(b, surface + kMd3SurfaceHeaderBytes + 4, 4); },
         "surface 0 triangle 0 vertex index 4 out of range"},
        {"negative index", [=](auto& b) { PutI32(b, surface + kMd3SurfaceHeaderBytes + 12 + 8, -1); },
         "surface 0 triangle 1 vertex index -1 out of range"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        auto bytes = MakeModel(frames);
        c.damage(bytes);
        TMD3Model model;
        const size_t first = Console().Count();
        EXPECT_FALSE(model.ReadMD3FromMemory(bytes.data(), bytes.size(), "sc1-vy.md3"));
        // A refused file must leave nothing half-loaded behind, since callers see the model as
        // empty by its frame count of 0.
        EXPECT_EQ(model.FrameCount, 0);
        EXPECT_TRUE(model.Surfaces.empty());
        EXPECT_TRUE(model.Frames.empty());
        // The reader writes no console line itself: the one line is for its caller to place.
        EXPECT_TRUE(LinesSince(first).empty());
        EXPECT_THAT(model.ReadFailure, StartsWith("sc1-vy.md3: "));
        EXPECT_THAT(model.ReadFailure, HasSubstr(c.reason));
    }
}

TEST(ReadMD3, EveryTruncationIsRefusedAndAnEmptyFileSilently) {
    const auto bytes = MakeModel(2);
    // Runs up to one byte short of the whole file, so even the smallest cut must be noticed. Size
    // 0 is kept apart because it is refused without a failure text.
    for (size_t size = 1; size < bytes.size(); ++size) {
        TMD3Model model;
        EXPECT_FALSE(model.ReadMD3FromMemory(bytes.data(), size, "cut.md3")) << size;
        EXPECT_TRUE(model.Surfaces.empty());
    }
    const size_t first = Console().Count();
    TMD3Model model;
    EXPECT_FALSE(model.ReadMD3FromMemory(bytes.data(), 0, "missing.md3"));
    EXPECT_TRUE(model.ReadFailure.empty());
    // A path that cannot be opened behaves like an empty file: false, with ReadFailure left empty
    // so the caller has nothing to report.
    EXPECT_FALSE(model.ReadMD3("/nonexistent/missing.md3"));
    EXPECT_TRUE(model.ReadFailure.empty());
    EXPECT_TRUE(LinesSince(first).empty());
}

// The value is rounded, with halves going to the even number, and then wrapped by the frame count:
// 2.5 gives 2, 3.5 gives 4, and 25 of 20 frames gives 5. Negative values and NaN give 0. With loop
// set, a result of 0 becomes 1, so 1000 wraps to 0 and shows frame 1. The next frame is current +
// 1 wrapped, which may still be 0 in a loop, as 999 shows with 19 followed by 0.
TEST(TMD3Model, SelectFrameWrapsRoundsAndKeepsTheLoopOffItsRestingFrame) {
    struct TCase {
        float value;
        bool loop;
        int current, next;
    };
    const TCase cases[] = {
        {0, false, 0, 1},   {20, false, 0, 1},  {25, false, 5, 6},   {19, false, 19, 0},
        {2.5f, false, 2, 3}, {3.5f, false, 4, 5}, {0.49f, false, 0, 1}, {-3, false, 0, 1},
        {0, true, 1, 2},    {0.4f, true, 1, 2}, {1000, true, 1, 2},  {999, true, 19, 0},
        {NAN, false, 0, 1},
    };
    TMD3Model model;
    // Selection needs only the count, so no model has to be read.
    model.FrameCount = 20;
    for (const TCase& c : cases) {
        ASSERT_TRUE(model.SelectFrame(c.value, c.loop));
        EXPECT_EQ(model.CurrentFrame, c.current) << c.value << (c.loop ? " loop" : "");
        EXPECT_EQ(model.NextFrame, c.next) << c.value;
    }
    // Without a positive count there is nothing to wrap by, so selection must report failure
    // rather than divide by zero.
    for (int frameCount : {0, -1}) {
        model.FrameCount = frameCount;
        EXPECT_FALSE(model.SelectFrame(0, false));
    }
}

TEST(DrawModel, SendsFlippedTexCoordsDecodedNormalsAndScaledPositions) {
    // Normal bytes: longitude a quarter turn (low 64 of 255), latitude 0: close to the x axis.
    const auto bytes = MakeModel(3, {'I', 'D', 'P', '3'}, 15, 64, 0);
    TMD3Model model;
    ASSERT_TRUE(model.ReadMD3FromMemory(bytes.data(), bytes.size(), "m.md3"));
    // One texture name per surface, in surface order.
    const std::vector<GLuint> textures{7};
    TModelPose pose;
    TGLRecorder recorder;
    // Frame 2 blended towards frame 0 by a fraction of 0, so the plate is expected exactly at x =
    // 2.
    DrawModel(model, textures, 2, 0, 0, pose);
    const auto& calls = recorder.Calls();
    ASSERT_GE(calls.size(), 7u);
    EXPECT_EQ(calls[0], "glBindTexture(3553, 7)");
    // Both triangles in one draw from the arrays, which are switched off again afterwards.
    EXPECT_THAT(recorder.CallsNamed("glDrawElements"), ::testing::ElementsAre("glDrawElements(4, 6, 5125, ptr)"));
    // One array each for texture coordinates, normals and positions.
    EXPECT_EQ(recorder.CallsNamed("glEnableClientState").size(), 3u);
    EXPECT_EQ(recorder.CallsNamed("glDisableClientState").size(), 3u);
    const auto texCoords = recorder.CallsNamed("glTexCoord2f");
    const auto normals = recorder.CallsNamed("glNormal3f");
    const auto vertices = recorder.CallsNamed("glVertex3f");
    ASSERT_EQ(vertices.size(), 6u);
    // Triangles (0, 1, 2) and (0, 2, 3); vertex i has s = i / 4 and t = 0.25, sent as 0.75.
    const int order[6] = {0, 1, 2, 0, 2, 3};
    // The corner positions MakeModel gives vertices 0 to 3, after division by 64.
    const double ys[4] = {-1, 1, 1, -1}, zs[4] = {-1, -1, 1, 1};
    // The byte is scaled by 255, not 256, so 64 is slightly past a quarter turn: about 1.577
    // radians, with a sine near 1 and a cosine near -0.006.
    const double longitude = 64 * 2 * M_PI / 255;
    for (int k = 0; k < 6; ++k) {
        const int i = order[k];
        EXPECT_EQ(Arguments(texCoords[k]), (std::vector<double>{i / 4.0, 0.75})) << k;
        EXPECT_EQ(Arguments(vertices[k]), (std::vector<double>{2, ys[i], zs[i]})) << k;
        const auto n = Arguments(normals[k]);
        ASSERT_EQ(n.size(), 3u);
        EXPECT_NEAR(n[0], std::sin(longitude), 1e-5);
        EXPECT_NEAR(n[1], 0, 1e-5);
        EXPECT_NEAR(n[2], std::cos(longitude), 1e-5);
    }
    // Halfway between frame 2 and frame 0 the plate stands at x = 1.
    recorder.Clear();
    DrawModel(model, textures, 2, 0, 0.5f, pose);
    EXPECT_EQ(Arguments(recorder.CallsNamed("glVertex3f")[0])[0], 1);
    // Frames the surface does not have draw nothing rather than reading past its vertices.
    recorder.Clear();
    // Three frames of 4 vertices make 12 entries, so frame 3 would begin at index 12, just past
    // the end.
    DrawModel(model, textures, 3, 0, 0, pose);
    EXPECT_TRUE(recorder.Calls().empty());
}

TEST(NormalTable, EveryEntryIsAUnitVectorAndZeroBytesPointUp) {
    // Steps of 5 and 7 sample 52 by 37 entries, spread over both byte ranges.
    for (int low = 0; low < 256; low += 5)
        for (int high = 0; high < 256; high += 7) {
            const auto& n = NormalTable[size_t(low)][size_t(high)];
            EXPECT_NEAR(n[0] * n[0] + n[1] * n[1] + n[2] * n[2], 1.0, 1e-12);
        }
    EXPECT_EQ(NormalTable[0][0][2], 1.0);
}

// Constructing folder_ installs the shared loader, so test bodies can write models and build
// effects at once. Members are destroyed in reverse order: the loader and folder go first, while
// the recorder still exists.
class CharacterEffectTest : public ::testing::Test {
protected:
    TGLRecorder recorder_;
    md3fixtures::TAssetFolder folder_;
};

TEST_F(CharacterEffectTest, LoadsThroughTheLoaderWithParametersInOrderAndOneTexturePerSurface) {
    // The trailing arguments ask for 64 units per step, one tag and two surfaces; the second
    // surface is what makes the per-surface counts below meaningful.
    folder_.Write("sc1-vy.md3", MakeModel(21, {'I', 'D', 'P', '3'}, 15, 0, 0, 64, 1, 2));
    TCharacterEffect effect("sc1-vy.md3", "missing.bmp");
    const char* names[] = {"X-Position", "Y-Position", "Z-Position", "Scale", "X-Rotation",
                           "Y-Rotation", "Z-Rotation", "Flash",      "Light", "Frame"};
    ASSERT_EQ(effect.Parameters.Count(), 10);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(effect.Parameters.Items(i).Name, names[i]);
    EXPECT_EQ(effect.Parameters.Items(4).ValueUnit, "\xC2\xB0");
    // The track's upper end comes from the loaded model: 21 frames in the file, 20 reported.
    EXPECT_EQ(effect.Parameters.Items(9).MaxValue, 20);
    EXPECT_FALSE(effect.LoopModel);
    ASSERT_EQ(effect.Model.Surfaces.size(), 2u);
    // The named picture was never written to the folder, yet each surface still gets its entry,
    // which keeps these lists parallel to the surfaces.
    EXPECT_EQ(effect.Images.size(), 2u);
    EXPECT_EQ(effect.SurfaceTextures.size(), 2u);
    EXPECT_FLOAT_EQ(effect.Model.FrameRate, 30);
    // Create again rebuilds the parameters, "Frame" included.
    effect.Create();
    EXPECT_EQ(effect.Parameters.Count(), 10);
    // Counted after Create, so only what Start writes is compared.
    const size_t first = Console().Count();
    effect.Start(1);
    EXPECT_EQ(LinesSince(first), std::vector<std::string>{"MeshanimationEffect.start"});
}

TEST_F(CharacterEffectTest, RenderDrawsTheFrameTheTrackSelects) {
    folder_.Write("skool-loop.md3", MakeModel(21));
    folder_.Write("sc4-fahne.md3", MakeModel(21));
    struct TCase {
        const char* model;
        float frame;
        double drawnX;
        float rangeEnd;
    };
    // A plain model's track ends at its frame count, and 20 wraps to frame 0. The loop model's
    // track runs to 1000 instead: both ends select frame 1, and 45 wraps to 5. The 2.5 case
    // drawing exactly x = 2 also shows that Render does not blend neighbouring frames there.
    const TCase cases[] = {
        {"sc4-fahne.md3", 20, 0, 20},     {"sc4-fahne.md3", 2.5f, 2, 20},  {"sc4-fahne.md3", 3.5f, 4, 20},
        {"skool-loop.md3", 0, 1, 1000}, {"skool-loop.md3", 1000, 1, 1000}, {"skool-loop.md3", 45, 5, 1000},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.model) + " " + std::to_string(c.frame));
        TCharacterEffect effect(c.model, "");
        // Loop behaviour is chosen by the model's file name, not by anything in the file; both
        // files here have identical contents.
        EXPECT_EQ(effect.LoopModel, std::string(c.model) == "skool-loop.md3");
        EXPECT_EQ(effect.Parameters.Find("Frame")->MaxValue, c.rangeEnd);
        md3fixtures::SetEveryTrack(effect, 0);
        md3fixtures::SetTrack(effect, "Frame", c.frame);
        effect.Active = true;
        // Drops whatever loading recorded, so calls[0] below is the first call of Render itself.
        recorder_.Clear();
        effect.Render(1.0f);
        const auto& calls = recorder_.Calls();
        ASSERT_GE(calls.size(), 2u);
        EXPECT_EQ(calls[0], "glDisable(3042)");
        EXPECT_EQ(calls[1], "glPushMatrix()");
        EXPECT_EQ(calls.back(), "glPopMatrix()");
        const auto vertices = recorder_.CallsNamed("glVertex3f");
        ASSERT_EQ(vertices.size(), 6u);
        for (const auto& v : vertices) EXPECT_EQ(Arguments(v)[0], c.drawnX);
        // Every other track was set to 0, or the nearest value its range allows, and the last
        // scale call still comes out as 0.001 instead of a zero scale that would collapse the
        // matrix.
        EXPECT_EQ(recorder_.CallsNamed("glScalef").back(), "glScalef(0.001, 0.001, 0.001)");
    }
}

TEST_F(CharacterEffectTest, MissingOrOneFrameModelsDrawNothing) {
    folder_.Write("still.md3", MakeModel(1));
    for (const char* name : {"absent.md3", "still.md3"}) {
        SCOPED_TRACE(name);
        TCharacterEffect effect(name, "");
        // A one-frame file loses its only frame to the hidden last one, so it ends up with the
        // same count as an absent file.
        EXPECT_EQ(effect.Model.FrameCount, 0);
        md3fixtures::SetEveryTrack(effect, 0);
        effect.Active = true;
        recorder_.Clear();
        effect.Render(1.0f);
        EXPECT_TRUE(recorder_.CallsNamed("glDraw").empty());
    }
}
