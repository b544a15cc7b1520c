// The four real models of the shared test data: the reader's counts and md3dump's listing match
// the files' own headers, and the effect draws the frame its track selects.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "assets/Loader.h"
#include "assets/TextureImage.h"
#include "effects/CharacterEffect.h"
#include "effects/CharacterFireFixtures.h"
#include "support/GLRecorder.h"

using md3fixtures::Arguments;

namespace {

// Returns an empty path when the variable is unset. The tests turn an empty or nonexistent folder
// into a skip, so a machine without the models does not fail.
std::filesystem::path Md3Folder() {
    const char* root = std::getenv("TARVEX_REALDATA_DIR");
    return root ? std::filesystem::path(root) / "md3" : std::filesystem::path();
}

// Assembles a little-endian value in unsigned arithmetic, so a top byte of 0x80 or more is never
// shifted into a signed sign bit. There is no bounds check: at + 3 must lie inside bytes.
int32_t RawI32(const std::vector<uint8_t>& bytes, size_t at) {
    return int32_t(uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
                   uint32_t(bytes[at + 3]) << 24);
}

// Merges the tool's error stream into the returned text so that a refusal message can be matched
// too. The path stands in single quotes, which keeps spaces intact but means it must not contain a
// single quote itself. status receives pclose's wait status, not the bare exit code, or -1 if the
// pipe could not be opened.
std::string RunMd3Dump(const std::string& file, int& status) {
    const std::string command = std::string(MD3DUMP_PATH) + " '" + file + "' 2>&1";
    std::FILE* pipe = popen(command.c_str(), "r");
    std::string output;
    char buffer[512];
    while (pipe && std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
    status = pipe ? pclose(pipe) : -1;
    return output;
}

const char* const kModels[] = {"torch/torch.md3", "shotgun/shotgun.md3", "sorceress/lower.md3", "neko/upper.md3"};

}  // namespace

TEST(Md3RealData, CountsMatchTheFilesOwnHeaders) {
    const auto folder = Md3Folder();
    if (folder.empty() || !std::filesystem::is_directory(folder)) GTEST_SKIP() << "no real MD3 models at " << folder;
    for (const char* name : kModels) {
        SCOPED_TRACE(name);
        const std::string path = (folder / name).string();
        std::vector<uint8_t> bytes;
        // The raw bytes are loaded apart from the reader, so the expected counts below do not come
        // from the code under test.
        ASSERT_TRUE(ReadWholeFile(path, kMd3MaxFileBytes, bytes));
        TMD3Model model;
        ASSERT_TRUE(model.ReadMD3(path));
        // Ident (4), version (4), name (64) and flags (4) come first in an MD3 header, so the
        // frame count sits at 4 + 4 + 64 + 4 = 76, followed by the tag and surface counts.
        const int32_t frames = RawI32(bytes, 76), tags = RawI32(bytes, 80), surfaces = RawI32(bytes, 84);
        // The reader reports one frame fewer than the file holds but still stores them all, hence
        // the different expectations for FrameCount and Frames.
        EXPECT_EQ(model.FrameCount, frames - 1);
        EXPECT_EQ(model.Frames.size(), size_t(frames));
        EXPECT_EQ(model.Tags.size(), size_t(frames) * size_t(tags));
        ASSERT_EQ(model.Surfaces.size(), size_t(surfaces));
        std::string expected = "ident IDP3 version 15 frames " + std::to_string(frames) + " tags " +
                               std::to_string(tags) + " surfaces " + std::to_string(surfaces) + "\n";
        // Walk the surface chain by the files' own offsets, independently of the reader.
        size_t start = size_t(RawI32(bytes, 100));
        for (int s = 0; s < surfaces; ++s) {
            const TMD3SurfaceHeader& h = model.Surfaces[size_t(s)].Header;
            EXPECT_EQ(h.FrameCount, RawI32(bytes, start + 72));
            EXPECT_EQ(h.VertexCount, RawI32(bytes, start + 80));
            EXPECT_EQ(h.TriangleCount, RawI32(bytes, start + 84));
            // The frame record's bounds enclose frame 0's vertices.
            for (int i = 0; i < h.VertexCount; ++i) {
                // Vertices are stored frame after frame, so the first VertexCount entries are
                // frame 0.
                const TMD3Vertex& v = model.Surfaces[size_t(s)].FrameVertices[size_t(i)];
                // Positions are whole 64ths of a unit; the 0.05 tolerance is a little over three
                // such steps.
                const float p[3] = {v.X / 64.0f, v.Y / 64.0f, v.Z / 64.0f};
                for (int c = 0; c < 3; ++c) {
                    EXPECT_GE(p[c], model.Frames[0].BoundsMin[size_t(c)] - 0.05f);
                    EXPECT_LE(p[c], model.Frames[0].BoundsMax[size_t(c)] + 0.05f);
                }
            }
            // No newline is added here, because the listing built below cuts each surface line at
            // its bounds and drops the line end with them.
            expected += "surface " + std::to_string(s) + " \"" + h.Name + "\" frames " +
                        std::to_string(h.FrameCount) + " vertices " + std::to_string(h.VertexCount) +
                        " triangles " + std::to_string(h.TriangleCount);
            // A surface's end offset counts from its own start, so adding it gives the next
            // surface.
            start += size_t(RawI32(bytes, start + 104));
        }
        int status = 0;
        const std::string output = RunMd3Dump(path, status);
        EXPECT_EQ(status, 0);
        // md3dump's lines without the bounds text.
        std::string listed;
        size_t at = 0;
        while (at < output.size()) {
            size_t end = output.find('\n', at);
            // If the last line has no newline, end is npos and the oversized length is clamped by
            // substr; at then moves to the end and stops the loop.
            std::string line = output.substr(at, end - at);
            const size_t bounds = line.find(" bounds ");
            listed += bounds == std::string::npos ? line + "\n" : line.substr(0, bounds);
            at = end == std::string::npos ? output.size() : end + 1;
        }
        EXPECT_EQ(listed, expected);
    }
    int status = 0;
    const std::string output = RunMd3Dump((folder / "COPYRIGHT.openarena-data").string(), status);
    // WEXITSTATUS extracts the exit code 1 from the wait status, which is a different number.
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_THAT(output, ::testing::HasSubstr("not an MD3 model"));
}

TEST(Md3RealData, EffectDrawsTheSelectedFrameAndTheSurfacelessModelNothing) {
    const auto folder = Md3Folder();
    if (folder.empty() || !std::filesystem::is_directory(folder)) GTEST_SKIP() << "no real MD3 models at " << folder;
    TGLRecorder recorder;
    {
        // The effect reads its model while it is constructed, so the loader has to be in place
        // first.
        Loader = std::make_unique<TLoader>(TAssetSource::Folder((folder / "neko").string() + "/"));
        TCharacterEffect effect("upper.md3", "");
        EXPECT_EQ(effect.Model.FrameCount, 277);
        md3fixtures::SetEveryTrack(effect, 0);
        // Must follow SetEveryTrack, which would otherwise put the frame back to 0.
        md3fixtures::SetTrack(effect, "Frame", 100);
        effect.Active = true;
        effect.Render(1.0f);
        EXPECT_TRUE(recorder.CallsNamed("glBegin").empty());
    }
    {
        Loader = std::make_unique<TLoader>(TAssetSource::Folder((folder / "sorceress").string() + "/"));
        TCharacterEffect effect("lower.md3", (folder / "sorceress" / "drowbody.tga").string());
        ASSERT_EQ(effect.Model.FrameCount, 324);
        ASSERT_EQ(effect.Model.Surfaces.size(), 1u);
        EXPECT_NE(effect.Images[0]->Image, nullptr);
        const TMD3Surface& legs = effect.Model.Surfaces[0];
        for (const float frame : {0.0f, 200.0f, 324.0f}) {
            md3fixtures::SetEveryTrack(effect, 0);
            md3fixtures::SetTrack(effect, "Frame", frame);
            effect.Active = true;
            recorder.Clear();
            effect.Render(1.0f);
            // The track's upper end, 324, wraps to frame 0, while 0 and 200 select themselves.
            const int shown = int(frame) % 324;
            const auto vertices = recorder.CallsNamed("glVertex3f");
            ASSERT_EQ(vertices.size(), legs.Triangles.size() * 3);
            const TMD3Vertex& v =
                legs.FrameVertices[size_t(shown) * size_t(legs.Header.VertexCount) + size_t(legs.Triangles[0].Indices[0])];
            const auto drawn = Arguments(vertices[0]);
            EXPECT_NEAR(drawn[0], v.X / 64.0, 1e-4) << frame;
            EXPECT_NEAR(drawn[1], v.Y / 64.0, 1e-4) << frame;
            EXPECT_NEAR(drawn[2], v.Z / 64.0, 1e-4) << frame;
        }
    }
    // The loader is shared by the whole program; the inner scopes have already destroyed both
    // effects that used it.
    Loader.reset();
}
