// capture: plays the demo at fixed frame times and writes the picture at chosen demo times as PNG
// files, so the timeline can be looked at without a display.
//
//   capture [--times T1,T2,...] [--size WxH] [--data DIR | --archive FILE] [-o OUTDIR]
//   capture --video OUT [...]      the production into a video file (VideoExport.h)
//
// Each picture is preceded by a short run-up of frames (a tenth of a second apart), so trails,
// particles and camera moves are in the state they would have in live play at that time.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "OffscreenTarget.h"
#include "ToolCommandLine.h"
#include "VideoExport.h"
#include "VideoParts.h"
#include "assets/Loader.h"
#include "common/OutputFile.h"
#include "common/PngWriter.h"
#include "common/Production.h"
#include "engine/FramePixels.h"
#include "engine/GLBinding.h"
#include "engine/Renderer.h"
#include "platform/StopSignals.h"
#include "platform/System.h"
#include "production/Production.h"
#include "shell/DemoRun.h"
#include "shell/DemoWindow.h"
#include "shell/SceneScript.h"
#include "shell/TimelineSeek.h"

namespace {

constexpr const char* kUsage =
    "usage: capture [--times T1,T2,...] [--size WxH] [--data DIR | --archive FILE] [-o OUTDIR]\n"
    "               [--renderer NAME]\n"
    "  plays the demo on the offscreen driver and writes OUTDIR/frame_<seconds>.png at each time,\n"
    "  named to the millisecond (frame_005.000.png); times run from 0 to the production's end\n"
    "  (224 seconds for the built-in one; default times those of 5,25,60,95,120,150,190,220 inside\n"
    "  it; default OUTDIR capture). A still is the picture\n"
    "  inside the 640x384 window, 640x376; with --size it is WxH (up to 8192x8192), drawn offscreen\n"
    "  as a video export's frame is\n";

// A requested time is met by the frame within a quarter of a millisecond of it: requests are kept
// to whole milliseconds, and a float demo time near the end is exact to some 15 microseconds.
constexpr double kTimeTolerance = 0.00025;

struct TCaptureRequest {
    std::vector<double> Times;
    std::string Folder;
    // A size of the stills' own (--size): drawn into an offscreen target of it, whole; 0 for the
    // picture inside the window.
    int Width = 0;
    int Height = 0;
};

// The stills in the demo window's frame loop: the frames' demo times (frame 0, then a run-up before
// every picture), the picture read before the present at each requested time, and the end after
// the last one.
class TStillHooks : public TFrameHooks {
public:
    TStillHooks(const TCaptureRequest& request, std::vector<double> frameTimes)
        : request_(request), frameTimes_(std::move(frameTimes)) {}

    bool TimelineLoaded(TDemoWindow& window) override {
        // A recording without its textures is worthless: end before the first frame.
        if (!Loader->UnloadedAssets().empty()) {
            MissingAssets = true;
            return false;
        }
        if (request_.Width > 0) {
            target_ = std::make_unique<TOffscreenTarget>();
            if (!target_->Create(request_.Width, request_.Height)) {
                TargetFailed = true;
                return false;
            }
            target_->Bind();
            window.SetupViewport(request_.Width, request_.Height);
        }
        return true;
    }

    std::optional<float> FrameTime() override {
        return StillFrameTime(frameTimes_[std::min(frame_, frameTimes_.size() - 1)]);
    }

    void AfterEffects(float time) override {
        if (next_ >= request_.Times.size()) return;
        if (std::fabs(double(time) - request_.Times[next_]) > kTimeTolerance) return;
        GLint view[4] = {0, 0, request_.Width, request_.Height};
        // The window's picture is its letterboxed viewport; a target of the still's own size is
        // read whole, bars included, as a video frame of that size is.
        if (request_.Width <= 0) GL.glGetIntegerv(GL_VIEWPORT, view);
        const std::vector<uint8_t> png = EncodeRgbPng(view[2], view[3], ReadFramePixels(view[0], view[1], view[2], view[3]));
        char name[64];
        std::snprintf(name, sizeof name, "frame_%07.3f.png", request_.Times[next_]);
        const std::string fileName = request_.Folder + "/" + name;
        std::string error = fileName + ": no picture to write";
        if (!png.empty() && WriteFileSafely(fileName, png, error)) {
            std::printf("%s\n", fileName.c_str());
        } else {
            std::fprintf(stderr, "capture: cannot write %s\n", error.c_str());
            Failed = true;
        }
        ++next_;
    }

    bool AfterPresent(float) override {
        ++frame_;
        // Ctrl+C or kill: the run ends after this frame, between two pictures.
        if (platform::StopSignal()) return false;
        return next_ < request_.Times.size();
    }

    // The target belongs to the demo window's context: released while it still exists.
    void LoopEnded(TDemoWindow&) override { target_.reset(); }

