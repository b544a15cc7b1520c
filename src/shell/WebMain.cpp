// The program in a browser page (the web build): the page (web/index.html) plays the setup dialog's
// part in HTML and calls in here once the archive is in the page's file system; the frame loop is
// the demo window's one-frame routine, run from the browser's animation frames. Nothing here ever
// blocks: the load runs one step per animation frame, so the page can show the gauge between steps.
//
// What the page calls (exported C functions):
//   tarvex_play(archive, sound)            load, then play until Escape or the timeline's end
//   tarvex_capture(archive, times, w, h)   the stills of the capture tool at those demo times
//   tarvex_escape()                        ends the play as Escape does (back to the start page)
//   tarvex_stop()                          ends the run under way (the page's Quit)
// What it is told (functions of the page's script): tarvexPageState(state), tarvexPageGauge(steps,
// total), tarvexPageFrame(demoTime, underruns), tarvexPageStill(time, png), tarvexPageError(sentence),
// tarvexPagePicture(png) and tarvexPageReady().
#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <exception>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "OffscreenTarget.h"
#include "assets/AssetSource.h"
#include "assets/Loader.h"
#include "common/PngWriter.h"
#include "common/Production.h"
#include "common/Random.h"
#include "engine/Console.h"
#include "engine/ErrorLog.h"
#include "engine/FramePixels.h"
#include "engine/GLBinding.h"
#include "music/DeviceOutput.h"
#include "music/ModulePlayer.h"
#include "platform/Window.h"
#include "production/Production.h"
#include "shell/DemoWindow.h"
#include "shell/Lifetime.h"
#include "shell/ProgressThread.h"
#include "shell/SceneScript.h"
#include "shell/SetupDialog.h"
#include "shell/TimelineSeek.h"

namespace {

// A requested time is met by the frame within a quarter of a millisecond of it (as capture's).
constexpr double kTimeTolerance = 0.00025;

void TellState(const char* state) {
    EM_ASM({ tarvexPageState(UTF8ToString($0)); }, state);
}

void TellError(const std::string& sentence) {
    EM_ASM({ tarvexPageError(UTF8ToString($0)); }, sentence.c_str());
}

void TellGauge() {
    EM_ASM({ tarvexPageGauge($0, $1); }, LoadCounter.load(), LoadStepTotal.load());
}

// The play's hooks: the player's frame loop, with the sound device left out for a silent page.
class TPageHooks : public TFrameHooks {
public:
    explicit TPageHooks(bool sound) : sound_(sound) {}
    bool UsesSoundDevice() const override { return sound_; }
    bool AfterPresent(float time) override {
        // The sound device's blocks that found nothing queued since the play began: steady play
        // has none.
        const TDemoWindow* window = TarvexForm;
        const double underruns =
            window && window->AudioOut && window->AudioOut->Player ? double(window->AudioOut->Player->UnderrunCount()) : 0;
        EM_ASM({ tarvexPageFrame($0, $1); }, double(time), underruns);
        return true;
    }

private:
    bool sound_;
};

// capture's stills in the page: frame 0, then a run-up before every picture at the stills' frame
// times; each picture goes to the page as a PNG data address, top row first.
class TPageStillHooks : public TFrameHooks {
public:
    TPageStillHooks(std::vector<double> times, int width, int height) : times_(std::move(times)), width_(width), height_(height) {
        frameTimes_.push_back(0.0);
        for (double time : times_) AppendRunUp(frameTimes_, time);
    }
    bool UsesSoundDevice() const override { return false; }
    bool EndsAtTimelineEnd() const override { return false; }
    bool TimelineLoaded(TDemoWindow& window) override {
        // Stills without their textures would be compared as if whole.
        if (!Loader->UnloadedAssets().empty()) {
            Failure = UnloadedAssetsLine("tarvex");
            return false;
        }
        if (width_ > 0) {
            target_ = std::make_unique<TOffscreenTarget>();
            if (!target_->Create(width_, height_)) {
                Failure = "This browser's WebGL cannot draw offscreen at " + std::to_string(width_) + "x" +
                          std::to_string(height_) + ".";
                return false;
            }
            target_->Bind();
            window.SetupViewport(width_, height_);
        }
        return true;
    }
    std::optional<float> FrameTime() override {
        return StillFrameTime(frameTimes_[std::min(frame_, frameTimes_.size() - 1)]);
    }
    void AfterEffects(float time) override {
        if (next_ >= times_.size() || std::fabs(double(time) - times_[next_]) > kTimeTolerance) return;
        GLint view[4] = {0, 0, width_, height_};
        if (width_ <= 0) GL.glGetIntegerv(GL_VIEWPORT, view);
        const std::vector<uint8_t> png = EncodeRgbPng(view[2], view[3], ReadFramePixels(view[0], view[1], view[2], view[3]));
        EM_ASM({ tarvexPageStill($0, $1, $2); }, times_[next_], png.data(), png.size());
        ++next_;
    }
    bool AfterPresent(float) override {
        ++frame_;
        return next_ < times_.size();
    }
    void LoopEnded(TDemoWindow&) override { target_.reset(); }

