// capture: plays the demo on a fixed-step clock and writes the picture at chosen demo times as PNG
// files, so the timeline can be looked at without a display.
//
//   capture [--times T1,T2,...] [--data DIR | --archive FILE] [-o OUTDIR]
//   capture --video OUT [...]      the production into a video file (VideoExport.h)
//
// Each picture is preceded by a short run-up of frames (a tenth of a second apart), so trails,
// particles and camera moves are in the state they would have in live play at that time.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Picture.h"
#include "VideoExport.h"
#include "assets/Loader.h"
#include "common/Random.h"
#include "effects/Effect.h"
#include "engine/Console.h"
#include "engine/ErrorLog.h"
#include "engine/Clock.h"
#include "engine/GLBinding.h"
#include "music/ModulePlayer.h"
#include "platform/Window.h"
#include "shell/Lifetime.h"
#include "shell/DemoWindow.h"
#include "shell/SetupDialog.h"
#include "shell/TimelineSeek.h"

namespace {

constexpr const char* kUsage =
    "usage: capture [--times T1,T2,...] [--data DIR | --archive FILE] [-o OUTDIR]\n"
    "  plays the demo on the offscreen driver and writes OUTDIR/frame_<seconds>.png at each time\n"
    "  (default times 5,25,60,95,120,150,190,220; default OUTDIR capture)\n";

void PrintUsage(std::FILE* stream) {
    std::fputs(kUsage, stream);
    std::fputs(kVideoUsage, stream);
}

constexpr int64_t kTicksPerSecond = 1000000;

// Demo times frame by frame: the frame loop reads the counter and moves on after each swap.
class TCaptureClock : public TClockSource {
public:
    explicit TCaptureClock(std::vector<double> frameTimes) : frameTimes_(std::move(frameTimes)) {}
    int64_t Counter() override {
        const double seconds = frameTimes_[std::min(index_, frameTimes_.size() - 1)];
        return int64_t(seconds * double(kTicksPerSecond)) + kStartTicks;
    }
    int64_t Frequency() override { return kTicksPerSecond; }
    void FramePresented() override { ++index_; }

private:
    // The frame loop takes its start from the first reading, which the first frame time shares.
    static constexpr int64_t kStartTicks = 1000 * kTicksPerSecond;
    std::vector<double> frameTimes_;
    size_t index_ = 0;
};

struct TCaptureRequest {
    std::vector<double> Times;
    std::string Folder;
};

// The last effect of the list: reads the finished picture before the swap at each requested time
// and ends the run after the last one.
class TCaptureEffect : public TEffect {
public:
    explicit TCaptureEffect(const TCaptureRequest& request) : request_(request) {}
    void Render(float time) override {
        if (next_ >= request_.Times.size()) return;
        if (std::fabs(double(time) - request_.Times[next_]) > 1e-3) return;
        GLint view[4] = {0, 0, 0, 0};
        GL.glGetIntegerv(GL_VIEWPORT, view);
        const int width = view[2], height = view[3];
        std::vector<uint8_t> pixels(size_t(width) * size_t(height) * 4);
        GL.glPixelStorei(GL_PACK_ALIGNMENT, 1);
        GL.glReadPixels(view[0], view[1], width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        TPicture picture(width, height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                // OpenGL's rows run bottom up, the picture's top down.
                const uint8_t* p = &pixels[(size_t(height - 1 - y) * size_t(width) + size_t(x)) * 4];
                picture.At(x, y) = {float(p[0]) / 255.0f, float(p[1]) / 255.0f, float(p[2]) / 255.0f};
            }
        char name[64];
        std::snprintf(name, sizeof name, "frame_%06.2f.png", request_.Times[next_]);
        const std::string fileName = request_.Folder + "/" + name;
        if (picture.SavePng(fileName)) {
            std::printf("%s\n", fileName.c_str());
        } else {
            std::fprintf(stderr, "capture: cannot write %s\n", fileName.c_str());
            Failed = true;
        }
        if (++next_ == request_.Times.size()) QuitRequested = true;
    }
    bool Failed = false;

private:
    const TCaptureRequest& request_;
    size_t next_ = 0;
};

TCaptureEffect* CaptureEffect = nullptr;

class TCaptureForm : public TDemoWindow {
public:
    explicit TCaptureForm(const TCaptureRequest& request) : request_(request) {}
    void LoadDemoData(bool fromArchive) override {
        TDemoWindow::LoadDemoData(fromArchive);
        auto capture = std::make_unique<TCaptureEffect>(request_);
        capture->StartTime = 0;
        capture->EndTime = 1 << 30;
        capture->Name = "capture";
        CaptureEffect = capture.get();
        EffectList->Add(std::move(capture));
    }

private:
    const TCaptureRequest& request_;
};

bool ParseTimes(const std::string& text, std::vector<double>& times) {
    std::stringstream stream(text);
    std::string item;
    while (std::getline(stream, item, ',')) {
        char* end = nullptr;
        const double value = std::strtod(item.c_str(), &end);
        if (item.empty() || *end != '\0' || !(value >= 0 && value < 10000)) return false;
        times.push_back(value);
    }
    std::sort(times.begin(), times.end());
    times.erase(std::unique(times.begin(), times.end()), times.end());
    return !times.empty();
}

}  // namespace

int main(int argc, char** argv) {
    TCaptureRequest request{{}, "capture"};
    std::string dataFolder, archive = "data.plk";
    TVideoOptions video;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        const bool hasValue = i + 1 < argc;
        if (argument == "--help") {
            PrintUsage(stdout);
            return 0;
        } else if (argument == "--times" && hasValue) {
            if (!ParseTimes(argv[++i], request.Times)) {
                std::fprintf(stderr, "capture: --times takes seconds separated by commas, not '%s'\n", argv[i]);
                return 2;
            }
        } else if (argument == "--data" && hasValue) {
            dataFolder = argv[++i];
            if (!dataFolder.empty() && dataFolder.back() != '/') dataFolder += '/';
        } else if (argument == "--archive" && hasValue) {
            archive = argv[++i];
        } else if (argument == "-o" && hasValue) {
            request.Folder = argv[++i];
        } else if (video.Take(argc, argv, i)) {
            if (!video.Error.empty()) {
                std::fprintf(stderr, "capture: %s\n", video.Error.c_str());
                return 2;
            }
        } else {
            PrintUsage(stderr);
            return 2;
        }
    }
    if (video.Requested()) {
        std::string problem = video.Validate();
        if (problem.empty() && !request.Times.empty()) problem = "--times writes pictures; it does not go with --video";
        if (!problem.empty()) {
            std::fprintf(stderr, "capture: %s\n", problem.c_str());
            return 2;
        }
        return RunVideoExport(video.Request, dataFolder, archive);
    }
    if (request.Times.empty()) request.Times = {5, 25, 60, 95, 120, 150, 190, 220};
    std::error_code error;
    std::filesystem::create_directories(request.Folder, error);

    // Frame 0 at time 0 (it starts the clock), then a run-up before every picture.
    std::vector<double> frameTimes{0.0};
    for (double time : request.Times) AppendRunUp(frameTimes, time);

    // The shell's own start-up, with the capture clock in place of the performance counter.
    SetFixedSeed(20020701);
    StartEngine(std::make_unique<TCaptureClock>(frameTimes));
    int status = 0;
    try {
        platform::TApplication application;
        auto dialog = std::make_unique<TSetupDialog>();
        auto demo = std::make_unique<TCaptureForm>(request);
        dialog->SetDemoWindow(demo.get());
        dialog->FullscreenChecked = false;
        dialog->EndOnLoadingFailure = true;
        demo->ArchiveFileName = archive;
        if (!dataFolder.empty()) {
            demo->UseArchive = false;
            demo->DataFolder = dataFolder;
        }
        dialog->Button1Click();
        if (!dialog->Closed()) application.Run();
        status = dialog->ExitStatus;
        demo.reset();
        dialog.reset();
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "capture: %s\n", failure.what());
        status = 1;
    }
    if (status == 0 && (!CaptureEffect || CaptureEffect->Failed)) status = 1;
    StopEngine();
    return status;
}
