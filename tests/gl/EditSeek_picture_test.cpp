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

// The last effect of the list: reads the picture edit mode draws at each of the times, seeking to
// the next one after each, then ends the loop.
class TGrabEffect : public TEffect {
public:
    void Render(float time) override {
        if (!TarvexForm || !TarvexForm->Edit || std::fabs(time - float(TarvexForm->Edit->Time())) > 1e-6f) return;
        if (Pictures.size() >= Times.size()) return;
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
        if (Pictures.size() < Times.size())
            TarvexForm->Edit->Seek(Times[Pictures.size()]);
        else
            QuitRequested = true;
    }
    std::vector<double> Times;
    std::vector<TRgbaPicture> Pictures;
};

class TGrabForm : public TDemoWindow {
public:
    explicit TGrabForm(std::vector<double> times) : times_(std::move(times)) {}
    void LoadDemoData() override {
        TDemoWindow::LoadDemoData();
        auto grab = std::make_unique<TGrabEffect>();
        grab->StartTime = 0;
        grab->EndTime = 1 << 30;
        grab->Times = times_;
        Grab = grab.get();
        EffectList->Add(std::move(grab));
    }
    TGrabEffect* Grab = nullptr;

private:
    std::vector<double> times_;
};

TEST(EditSeekPicture, TheFrameAfterASeekIsTheCapturesPicture) {
    const fs::path folder = fs::temp_directory_path() / ("tarvex-editseek-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    // Water, characters and the motion-blur newspaper; the jet and its propellers; greetings with
    // text plates; the fire, which draws from the program-wide generator, after earlier seeks.
    const double times[] = {150.0, 16.0, 95.0, 100.0, 48.0, 45.0, 49.5};
    for (double t : times) {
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
    settings.EditAt = times[0];
    std::vector<TRgbaPicture> pictures;
    TDemoRunHooks hooks;
    hooks.MakeWindow = [&times] { return std::make_unique<TGrabForm>(std::vector<double>(std::begin(times), std::end(times))); };
    hooks.AfterRun = [&pictures](TDemoWindow& window) {
        if (TGrabEffect* grab = static_cast<TGrabForm&>(window).Grab) pictures = std::move(grab->Pictures);
    };
    EXPECT_EQ(RunDemo(std::move(settings), hooks).Status, 0);
    {
        ASSERT_EQ(pictures.size(), std::size(times));
        for (size_t i = 0; i < std::size(times); ++i) {
            const double t = times[i];
            const TRgbaPicture& got = pictures[i];
            char name[64];
            std::snprintf(name, sizeof name, "frame_%07.3f.png", t);
            const TRgbaPicture expected = ReadPng((folder / name).string());
            ASSERT_GT(expected.Width, 0) << name;
            ASSERT_EQ(got.Width, expected.Width) << t;
            ASSERT_EQ(got.Height, expected.Height) << t;
            // Stated tolerance: Mesa's software renderer gives the same bytes here; the demo times
            // differ only in the last bit of a float (the capture clock counts microseconds), and
            // another renderer may round a blend differently.
            size_t off = 0;
            double sum = 0;
            for (size_t p = 0; p < got.Pixels.size(); p += 4)
                for (size_t c = 0; c < 3; ++c) {
                    const int difference = std::abs(int(got.Pixels[p + c]) - int(expected.Pixels[p + c]));
                    sum += difference;
                    if (difference > 8) ++off;
                }
            const double values = double(got.Pixels.size()) / 4 * 3;
            EXPECT_LT(sum / values, 0.5) << "mean difference at " << t << " s";
            // A fire drawn from another point of the generator's sequence, or a propeller trail
            // left from before the seek, puts several hundred values more than 8 apart.
            EXPECT_LT(double(off) / values, 0.0001) << "values more than 8 apart at " << t << " s: " << off;
        }
    }
    fs::remove_all(folder);
}

}  // namespace
