#include "VideoExport.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <tuple>

#include "ExportProgress.h"
#include "OffscreenTarget.h"
#include "VideoParts.h"
#include "assets/Archive.h"
#include "common/Production.h"
#include "effects/Effect.h"
#include "engine/GLBinding.h"
#include "platform/StopSignals.h"
#include "production/Production.h"
#include "music/ModulePlayer.h"
#include "shell/DemoRun.h"
#include "shell/DemoWindow.h"
#include "shell/TimelineSeek.h"
#include "shell/Lifetime.h"
#include "shell/SceneScript.h"

const char* const kVideoUsage =
    "       capture --video OUT.mp4|OUT.mkv [--size WxH] [--fps N] [--from SECONDS] [--to SECONDS]\n"
    "               [--codec h264|ffv1] [--audio aac|flac|pcm] [--data DIR | --archive FILE]\n"
    "  renders the production (or the range) into one video file with its sound; defaults 1920x1080,\n"
    "  60 fps (also 60000/1001 or 59.94), the whole production, H.264 with AAC\n"
    "       capture --video PART.mkv --part K/N [the export's options]\n"
    "  renders only the K-th of N consecutive frame ranges of the export, described in the file\n"
    "       capture --join OUT.mp4|OUT.mkv PART... [--data DIR | --archive FILE]\n"
    "  checks that the parts are one export's parts, copies their pictures and makes the sound once\n"
    "       capture --check-parts PART... [--data DIR | --archive FILE]\n"
    "  checks each part as the join does (whole, readable, of this production) and prints\n"
    "  'PART: part K of N, frames A-B' for a good one\n";

namespace {

// The run-up before the range is drawn this small: the effects' state does not depend on the size.
constexpr int kRunUpWidth = 68;
constexpr int kRunUpHeight = 40;
constexpr int kMusicChunkBytes = 4096;
// The run-up before the range only moves the effects' state on (Advance), but for its first frame
// and its last frames, which are drawn: what drawing leaves in OpenGL's state is then as in a run
// that drew every frame. More than a second at 60 fps, and more than the longest trail (51 frames).
constexpr int64_t kDrawnRunUpFrames = 64;

double DurationSeconds(std::chrono::steady_clock::duration duration) {
    return std::chrono::duration<double>(duration).count();
}

std::string SecondsText(const TFraction& seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", seconds.Value());
    return text;
}

// Demo time n * D / N at frame n, as the frame loop turned a counter running at N ticks per second
// and moving D ticks a frame into demo time.
float VideoFrameTime(int64_t frame, const TFrameRate& rate) {
    return float((long double)(frame * rate.Denominator) / (long double)rate.Numerator - (long double)0.0f);
}

void RenderMusic(TModulePlayer& music, int64_t sampleCount, std::vector<int16_t>& samples) {
    samples.resize(size_t(sampleCount) * 2);
    auto* bytes = reinterpret_cast<uint8_t*>(samples.data());
    for (int64_t done = 0, total = sampleCount * kDmfBytesPerFrame; done < total; done += kMusicChunkBytes)
        music.Render(bytes + done, int(std::min<int64_t>(total - done, kMusicChunkBytes)));
}

// Where the main thread's time goes, summed over the frames of the range.
struct TMainTimes {
    double Rendering = 0;  // the frame loop and the effects, up to a finished picture
    double Readback = 0;   // pixels from the framebuffer into the encoder's frame
    double Sound = 0;      // mixing the frame's samples
    double Waiting = 0;    // for a free frame while the encoder is behind
};

struct TExportState {
    TExportState(const TVideoRequest& request, TFrameRange range, TVideoEncoder& encoder, TExportProgress& progress)
        : Request(request), Range(range), Encoder(encoder), Progress(progress) {}

    const TVideoRequest& Request;
    TFrameRange Range;
    TVideoEncoder& Encoder;
    TExportProgress& Progress;
    // Made and released while the demo window's context is current.
    std::unique_ptr<TOffscreenTarget> Target;
    std::unique_ptr<TOffscreenTarget> RunUpTarget;
    std::unique_ptr<TPixelReadback> Readback;
    TMainTimes Times;
    int64_t FramesSubmitted = 0;
    std::string Error;
    int Interrupted = 0;
    std::chrono::steady_clock::time_point RangeStart;
};

// The export in the demo window's frame loop: no sound device (the song is mixed into the file),
// the render targets, the run-up before the range, and for every frame of the range the picture
// read back and handed to the encoder with its sound; the end after the range's last frame.
class TVideoHooks : public TFrameHooks {
public:
    explicit TVideoHooks(TExportState& state) : state_(state) {}