    bool Failed = false;
    bool MissingAssets = false;
    bool TargetFailed = false;

private:
    const TCaptureRequest& request_;
    std::vector<double> frameTimes_;
    size_t frame_ = 0;  // the frame about to be drawn
    size_t next_ = 0;   // the picture to take next
    std::unique_ptr<TOffscreenTarget> target_;
};

std::string TrimSpaces(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Whole milliseconds, sorted, each once; spaces around the commas are allowed, the numbers are
// those of every option. A time past the end is bad usage naming the end; so are two different
// times that would give the same file name.
std::vector<double> ParseTimes(const std::string& text, float endSeconds) {
    struct TTime {
        double Rounded, Value;
        std::string Text;
    };
    std::vector<TTime> times;
    std::stringstream stream(text);
    std::string item;
    while (std::getline(stream, item, ',')) {
        item = TrimSpaces(item);
        const double value = ParseOptionNumber("--times", item, 0, std::numeric_limits<double>::max());
        if (value > double(endSeconds)) {
            char end[32];
            std::snprintf(end, sizeof end, "%g", double(endSeconds));
            throw TUsageError("--times: " + item + " s is past the end of the production at " + end + " s");
        }
        times.push_back({std::round(value * 1000.0) / 1000.0, value, item});
    }
    if (times.empty() || text.back() == ',') throw TUsageError("--times takes seconds separated by commas, not '" + text + "'");
    std::stable_sort(times.begin(), times.end(), [](const TTime& a, const TTime& b) { return a.Rounded < b.Rounded; });
    std::vector<double> result;
    for (size_t i = 0; i < times.size(); ++i) {
        if (i > 0 && times[i].Rounded == times[i - 1].Rounded) {
            if (times[i].Value != times[i - 1].Value) {
                char name[64];
                std::snprintf(name, sizeof name, "frame_%07.3f.png", times[i].Rounded);
                throw TUsageError("--times: " + times[i - 1].Text + " and " + times[i].Text + " would both be " + name +
                                  " (pictures are named to the millisecond)");
            }
            continue;  // the same time twice is one picture
        }
        result.push_back(times[i].Rounded);
    }
    return result;
}

// capture --join OUT PART...: the parts' pictures with the sound made once (VideoParts.h).
void CheckAssetOptions(const TToolArguments& arguments) {
    if (arguments.Has("--data") && arguments.Has("--archive")) throw TUsageError("--data and --archive exclude each other");
}

// The production's data as --data or --archive name it, or the archive found beside the program.
TAssetSource ChosenAssets(const TToolArguments& arguments) {
    TAssetSource assets;
    std::string sourceError;
    const std::optional<std::string> dataFolder =
        arguments.Has("--data") ? std::optional<std::string>(arguments.Value("--data")) : std::nullopt;
    if (!ChooseAssetSource(dataFolder, arguments.Value("--archive"), platform::ExecutableFolder(), assets, sourceError))
        throw TInputError(sourceError);
    return assets;
}

// --renderer's value; gl1 when it is not given.
TRenderer ChosenRenderer(const TToolArguments& arguments) {
    TRenderer renderer = TRenderer::Gl1;
    if (arguments.Has("--renderer") && !ParseRendererName(arguments.Value("--renderer"), renderer))
        throw TUsageError(std::string("--renderer takes ") + RendererChoices() + ", not '" +
                          arguments.Value("--renderer") + "'");
    return renderer;
}

int Join(const TToolArguments& arguments) {
    for (const char* option : {"--times", "-o", "--renderer"})
        if (arguments.Has(option)) throw TUsageError(std::string(option) + " does not go with --join");
    for (const char* option : kVideoOptionNames)
        if (arguments.Has(option)) throw TUsageError(std::string(option) + " does not go with --join: the parts say what they hold");
    CheckAssetOptions(arguments);
    std::string extension = std::filesystem::path(arguments.Value("--join")).extension().string();
    for (char& c : extension) c = char(std::tolower(static_cast<unsigned char>(c)));
    if (extension != ".mp4" && extension != ".mkv")
        throw TUsageError("--join writes .mp4 or .mkv files, not '" + arguments.Value("--join") + "'");
    if (arguments.Positional().empty()) throw TUsageError("--join OUT needs the parts to join");
    const TAssetSource assets = ChosenAssets(arguments);
    std::vector<std::string> inputs = arguments.Positional();
    if (assets.IsArchive()) inputs.push_back(assets.Path);
    RefuseOutputOverInput(arguments.Value("--join"), inputs);
    return RunJoin(arguments.Value("--join"), arguments.Positional(), assets);
}

// capture --check-parts PART...: each part checked on its own as the join checks it.
int CheckParts(const TToolArguments& arguments) {
    if (arguments.Has("--join")) throw TUsageError("--check-parts and --join exclude each other");
    for (const char* option : {"--times", "-o"})
        if (arguments.Has(option)) throw TUsageError(std::string(option) + " does not go with --check-parts");
    for (const char* option : kVideoOptionNames)
        if (arguments.Has(option)) throw TUsageError(std::string(option) + " does not go with --check-parts");
    CheckAssetOptions(arguments);
    if (arguments.Positional().empty()) throw TUsageError("--check-parts needs the parts to check");
    return RunCheckParts(arguments.Positional(), ChosenAssets(arguments));
}

int Capture(const TToolArguments& arguments) {
    if (arguments.Has("--check-parts")) return CheckParts(arguments);
    if (arguments.Has("--join")) return Join(arguments);
    if (!arguments.Positional().empty()) throw TUsageError("unexpected '" + arguments.Positional()[0] + "'");
    CheckAssetOptions(arguments);
    TVideoOptions video;
    // --size without --video is the stills' size.
    const bool stillSize = arguments.Has("--size") && !arguments.Has("--video");
    for (const char* option : kVideoOptionNames)
        if (arguments.Has(option) && !(stillSize && std::string(option) == "--size") &&
            !video.Take(option, arguments.Value(option)))
            throw TUsageError(video.Error);
    const TAssetSource assets = ChosenAssets(arguments);
    // The times are held to the end of the production the source plays; a production file that
    // does not read is left to the load, which names its line.
    std::optional<float> end;
    try {
        end = SourceProduction(assets).EndSeconds;
    } catch (const std::exception&) {
    }
    if (video.Requested()) {
        std::string problem = video.Validate(end.value_or(kDemoEndSeconds));
        if (problem.empty() && arguments.Has("--times")) problem = "--times writes pictures; it does not go with --video";
        if (problem.empty() && arguments.Has("-o")) problem = "-o names a folder of pictures; --video names the file";
        if (!problem.empty()) throw TUsageError(problem);
    }
    TCaptureRequest request{{5, 25, 60, 95, 120, 150, 190, 220}, arguments.Value("-o", "capture")};
    if (stillSize) {
        const std::string problem = ParsePictureSize(arguments.Value("--size"), request.Width, request.Height);
        if (!problem.empty()) throw TUsageError(problem);
    }
    const TRenderer renderer = ChosenRenderer(arguments);
    video.Request.Renderer = renderer;
    if (!video.Requested()) {
        if (arguments.Has("--times")) {
            request.Times = ParseTimes(arguments.Value("--times"), end.value_or(std::numeric_limits<float>::max()));
        } else if (end) {
            // The default moments are the built-in production's: a shorter one keeps those it holds.
            std::erase_if(request.Times, [&](double time) { return time > double(*end); });
            if (request.Times.empty()) request.Times.push_back(0);
        }
    }
    if (video.Requested()) {
        if (assets.IsArchive()) RefuseOutputOverInput(video.Request.OutputFile, {assets.Path});
        return RunVideoExport(video.Request, assets);
    }
    std::error_code error;
    std::filesystem::create_directories(request.Folder, error);
    // The folder's full path: the default folder's name, "capture", would read as the tool's.
    if (error)
        throw TInputError("cannot make the folder " + std::filesystem::absolute(request.Folder).lexically_normal().string() +
                          ": " + error.message());

    // Frame 0 at time 0 (it starts the clock), then a run-up before every picture.
    std::vector<double> frameTimes{0.0};
    for (double time : request.Times) AppendRunUp(frameTimes, time);

    // Before SDL starts, so that it leaves both signals to us.
    platform::CatchStopSignals(platform::kStopInterrupt | platform::kStopTerminate);
    // The program's own run, with the stills' frames in place of the clock's.
    TDemoRunSettings settings;
    settings.Program = "capture";
    settings.Assets = assets;
    settings.Seed = kCaptureSeed;
    settings.Renderer = renderer;
    bool missingAssets = false;
    bool targetFailed = false;
    bool captureFailed = true;
    TStillHooks* stills = nullptr;
    TDemoRunHooks hooks;
    hooks.MakeFrameHooks = [&](TDemoWindow&) {
        auto made = std::make_unique<TStillHooks>(request, frameTimes);
        stills = made.get();
        return made;
    };
    hooks.AfterRun = [&](TDemoWindow&) {
        missingAssets = stills->MissingAssets;
        targetFailed = stills->TargetFailed;
        captureFailed = stills->Failed;
    };
    const TDemoRunResult result = RunDemo(std::move(settings), hooks);
    int status = result.Status;
    const std::string& unloadedLine = result.UnloadedAssets;
    if (platform::StopSignal()) {
        std::fprintf(stderr, "capture: stopped\n");
        return 128 + platform::StopSignal();
    }
    if (missingAssets) {
        std::fprintf(stderr, "%s\n", unloadedLine.c_str());
        return kExitBadInput;
    }
    if (targetFailed) {
        std::fprintf(stderr, "capture: this OpenGL context cannot render offscreen at %dx%d (framebuffer objects)\n",
                     request.Width, request.Height);
        return kExitBadInput;
    }
    if (status == 0 && captureFailed) status = kExitBadInput;
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    static const std::string usage = std::string(kUsage) + RendererUsageLines() + kVideoUsage;
    std::vector<TToolOption> options{{"--times", true}, {"--data", true},     {"--archive", true},
                                     {"-o", true},      {"--join", true},     {"--renderer", true},
                                     {"--check-parts", false}};
    for (const char* option : kVideoOptionNames) options.push_back({option, true});
    return RunTool({"capture", usage.c_str(), options}, argc, argv, Capture);
}
