// The ES renderer's contract: the whole production, played as the capture plays it, calls no GL or
// GLU entry point that our GL 1.1 over OpenGL ES 3.0 does not carry out. The export's framebuffer
// and pixel-buffer objects and the stills' read-back are called once at the end, as capture calls
// them.
//
// The census runs on the system's OpenGL 1.1: which entry points the program calls does not depend
// on what fills the tables, and there the tables are bound before the first window, so the census
// sees the calls of the start state too (the ES renderer binds its tables only once a window has
// its context).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "OffscreenTarget.h"
#include "common/Production.h"
#include "engine/Clock.h"
#include "engine/FramePixels.h"
#include "engine/Gles3Binding.h"
#include "shell/DemoRun.h"
#include "support/GLCallCensus.h"

namespace {

// The capture's step for its run-ups: every effect is drawn in at least one frame of it.
constexpr double kFramesPerSecond = 10.0;

}  // namespace

TEST(CallCoverage, TheWholeProductionCallsOnlyWhatTheEsRendererCarriesOut) {
    std::unique_ptr<TGLCallCensus> census;
    std::set<std::string> called;
    TDemoRunSettings settings;
    settings.Program = "call_coverage_test";
    settings.Renderer = TRenderer::Gl1;
    settings.Assets = TAssetSource::Archive(TARVEX_DATA_ARCHIVE);
    settings.Seed = kCaptureSeed;
    settings.Clock = std::make_unique<TFixedStepClock>(kFramesPerSecond);
    TDemoRunHooks hooks;
    hooks.MakeWindow = [&census] {
        census = std::make_unique<TGLCallCensus>();
        return std::make_unique<TDemoWindow>(kDesignClientWidth, kDesignClientHeight);
    };
    hooks.AfterRun = [&](TDemoWindow& window) {
        window.MakeCurrent();
        ReadFramePixels(0, 0, 16, 16);
        TOffscreenTarget target;
        TPixelReadback readback;
        std::vector<uint8_t> frame(64 * 64 * 4);
        EXPECT_TRUE(target.Create(64, 64));
        target.Bind();
        EXPECT_TRUE(readback.Create(64, 64));
        readback.Start();
        EXPECT_TRUE(readback.TakeOldest(frame.data()));
        called = census->Called();
        census.reset();
    };
    const TDemoRunResult result = RunDemo(std::move(settings), hooks);
    ASSERT_EQ(result.Status, 0);
    EXPECT_TRUE(result.UnloadedAssets.empty()) << result.UnloadedAssets;

    // Sanity: the census saw the production draw (immediate mode, the display list, the projection, client arrays, the export).
    for (const char* name : {"glBegin", "glCallList", "gluPerspective", "glDrawElements", "glBindFramebuffer"})
        EXPECT_EQ(called.count(name), 1u) << name;
    const std::vector<std::string>& carriedOut = Gles3EntryPoints();
    const std::set<std::string> subset(carriedOut.begin(), carriedOut.end());
    std::vector<std::string> outside;
    for (const std::string& name : called)
        if (!subset.count(name)) outside.push_back(name);
    std::string list;
    for (const std::string& name : outside) list += " " + name;
    EXPECT_THAT(outside, ::testing::IsEmpty()) << "called by the production, not carried out by the ES renderer:" << list;
}