    bool UsesSoundDevice() const override { return false; }

    bool TimelineLoaded(TDemoWindow& window) override {
        // The scene script's player never fed a device: it starts exactly as dmfplay's does.
        if (!Music || !Music->Loaded) return Refuse("the music module could not be read");
        // A recording without its textures is worthless: any asset that did not load ends it.
        if (const std::string unloaded = UnloadedAssetsLine("capture"); !unloaded.empty())
            return Refuse(unloaded.substr(std::string("capture: ").size()));

        const int width = state_.Request.Width, height = state_.Request.Height;
        state_.Target = std::make_unique<TOffscreenTarget>();
        state_.RunUpTarget = std::make_unique<TOffscreenTarget>();
        state_.Readback = std::make_unique<TPixelReadback>();
        if (!state_.Target->Create(width, height) || !state_.Readback->Create(width, height) ||
            !state_.RunUpTarget->Create(kRunUpWidth, kRunUpHeight))
            return Refuse("this OpenGL context cannot render offscreen at " + std::to_string(width) + "x" +
                          std::to_string(height) + " (framebuffer objects)");
        const TOffscreenTarget& target = state_.Range.FirstFrame > 0 ? *state_.RunUpTarget : *state_.Target;
        target.Bind();
        window.SetupViewport(target.Width(), target.Height());
        return true;
    }

    // The picture needs every frame before the range (trails, particles); the song does not: it
    // jumps to the range's first sample in one exact seek.
    bool LoopStarting(TDemoWindow& window) override {
        const int64_t first = state_.Range.FirstFrame;
        if (first > 0) {
            const TFrameRate rate = state_.Request.Rate;
            const auto frames = VideoRunUp(first, kDrawnRunUpFrames, [rate](int64_t n) { return VideoFrameTime(n, rate); });
            const bool whole = !EffectList || RunUpTimeline(*EffectList, frames, [this, first](size_t frame) {
                state_.Progress.RunUp(int64_t(frame) + 1, first);
                return platform::StopSignal() == 0;
            });
            if (!whole) {
                state_.Interrupted = platform::StopSignal();
                return false;
            }
            // What the run-up's frames past the fade's start took off the volume, one step each.
            for (const TRunUpFrame& frame : frames)
                if (frame.Time > CurrentProduction().FadeStartSeconds && Music->MasterVolume.load() > 0)
                    Music->MasterVolume.store(uint8_t(Music->MasterVolume.load() - 1));
            Music->SeekTo(FrameSampleStart(first, rate));
            state_.Target->Bind();
            window.SetupViewport(state_.Target->Width(), state_.Target->Height());
        }
        frame_ = first;
        state_.RangeStart = lastExit_ = std::chrono::steady_clock::now();
        return true;
    }

    std::optional<float> FrameTime() override { return VideoFrameTime(frame_, state_.Request.Rate); }

    void AfterEffects(float) override {
        const int64_t frame = frame_;
        const int64_t samples = FrameSampleStart(frame + 1, state_.Request.Rate) - FrameSampleStart(frame, state_.Request.Rate);
        if (platform::StopSignal() || state_.Encoder.Failed()) return Stop();
        // The software renderer draws when the picture is needed: finishing here puts that time
        // under rendering, and costs nothing extra, since the read-back would wait for it anyway.
        GL.glFinish();
        auto now = std::chrono::steady_clock::now();
        state_.Times.Rendering += DurationSeconds(now - lastExit_);

        state_.Readback->Start();
        auto then = std::chrono::steady_clock::now();
        state_.Times.Readback += DurationSeconds(then - now);
        TEncoderFrame* current = state_.Encoder.AcquireFrame();
        now = std::chrono::steady_clock::now();
        state_.Times.Waiting += DurationSeconds(now - then);
        then = now;
        if (!current) return Stop();
        RenderMusic(*Music, samples, current->Samples);
        now = std::chrono::steady_clock::now();
        state_.Times.Sound += DurationSeconds(now - then);
        if (state_.Readback->Pending() == 2) SubmitPending();
        pending_ = current;
        state_.Times.Readback += DurationSeconds(std::chrono::steady_clock::now() - now);
        if (frame + 1 == state_.Range.EndFrame) Stop();
        lastExit_ = std::chrono::steady_clock::now();
    }

    bool AfterPresent(float) override {
        ++frame_;
        return !stopped_;
    }

    // The targets belong to the demo window's context: released while it still exists.
    void LoopEnded(TDemoWindow&) override {
        state_.Readback.reset();
        state_.RunUpTarget.reset();
        state_.Target.reset();
    }

private:
    bool Refuse(const std::string& reason) {
        state_.Error = reason;
        return false;
    }