    bool Complete() const { return next_ >= times_.size(); }
    std::string Failure;

private:
    std::vector<double> times_;
    std::vector<double> frameTimes_;
    int width_, height_;
    size_t frame_ = 0;
    size_t next_ = 0;
    std::unique_ptr<TOffscreenTarget> target_;
};

enum class TPhase { Idle, Loading, Playing };

struct TPage {
    bool engineStarted = false;
    std::unique_ptr<platform::TApplication> application;
    std::unique_ptr<TDemoWindow> window;
    TPageStillHooks* stills = nullptr;  // the window's hooks in a capture
    TPhase phase = TPhase::Idle;
    bool loaded = false;
    uint8_t fullVolume = 0;  // the music's volume after the load, given back to every new play
};

TPage page;

// The sentence the page shows for a failure, with the console's reason beside it in the browser's
// console.
void Fail(const std::string& sentence, const std::exception* failure) {
    if (failure) {
        std::fprintf(stderr, "tarvex: %s\n", failure->what());
        HandleException(*failure);
    }
    page.phase = TPhase::Idle;
    if (page.window && page.loaded) page.window->EndLoop();
    TellError(sentence);
}

void Start(const std::string& archive, std::unique_ptr<TFrameHooks> hooks, std::optional<uint32_t> seed, int width,
           int height) {
    if (!page.engineStarted) {
        if (seed) SetFixedSeed(*seed);
        SelectRenderer(TRenderer::Gles3);
        StartEngine();
        page.engineStarted = true;
        page.application = std::make_unique<platform::TApplication>();
        page.window = std::make_unique<TDemoWindow>(width, height);
        page.window->Assets = TAssetSource::Archive(archive);
        // The page switches full screen itself (the browser allows it only inside the click's own
        // handler); the double-click reaches it there too.
        page.window->Handlers().DblClick = [] {};
        page.window->SetHooks(std::move(hooks));
        page.window->Show();
        page.window->InitDemo(false);
    }
    page.phase = page.loaded ? TPhase::Playing : TPhase::Loading;
    if (page.loaded) {
        if (Music) Music->MasterVolume.store(page.fullVolume);
        page.window->BeginLoop();
        TellState("playing");
    } else {
        TellState("loading");
    }
}

void LoadStep() {
    TDemoWindow& window = *page.window;
    try {
        const bool more = window.LoadDemoDataStep();
        TellGauge();
        if (more) return;
    } catch (const std::exception& failure) {
        Fail("The demo's data could not be loaded: " + std::string(failure.what()) + ".", &failure);
        return;
    }
    page.loaded = true;
    if (Music) page.fullVolume = Music->MasterVolume.load();
    if (page.stills && !page.stills->Failure.empty()) {
        Fail(page.stills->Failure, nullptr);
        return;
    }
    page.phase = TPhase::Playing;
    window.BeginLoop();
    TellState("playing");
}

void PlayFrame() {
    TDemoWindow& window = *page.window;
    bool more = false;
    float time = 0;
    try {
        more = window.Frame();
        time = DemoTime;
    } catch (const std::exception& failure) {
        Fail("The demo stopped: " + std::string(failure.what()) + ".", &failure);
        return;
    }
    if (more) return;
    window.EndLoop();
    page.phase = TPhase::Idle;
    if (page.stills) {
        if (page.stills->Complete())
            TellState("done");
        else
            TellError(page.stills->Failure.empty() ? "The stills could not all be drawn." : page.stills->Failure);
    } else {
        // Escape goes back to the start page; the timeline's end ends the show.
        TellState(time > CurrentProduction().EndSeconds ? "done" : "start");
    }
}

EM_BOOL AnimationFrame(double, void*) {
    switch (page.phase) {
    case TPhase::Idle:
        // Keeps the events moving (a resize) while nothing plays.
        if (page.application) page.application->ProcessMessages();
        break;
    case TPhase::Loading:
        LoadStep();
        break;
    case TPhase::Playing:
        PlayFrame();
        break;
    }
    return EM_TRUE;
}

std::vector<double> ParseTimes(const std::string& text) {
    std::vector<double> times;
    std::stringstream stream(text);
    std::string item;
    while (std::getline(stream, item, ',')) {
        char* end = nullptr;
        const double value = std::strtod(item.c_str(), &end);
        if (item.empty() || end == item.c_str() || *end != '\0' || !(value >= 0)) return {};
        times.push_back(std::round(value * 1000.0) / 1000.0);
    }
    std::sort(times.begin(), times.end());
    times.erase(std::unique(times.begin(), times.end()), times.end());
    return times;
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE void tarvex_play(const char* archive, int sound) {
    if (page.phase != TPhase::Idle) return;
    try {
        Start(archive, std::make_unique<TPageHooks>(sound != 0), std::nullopt, kDesignClientWidth, kDesignClientHeight);
    } catch (const std::exception& failure) {
        Fail("The demo could not start: " + std::string(failure.what()) + ".", &failure);
    }
}

EMSCRIPTEN_KEEPALIVE void tarvex_capture(const char* archive, const char* timeText, int width, int height) {
    if (page.phase != TPhase::Idle || page.engineStarted) return;
    std::vector<double> times = ParseTimes(timeText);
    if (times.empty()) {
        TellError(std::string("The capture times are not a list of seconds: ") + timeText + ".");
        return;
    }
    try {
        const float end = SourceProduction(TAssetSource::Archive(archive)).EndSeconds;
        if (times.back() > double(end)) {
            TellError("A capture time is past the production's end at " + std::to_string(int(end)) + " s.");
            return;
        }
    } catch (const std::exception&) {
        // A production that does not read is left to the load, which says why.
    }
    try {
        auto hooks = std::make_unique<TPageStillHooks>(std::move(times), width, height);
        page.stills = hooks.get();
        // The window is the capture's (its letterboxed picture is the still) unless a size of the
        // stills' own is drawn offscreen.
        Start(archive, std::move(hooks), kCaptureSeed, kDesignClientWidth, kDesignClientHeight);
    } catch (const std::exception& failure) {
        Fail("The capture could not start: " + std::string(failure.what()) + ".", &failure);
    }
}

EMSCRIPTEN_KEEPALIVE void tarvex_escape() {
    // As Escape in the demo window: the run ends before its next frame.
    if (page.phase == TPhase::Playing && !page.stills) page.window->RequestQuit();
}

EMSCRIPTEN_KEEPALIVE void tarvex_stop() {
    // The song stops with the loop; a load under way is left where it is.
    if (page.phase == TPhase::Playing) page.window->EndLoop();
    page.phase = TPhase::Idle;
}

}  // extern "C"

int main() {
    // The setup dialog's picture for the page's start page.
    const std::vector<uint8_t> rgba = GenerateDialogPicture();
    std::vector<uint8_t> rgb;
    rgb.reserve(rgba.size() / 4 * 3);
    for (size_t i = 0; i < rgba.size(); i += 4) rgb.insert(rgb.end(), {rgba[i], rgba[i + 1], rgba[i + 2]});
    const std::vector<uint8_t> picture = EncodeRgbPng(kPictureWidth, kPictureHeight, rgb);
    EM_ASM({ tarvexPagePicture($0, $1); }, picture.data(), picture.size());

    emscripten_request_animation_frame_loop(AnimationFrame, nullptr);
    // The page learns that the program is there and can be called.
    EM_ASM({ tarvexPageReady(); });
    return 0;
}
