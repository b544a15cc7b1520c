// A frame drawn right after edit mode seeks to a time shows what the capture tool shows at that
// time: the production from the build's archive, on the offscreen GL context.
#include <gtest/gtest.h>

#include <png.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "common/Production.h"
#include "effects/Effect.h"
#include "engine/Renderer.h"
#include "engine/Clock.h"
#include "engine/GLBinding.h"
#include "shell/DemoRun.h"
#include "shell/DemoWindow.h"
#include "shell/EditHooks.h"
#include "shell/EditMode.h"

namespace {

namespace fs = std::filesystem;

struct TRgbaPicture {
    int Width = 0, Height = 0;
    std::vector<uint8_t> Pixels;  // top row first
};

TRgbaPicture ReadPng(const std::string& path) {
    TRgbaPicture picture;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return picture;
    image.format = PNG_FORMAT_RGBA;
    picture.Pixels.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, picture.Pixels.data(), 0, nullptr)) return {};
    picture.Width = int(image.width);
    picture.Height = int(image.height);
    return picture;
}

struct TGrabPlan {
    std::vector<double> Times;  // the first is where edit mode starts (--at), the others are sought
    int GrabFrame = 1;
    bool SeekAround = false;
};

// Edit mode with a look at each frame after its effects: reads the picture drawn at each of the
// times, on the `GrabFrame`-th frame drawn there (a paused frame is drawn again and again), then seeks
// to the next one, by way of two other times when `SeekAround` is set (seeks before one frame count
// as one), and ends the loop after the last.
class TGrabHooks : public TEditHooks {
public:
    TGrabHooks(TDemoWindow& window, TGrabPlan plan) : TEditHooks(window, Settings(plan)), window_(window), plan_(std::move(plan)) {}

    void AfterEffects(float time) override {
        Grab(time);
        TEditHooks::AfterEffects(time);
    }
    std::vector<TRgbaPicture> Pictures;

private:
    static TEditModeSettings Settings(const TGrabPlan& plan) {
        TEditModeSettings settings;
        settings.At = plan.Times[0];
        return settings;
    }
    void Grab(float time) {
        if (std::fabs(time - float(Session()->Time())) > 1e-6f || Pictures.size() >= plan_.Times.size()) return;
        if (++framesAtTime_ < plan_.GrabFrame) return;
        framesAtTime_ = 0;
        GLint view[4] = {0, 0, 0, 0};
        GL.glGetIntegerv(GL_VIEWPORT, view);
        TRgbaPicture& picture = Pictures.emplace_back();
        picture.Width = view[2];
        picture.Height = view[3];
        std::vector<uint8_t> bottomUp(size_t(view[2]) * size_t(view[3]) * 4);
        GL.glPixelStorei(GL_PACK_ALIGNMENT, 1);
        GL.glReadPixels(view[0], view[1], view[2], view[3], GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
        picture.Pixels.resize(bottomUp.size());
        const size_t rowBytes = size_t(view[2]) * 4;
        for (int y = 0; y < view[3]; ++y)
            std::copy_n(&bottomUp[size_t(view[3] - 1 - y) * rowBytes], rowBytes, &picture.Pixels[size_t(y) * rowBytes]);
        if (Pictures.size() == plan_.Times.size()) return window_.RequestQuit();
        if (plan_.SeekAround) {
            Session()->Seek(95.0);
            Session()->Seek(20.0);
        }
        Session()->Seek(plan_.Times[Pictures.size()]);
    }

    TDemoWindow& window_;
    TGrabPlan plan_;
    int framesAtTime_ = 0;
};

struct TSeekCase {
    const char* Name;
    std::vector<double> Times;  // as in TGrabPlan
    int GrabFrame;
    bool SeekAround;
};

// Water, characters and the motion-blur newspaper; the jet and its propellers; greetings with text
// plates; the fire, which draws from the program-wide generator, after earlier seeks. A paused
// frame drawn again (the third frame at a time) must not move the fire or the trails on.
const TSeekCase kSeekCases[] = {
    {"FirstFrames", {150.0, 16.0, 95.0, 100.0, 48.0, 45.0, 49.5}, 1, false},
    {"StartedInTheFirePausedFramesSeekSequences", {48.0, 100.0, 45.0, 95.0, 49.5}, 3, true},
};

void PrintTo(const TSeekCase& seekCase, std::ostream* out) { *out << seekCase.Name; }

class EditSeekPicture : public ::testing::TestWithParam<TSeekCase> {};

TEST_P(EditSeekPicture, TheFrameAfterASeekIsTheCapturesPictureToTheBit) {
    const TSeekCase& seekCase = GetParam();
    const fs::path folder = fs::temp_directory_path() / ("tarvex-editseek-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    for (double t : seekCase.Times) {
        char command[1024];
        std::snprintf(command, sizeof command, "%s --renderer %s --times %.2f --archive %s -o %s > /dev/null 2>&1",
                      CAPTURE_PATH, RendererName(SelectedRenderer()), t, TARVEX_DATA_ARCHIVE, folder.string().c_str());
        ASSERT_EQ(std::system(command), 0) << command;
    }

    // One session seeks from time to time, backwards too, as a maker does: the program's run in
    // edit mode, with the capture's seed.
    TDemoRunSettings settings;
    settings.Assets = TAssetSource::Archive(TARVEX_DATA_ARCHIVE);
    settings.Seed = kCaptureSeed;
    settings.Clock = std::make_unique<TFixedStepClock>(60.0);
    TGrabPlan plan;
    plan.Times = seekCase.Times;
    plan.GrabFrame = seekCase.GrabFrame;
    plan.SeekAround = seekCase.SeekAround;
    std::vector<TRgbaPicture> pictures;
    TDemoRunHooks hooks;
    hooks.MakeFrameHooks = [&plan](TDemoWindow& window) { return std::make_unique<TGrabHooks>(window, plan); };
    hooks.AfterRun = [&pictures](TDemoWindow& window) { pictures = std::move(static_cast<TGrabHooks&>(*window.Hooks()).Pictures); };
    EXPECT_EQ(RunDemo(std::move(settings), hooks).Status, 0);
    ASSERT_EQ(pictures.size(), seekCase.Times.size());
    for (size_t i = 0; i < seekCase.Times.size(); ++i) {
        const double t = seekCase.Times[i];
        const TRgbaPicture& got = pictures[i];
        char name[64];
        std::snprintf(name, sizeof name, "frame_%07.3f.png", t);
        const TRgbaPicture expected = ReadPng((folder / name).string());
        ASSERT_GT(expected.Width, 0) << name;
        ASSERT_EQ(got.Width, expected.Width) << t;
        ASSERT_EQ(got.Height, expected.Height) << t;
        size_t off = 0;
        for (size_t p = 0; p < got.Pixels.size(); p += 4)
            for (size_t c = 0; c < 3; ++c) off += got.Pixels[p + c] != expected.Pixels[p + c];
        EXPECT_EQ(off, 0u) << "values that differ from the capture's at " << t << " s";
    }
    fs::remove_all(folder);
}

INSTANTIATE_TEST_SUITE_P(Seeks, EditSeekPicture, ::testing::ValuesIn(kSeekCases),
                         [](const ::testing::TestParamInfo<TSeekCase>& info) { return std::string(info.param.Name); });

}  // namespace