    // The oldest read becomes the pending frame's pixels, and the frame goes to the encoder.
    void SubmitPending() {
        if (!pending_) return;
        if (!state_.Readback->TakeOldest(pending_->Pixels.data())) {
            state_.Error = "cannot read the rendered picture back";
            pending_ = nullptr;
            stopped_ = true;
            return;
        }
        state_.Encoder.Submit(pending_);
        pending_ = nullptr;
        ++state_.FramesSubmitted;
        state_.Progress.Frames(state_.FramesSubmitted);
    }

    // Hands over every whole frame read so far and makes this frame the last.
    void Stop() {
        state_.Interrupted = platform::StopSignal();
        SubmitPending();
        stopped_ = true;
    }

    TExportState& state_;
    int64_t frame_ = 0;                 // the frame about to be drawn
    bool stopped_ = false;
    TEncoderFrame* pending_ = nullptr;  // acquired, sound filled, pixels still in the read-back
    std::chrono::steady_clock::time_point lastExit_;
};

std::string Lowercase(std::string text) {
    for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string ContainerOf(const std::string& fileName) {
    const std::string extension = Lowercase(std::filesystem::path(fileName).extension().string());
    if (extension == ".mp4") return "mp4";
    if (extension == ".mkv") return "matroska";
    return {};
}

// Where an interrupted export keeps its frames, in Matroska: clip.mkv and clip.mp4 give clip.partial.mkv.
std::string PartialName(const std::string& fileName) {
    std::filesystem::path path(fileName);
    return (path.parent_path() / (path.stem().string() + ".partial.mkv")).string();
}

// Archive mode needs a readable archive; folder mode an existing folder. Missing single files are
// found while loading.
std::string MissingSource(const TAssetSource& assets) {
    std::error_code error;
    if (assets.IsFolder())
        return std::filesystem::is_directory(assets.Path, error) ? "" : "no data folder " + assets.Path;
    TArchive check;
    check.LoadFromFile(assets.Path);
    return check.Loaded ? "" : assets.Path + " is missing or not an archive (give --archive FILE or --data DIR)";
}

}  // namespace

bool TVideoOptions::Take(const std::string& argument, const std::string& value) {
    Given = true;
    bool negative = false;
    if (argument == "--video") {
        Request.OutputFile = value;
    } else if (argument == "--size") {
        Error = ParsePictureSize(value, Request.Width, Request.Height);
    } else if (argument == "--fps") {
        const auto rate = ParseFrameRate(value);
        if (rate) Request.Rate = *rate;
        else Error = "--fps takes a rate above 0 and at most 1000 (60, 60000/1001, 59.94), not '" + value + "'";
    } else if (argument == "--from" || argument == "--to") {
        const auto seconds = ParseSeconds(value, negative);
        if (!seconds) {
            Error = argument + " takes seconds of demo time, not '" + value + "'";
        } else if (negative && seconds->Numerator != 0) {
            Error = argument + " " + value + " is before the production's start (0 s)";
        } else {
            (argument == "--from" ? Request.From : Request.To) = *seconds;
            if (argument == "--to") ToGiven = true;
        }
    } else if (argument == "--part") {
        if (const auto part = ParsePart(value)) std::tie(Request.PartIndex, Request.PartCount) = *part;
        else Error = "--part takes K/N with 1 <= K <= N, not '" + value + "'";
    } else if (argument == "--codec") {
        if (!TVideoEncoder::VideoCodecByName(value, Request.Video)) Error = "--codec is h264 or ffv1, not '" + value + "'";
    } else if (argument == "--audio") {
        if (!TVideoEncoder::AudioCodecByName(value, Request.Audio))
            Error = "--audio is aac, flac or pcm, not '" + value + "'";
    }
    return Error.empty();
}

std::string TVideoOptions::Validate(float endSeconds) {
    const TFraction end = SecondsOfFloat(endSeconds);
    if (!ToGiven) Request.To = end;
    const TVideoRequest& r = Request;
    if (r.OutputFile.empty()) return "the video options need --video OUT.mp4 or OUT.mkv";
    const std::string container = ContainerOf(r.OutputFile);
    if (container.empty()) return "--video writes .mp4 or .mkv files, not '" + r.OutputFile + "'";
    if (r.Width <= 0 || r.Height <= 0 || r.Width > kMaxPictureSide || r.Height > kMaxPictureSide)
        return "--size " + std::to_string(r.Width) + "x" + std::to_string(r.Height) + " is outside 1x1 to " +
               std::to_string(kMaxPictureSide) + "x" + std::to_string(kMaxPictureSide);
    if (r.Video == TVideoCodec::H264 && (r.Width % 2 || r.Height % 2))
        return "--size " + std::to_string(r.Width) + "x" + std::to_string(r.Height) +
               " has an odd side, which H.264's 4:2:0 colour cannot hold (use even sides, or --codec ffv1)";
    if (r.To.Value() > end.Value())
        return "--to " + SecondsText(r.To) + " is past the end of the production (" + SecondsText(end) + " s)";
    if (r.From.Value() >= r.To.Value())
        return "--from " + SecondsText(r.From) + " is not before --to " + SecondsText(r.To);
    if (FramesInRange(r.From, r.To, r.Rate).FrameCount() <= 0)
        return "no frame at " + FrameRateText(r.Rate) + " fps falls between --from and --to";
    if (r.PartCount > 0 && container != "matroska")
        return "a part is written as Matroska: name it .mkv, not '" + r.OutputFile + "' (the join writes .mp4)";
    if (r.PartCount > FramesInRange(r.From, r.To, r.Rate).FrameCount())
        return "--part " + std::to_string(r.PartIndex) + "/" + std::to_string(r.PartCount) + " leaves parts without frames: the range holds " +
               std::to_string(FramesInRange(r.From, r.To, r.Rate).FrameCount()) + " frames";
    if (!TVideoEncoder::ContainerHolds(container, r.Video))
        return std::string("--codec ") + (r.Video == TVideoCodec::H264 ? "h264" : "ffv1") + " cannot go into a " +
               (container == "mp4" ? ".mp4" : ".mkv") + " file (use .mkv)";
    if (!TVideoEncoder::ContainerHolds(container, r.Audio))
        return std::string("--audio ") + (r.Audio == TAudioCodec::Pcm ? "pcm" : r.Audio == TAudioCodec::Flac ? "flac" : "aac") +
               " cannot go into a " + (container == "mp4" ? ".mp4" : ".mkv") + " file (use .mkv)";
    return {};
}

int RunVideoExport(const TVideoRequest& request, const TAssetSource& assets) {
    if (const std::string missing = MissingSource(assets); !missing.empty()) {
        std::fprintf(stderr, "capture: cannot read the production: %s\n", missing.c_str());
        return 1;
    }
    TFrameRange range = FramesInRange(request.From, request.To, request.Rate);
    // The frames are written into Matroska whatever the final container: a Matroska file killed
    // half-way still plays up to its last whole frame, an MP4 one does not play at all. An MP4 is
    // then made from it at the end, as the join makes one from parts (so it carries a part's
    // description, of the one part).
    const std::string container = ContainerOf(request.OutputFile);
    const bool remux = container != "matroska";
    TVideoSettings settings;
    if (request.PartCount > 0 || remux) {
        TPartInfo part;
        part.Width = request.Width;
        part.Height = request.Height;
        part.Rate = request.Rate;
        part.Video = request.Video;
        part.Audio = request.Audio;
        part.Frames = range =
            request.PartCount > 0 ? PartRange(range, request.PartIndex, request.PartCount) : range;
        part.Index = request.PartCount > 0 ? request.PartIndex : 1;
        part.Count = request.PartCount > 0 ? request.PartCount : 1;
        part.Production = ProductionDigest(assets);
        if (part.Production.empty()) {
            std::fprintf(stderr, "capture: cannot read the production's data at %s\n", assets.Path.c_str());
            return 1;
        }
        settings.Tags.emplace_back(kPartTag, DescribePart(part));
    }
    settings.Container = "matroska";
    settings.Width = request.Width;
    settings.Height = request.Height;
    settings.Rate = request.Rate;
    settings.Video = request.Video;
    settings.Audio = request.Audio;
    // Written under a name of its own and renamed at the end: the final name never holds a
    // half-written file.
    const std::filesystem::path folder = std::filesystem::path(request.OutputFile).parent_path();
    if (std::error_code error; !folder.empty() && !std::filesystem::is_directory(folder, error)) {
        std::fprintf(stderr, "capture: cannot write %s: there is no folder %s\n", request.OutputFile.c_str(),
                     folder.string().c_str());
        return 1;
    }
    RemoveAbandonedParts(request.OutputFile);
    const std::string temporary = TemporaryOutputName(request.OutputFile);
    TVideoEncoder encoder;
    if (const TEncoderStatus opened = encoder.Open(settings, temporary); !opened) {
        encoder.Finish();
        std::remove(temporary.c_str());
        std::fprintf(stderr, "capture: %s\n", opened.Failure.c_str());
        return 1;
    }

    platform::ClearStopSignal();
    platform::CatchStopSignals(platform::kStopInterrupt | platform::kStopTerminate);

    TExportProgress progress(stderr, isatty(STDERR_FILENO) != 0, range.FrameCount(), request.Rate.Value());
    TExportState state(request, range, encoder, progress);
    const auto start = std::chrono::steady_clock::now();
    // The PNG capture's seed, so both draw the same particles.
    TDemoRunSettings run;
    run.Program = "capture";
    run.Assets = assets;
    run.Seed = kCaptureSeed;
    run.Renderer = request.Renderer;
    TDemoRunHooks hooks;
    hooks.MakeFrameHooks = [&state](TDemoWindow&) { return std::make_unique<TVideoHooks>(state); };
    hooks.OnFailure = [&state](const std::string& message, const std::exception*) { state.Error = message; };
    const int status = RunDemo(std::move(run), hooks).Status;
    progress.Close();
    // Finishing the file (the encoders' last frames, the index) runs under our handlers too, so a
    // second Ctrl+C cannot leave a half-written temporary file behind.
    const TEncoderStatus written = encoder.Finish();
    const auto restoreHandlers = [] { platform::ReleaseStopSignals(); };
    if (!written && state.Error.empty()) state.Error = written.Failure;
    if (state.Error.empty() && status != 0) state.Error = "loading failed";
    if (!state.Error.empty()) {
        restoreHandlers();
        std::remove(temporary.c_str());
        std::fprintf(stderr, "capture: %s; %s was not written\n", state.Error.c_str(), request.OutputFile.c_str());
        return 1;
    }
    const double seconds = DurationSeconds(std::chrono::steady_clock::now() - state.RangeStart);
    if (state.Interrupted && state.FramesSubmitted == 0) {
        restoreHandlers();
        std::remove(temporary.c_str());
        std::fprintf(stderr, "capture: interrupted before the first frame; %s was not written\n", request.OutputFile.c_str());
        return 128 + state.Interrupted;
    }
    if (state.Interrupted) {
        restoreHandlers();
        const std::string partial = PartialName(request.OutputFile);
        std::error_code error;
        std::filesystem::rename(temporary, partial, error);
        std::fprintf(stderr, "capture: interrupted; %s holds the first %lld of %lld frames (%.2f s); %s was not written\n",
                     partial.c_str(), (long long)state.FramesSubmitted, (long long)range.FrameCount(),
                     double(state.FramesSubmitted) / request.Rate.Value(), request.OutputFile.c_str());
        return 128 + state.Interrupted;
    }
    std::string problem;
    if (remux) {
        // Still under our handlers: a Ctrl+C now waits the few seconds this takes.
        TFrameRange whole;
        problem = JoinParts(request.OutputFile, TemporaryOutputName(request.OutputFile, "final"), {temporary}, assets,
                            whole);
        std::remove(temporary.c_str());
    } else {
        std::error_code error;
        std::filesystem::rename(temporary, request.OutputFile, error);
        if (error) {
            std::remove(temporary.c_str());
            problem = "cannot name the file " + request.OutputFile + ": " + error.message();
        }
    }
    restoreHandlers();
    if (!problem.empty()) {
        std::fprintf(stderr, "capture: %s; %s was not written\n", problem.c_str(), request.OutputFile.c_str());
        return 1;
    }
    const double frames = double(state.FramesSubmitted);
    const TEncoderTimes encoderTimes = encoder.Times();
    const auto perFrame = [frames](double total) { return total / frames * 1000.0; };
    std::fprintf(stderr,
                 "capture: %lld frames in %.1f s (%.1f frames/s, %.2fx real time; %.1f s in all with loading and run-up)\n"
                 "capture: per frame: rendering %.1f ms, read-back %.1f ms, sound %.1f ms, waiting for the encoder %.1f ms;"
                 " encoder thread: colour conversion %.1f ms, encoding %.1f ms\n",
                 (long long)state.FramesSubmitted, seconds, frames / seconds, frames / seconds / request.Rate.Value(),
                 DurationSeconds(std::chrono::steady_clock::now() - start), perFrame(state.Times.Rendering),
                 perFrame(state.Times.Readback), perFrame(state.Times.Sound), perFrame(state.Times.Waiting),
                 perFrame(encoderTimes.ConversionSeconds), perFrame(encoderTimes.EncodingSeconds));
    std::printf("%s\n", request.OutputFile.c_str());
    return 0;
}
