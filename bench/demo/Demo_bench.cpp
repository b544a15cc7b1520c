// demo_bench: times the whole production on the offscreen driver.
//
//   demo_bench [--runs N] [--step SECONDS] [--size WxH] [--renderer gl1|gles3|gl1,gles3] [ARCHIVE]
//
// 1. Loading: InitDemo on a demo window of 640 x 384 (or WxH), then the scene script LoadDemoData from the
//    archive N times (wall and process CPU time; everything is torn down between runs). After the
//    last run the parts are timed again, one by one, with the same files: the music, the decoding of
//    every picture the timeline loaded, the mipmapped uploads of every texture it made, the display
//    lists of the lit scenes, and the MD3 models.
// 2. Frame rates: the loaded timeline is drawn as the frame loop draws it (effects, present,
//    glFinish) at demo times every STEP seconds from 0 to the end, always forwards because effects
//    keep state from frame to frame; each frame's wall time gives its rate. The lowest and the
//    median rate of each scene and the overall median are printed.
// 3. With two renderers, both are measured in turn in the one process, on the same window size, and
//    their median rates per scene are set side by side; the resident memory after loading says what
//    each renderer holds beside the same timeline.
#include <time.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "assets/Loader.h"
#include "assets/TextureImage.h"
#include "assets/Archive.h"
#include "common/Production.h"
#include "common/Stream.h"
#include "effects/CharacterEffect.h"
#include "effects/FlipBookEffect.h"
#include "effects/PictureEffect.h"
#include "effects/Effect.h"
#include "effects/MeshEffect.h"
#include "effects/SceneryEffect.h"
#include "engine/Console.h"
#include "engine/ErrorLog.h"
#include "engine/Clock.h"
#include "engine/GLBinding.h"
#include "engine/Renderer.h"
#include "music/DeviceOutput.h"
#include "music/ModulePlayer.h"
#include "platform/Window.h"
#include "shell/DemoRun.h"
#include "shell/Lifetime.h"
#include "shell/DemoWindow.h"
#include "shell/ProgressThread.h"
#include "production/Production.h"
#include "shell/SceneScript.h"
#include "shell/TimelineSeek.h"

namespace {

constexpr const char* kUsage =
    "usage: demo_bench [--runs N] [--step SECONDS] [--size WxH] [--renderer LIST] [ARCHIVE]\n"
    "  times loading the demo from ARCHIVE (default: the build's data.plk) N times (default 3) and\n"
    "  draws the timeline every SECONDS (default 0.5) on the offscreen driver in a window of WxH\n"
    "  pixels (default 640x384), printing the frame rates per scene; LIST is gl1 (the default),\n"
    "  gles3, or both as gl1,gles3, measured in turn and compared scene by scene\n";

// The process's resident memory in MiB (Linux's /proc; 0 where it cannot be read).
double ResidentMiB() {
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (!status) return 0;
    char line[256];
    double kib = 0;
    while (std::fgets(line, sizeof line, status))
        if (std::sscanf(line, "VmRSS: %lf kB", &kib) == 1) break;
    std::fclose(status);
    return kib / 1024.0;
}

// What one renderer's pass measured, for the side-by-side table.
struct TRendererResult {
    TRenderer Renderer = TRenderer::Gl1;
    std::vector<double> SceneMedians;  // frames per second, one per kScenes row
    double AllMedian = 0;
    // CPU milliseconds per frame, all threads: on a shared machine the work a renderer does varies
    // far less with the load than the wall time it takes.
    std::vector<double> SceneCpuMedians;
    double AllCpuMedian = 0;
    // The main thread's share: llvmpipe shades vertices and bins triangles there, one after the
    // other, and rasterises only afterwards on its threads, so this is most of a frame's wall time.
    std::vector<double> SceneMainMedians;
    double AllMainMedian = 0;
    double ResidentAfterLoad = 0;      // MiB
};

// The largest window side accepted by --size.
constexpr int kMaxWindowSide = 8192;

// "1280x720" into width and height; false for anything else or a side outside 1..8192.
bool ParseSize(const std::string& text, int& width, int& height) {
    const size_t cross = text.find('x');
    if (cross == std::string::npos) return false;
    auto side = [](const std::string& digits, int& value) {
        if (digits.empty() || digits.size() > 5) return false;
        for (const char c : digits)
            if (c < '0' || c > '9') return false;
        value = std::stoi(digits);
        return value >= 1 && value <= kMaxWindowSide;
    };
    return side(text.substr(0, cross), width) && side(text.substr(cross + 1), height);
}

// Wall and process CPU time, started on construction.
class TStopwatch {
public:
    TStopwatch() : wallStart_(std::chrono::steady_clock::now()), cpuStart_(ProcessCpuSeconds()) {}
    double Wall() const {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart_).count();
    }
    double Cpu() const { return ProcessCpuSeconds() - cpuStart_; }

private:
    static double ProcessCpuSeconds() {
        timespec now{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
        return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
    }
    std::chrono::steady_clock::time_point wallStart_;
    double cpuStart_;
};

struct TTiming {
    double Wall = 0;
    double Cpu = 0;
    void Add(const TStopwatch& watch) {
        Wall += watch.Wall();
        Cpu += watch.Cpu();
    }
};

double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : 0.5 * (values[middle - 1] + values[middle]);
}

// The scenes of the timeline and the demo time each one spans, in seconds.
struct TSceneWindow {
    const char* Name;
    double Start;
    double End;
};

constexpr TSceneWindow kScenes[] = {
    {"logo", 0.0, 19.2},          {"scene 1", 19.2, 49.92},       {"scene 2", 49.92, 80.64},
    {"scene 3", 80.64, 111.36},   {"greetings", 111.36, 142.08},  {"scene 4", 142.08, 172.8},
    {"end scroller", 172.8, 224.0},
};

// Everything the scene script made, released in the order the program releases it: the audio
// output first, because its thread mixes from Music.
void ReleaseTimeline(TDemoWindow& form) {
    form.AudioOut.reset();
    ReleaseDemoData();
}

bool EndsWith(const std::string& text, const char* suffix) {
    const size_t length = std::strlen(suffix);
    return text.size() >= length && text.compare(text.size() - length, length, suffix) == 0;
}

bool IsPictureName(const std::string& name) {
    for (const char* extension : {".jpg", ".jpga", ".png", ".tga", ".bmp"})
        if (EndsWith(name, extension)) return true;
    return false;
}

// The pictures the last load read, in order and with repeats, from the loader's "Loading" lines.
std::vector<std::string> PicturesLoadedSince(size_t firstLine) {
    std::vector<std::string> names;
    const std::vector<std::string> lines = Console().Lines();
    const std::string prefix = "Loading ";
    for (size_t i = firstLine; i < lines.size(); ++i)
        if (lines[i].compare(0, prefix.size(), prefix) == 0) {
            const std::string name = lines[i].substr(prefix.size());
            if (IsPictureName(name)) names.push_back(name);
        }
    return names;
}

// Every texture image the effects hold, each uploaded once by the load.
std::vector<const TTextureImage*> UploadedImages() {
    std::vector<const TTextureImage*> bitmaps;
    auto take = [&bitmaps](const TTextureImage* bitmap) {
        if (bitmap && bitmap->Image) bitmaps.push_back(bitmap);
    };
    for (TEffect& effect : *EffectList) {
        if (auto* mesh = dynamic_cast<TMeshEffect*>(&effect))
            for (const auto& bitmap : mesh->Images) take(bitmap.get());
        if (auto* model = dynamic_cast<TCharacterEffect*>(&effect))
            for (const auto& bitmap : model->Images) take(bitmap.get());
        if (auto* picture = dynamic_cast<TPictureEffect*>(&effect)) take(picture->Bitmap.get());
        if (auto* animation = dynamic_cast<TFlipBookEffect*>(&effect))
            for (const auto& frame : animation->Frames) take(frame.get());
    }
    return bitmaps;
}

// The archive's member names of one extension, with their bytes, to tell which asset a temporary
// file was extracted from.
std::map<std::string, std::vector<uint8_t>> ArchiveMembers(const std::string& archive, const char* extension) {
    std::map<std::string, std::vector<uint8_t>> members;
    TArchive stream;
    stream.LoadFromFile(archive);
    TArchiveDirectory list;
    stream.ReadDirectory(list);
    for (int i = 0; i < list.Count(); ++i) {
        const std::string name = ScrambleName(list.Strings(i));
        if (!EndsWith(name, extension)) continue;
        TMemoryStream member;
        stream.ExtractToStream(name, member);
        members[name] = member.Bytes();
    }
    return members;
}

struct TBreakdown {
    TTiming Music, Pictures, Uploads, DisplayLists, Models;
    int PictureCount = 0, UploadCount = 0, DisplayListCount = 0, ModelCount = 0;
    uint64_t UploadedPixels = 0;
};

// Times the parts of the load again on the loaded timeline. Nothing the effects use is changed:
// uploads go into new textures from copies of the pixels, display lists into new lists.
TBreakdown TimeParts(const std::string& archive, size_t firstConsoleLine) {
    TBreakdown parts;
    {
        TStopwatch watch;
        auto music = std::make_unique<TModulePlayer>();
        music->LoadFromFile(Loader->ExtractToTemp(BuiltInProduction().MusicModule, ".dmf"));
        parts.Music.Add(watch);
    }
    for (const std::string& name : PicturesLoadedSince(firstConsoleLine)) {
        TTextureImage picture;
        TStopwatch watch;
        picture.LoadImage(name);
        parts.Pictures.Add(watch);
        ++parts.PictureCount;
    }
    {
        std::vector<std::unique_ptr<TTextureImage>> copies;
        for (const TTextureImage* source : UploadedImages()) {
            auto copy = std::make_unique<TTextureImage>();
            const size_t bytes = size_t(source->Width) * source->Height * 4;
            copy->Width = source->Width;
            copy->Height = source->Height;
            copy->Pixels = std::make_unique<uint8_t[]>(bytes);
            std::memcpy(copy->Pixels.get(), source->Image, bytes);
            copy->Image = copy->Pixels.get();
            parts.UploadedPixels += uint64_t(source->Width) * source->Height;
            copies.push_back(std::move(copy));
        }
        GL.glFinish();
        TStopwatch watch;
        for (auto& copy : copies) copy->GenTexture();
        GL.glFinish();
        parts.Uploads.Add(watch);
        parts.UploadCount = int(copies.size());
    }
    for (TEffect& candidate : *EffectList) {
        auto* scene = dynamic_cast<TSceneryEffect*>(&candidate);
        if (!scene) continue;
        TStopwatch watch;
        const GLuint list = GL.glGenLists(1);
        GL.glNewList(list, GL_COMPILE);
        GL.glBegin(GL_TRIANGLES);
        scene->EmitTriangles(scene->Mesh, true);
        GL.glEnd();
        GL.glEndList();
        GL.glFinish();
        parts.DisplayLists.Add(watch);
        GL.glDeleteLists(list, 1);
        ++parts.DisplayListCount;
    }
    const auto models = ArchiveMembers(archive, ".md3");
    for (TEffect& candidate : *EffectList) {
        auto* effect = dynamic_cast<TCharacterEffect*>(&candidate);
        if (!effect) continue;
        std::vector<uint8_t> bytes;
        ReadWholeFile(effect->Model.FileName, kMd3MaxFileBytes, bytes);
        std::string assetName;
        for (const auto& [name, memberBytes] : models)
            if (memberBytes == bytes) assetName = name;
        TMD3Model model;
        TStopwatch watch;
        const std::string path = assetName.empty() ? effect->Model.FileName : Loader->ExtractToTemp(assetName, ".md3");
        model.ReadMD3(path, assetName);
        parts.Models.Add(watch);
        ++parts.ModelCount;
    }
    return parts;
}

struct TFrameSample {
    double Time;        // demo seconds
    double Seconds;     // wall time of the frame
    double CpuSeconds;  // CPU time of the whole process (llvmpipe's threads too) for the frame
    double MainSeconds; // CPU time of this thread alone: the draw calls, and llvmpipe's vertex work
};

double ThreadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

std::vector<TFrameSample> RenderTimeline(platform::TApplication& application, double step) {
    std::vector<TFrameSample> samples;
    if (Music) Music->PlaySong();
    for (int frame = 0;; ++frame) {
        const double time = frame * step;
        if (time >= kDemoEndSeconds) break;
        DemoTime = float(time);
        const TStopwatch watch;
        const double mainStart = ThreadCpuSeconds();
        DrawFrame(*EffectList, DemoTime);
        PresentDisplay();
        GL.glFinish();
        samples.push_back({time, watch.Wall(), watch.Cpu(), ThreadCpuSeconds() - mainStart});
        application.ProcessMessages();
    }
    if (Music) Music->StopSong();
    return samples;
}

void PrintTiming(const char* label, const TTiming& timing, int count, const char* unit) {
    std::printf("  %-28s %8.1f ms wall %8.1f ms cpu   (%d %s)\n", label, timing.Wall * 1e3, timing.Cpu * 1e3, count, unit);
}

int Run(const TDemoRunSettings& settings, int runs, double step, TRendererResult& result) {
    const std::string& archive = settings.Assets.Path;
    platform::TApplication application;
    const std::unique_ptr<TDemoWindow> window = MakeDemoWindow(settings);
    TDemoWindow& form = *window;
    form.Show();

    TStopwatch initWatch;
    form.InitDemo(false);
    const double initWall = initWatch.Wall(), initCpu = initWatch.Cpu();
    form.MakeCurrent();
    int width = 0, height = 0;
    form.ClientSize(width, height);
    std::printf("demo window %d x %d, archive %s\n", width, height, archive.c_str());
    std::printf("InitDemo: %.1f ms wall, %.1f ms cpu\n", initWall * 1e3, initCpu * 1e3);

    std::vector<double> loadWall, loadCpu;
    size_t lastLoadConsoleLine = 0;
    for (int run = 0; run < runs; ++run) {
        if (run > 0) ReleaseTimeline(form);
        lastLoadConsoleLine = Console().Count();
        GL.glFinish();
        TStopwatch watch;
        form.LoadDemoData();
        GL.glFinish();
        loadWall.push_back(watch.Wall());
        loadCpu.push_back(watch.Cpu());
        std::printf("LoadDemoData run %d: %.1f ms wall, %.1f ms cpu, %d effects, %d load steps\n", run + 1,
                    loadWall.back() * 1e3, loadCpu.back() * 1e3, EffectList ? EffectList->Count() : 0,
                    LoadCounter.load());
    }
    result.ResidentAfterLoad = ResidentMiB();
    std::printf("resident memory after loading: %.1f MiB\n", result.ResidentAfterLoad);
    if (!EffectList || EffectList->Count() == 0) {
        std::fprintf(stderr, "demo_bench: the scene script made no effects\n");
        return 1;
    }

    // The parts are timed as often as the whole load, and each reported as its median: the machine
    // is shared, and a single pass is as noisy as a single load.
    std::vector<TBreakdown> passes;
    for (int run = 0; run < runs; ++run) passes.push_back(TimeParts(archive, lastLoadConsoleLine));
    TBreakdown parts = passes.front();
    auto medianOf = [&passes](TTiming TBreakdown::*part) {
        std::vector<double> walls, cpus;
        for (const TBreakdown& pass : passes) {
            walls.push_back((pass.*part).Wall);
            cpus.push_back((pass.*part).Cpu);
        }
        return TTiming{Median(walls), Median(cpus)};
    };
    for (TTiming TBreakdown::*part : {&TBreakdown::Music, &TBreakdown::Pictures, &TBreakdown::Uploads,
                                      &TBreakdown::DisplayLists, &TBreakdown::Models})
        parts.*part = medianOf(part);
    const double medianWall = Median(loadWall);
    std::printf("\nLoadDemoData median of %d: %.1f ms wall, %.1f ms cpu\n", runs, medianWall * 1e3,
                Median(loadCpu) * 1e3);
    std::printf("parts, timed again after the last load with the same files (median of %d passes):\n", runs);
    PrintTiming("music (extract + load)", parts.Music, 1, "module");
    PrintTiming("picture decoding", parts.Pictures, parts.PictureCount, "pictures and masks");
    char uploads[64];
    std::snprintf(uploads, sizeof uploads, "textures, %.1f Mpixel", double(parts.UploadedPixels) / 1e6);
    PrintTiming("mipmapped uploads", parts.Uploads, parts.UploadCount, uploads);
    PrintTiming("lit scene display lists", parts.DisplayLists, parts.DisplayListCount, "lists");
    PrintTiming("MD3 models (extract + read)", parts.Models, parts.ModelCount, "models");
    const double partsWall =
        parts.Music.Wall + parts.Pictures.Wall + parts.Uploads.Wall + parts.DisplayLists.Wall + parts.Models.Wall;
    // The load decodes its pictures on worker threads beside the rest of its work, so the parts timed
    // one after another can add up to more than the load took: there is then no rest to tell.
    if (medianWall >= partsWall)
        std::printf("  %-28s %8.1f ms wall (median load minus the parts)\n", "rest", (medianWall - partsWall) * 1e3);
    else
        std::printf("  %-28s %8s (the parts one after another, %.1f ms, take longer than the load, which decodes "
                    "pictures on worker threads alongside)\n",
                    "rest", "-", partsWall * 1e3);

    const std::vector<TFrameSample> samples = RenderTimeline(application, step);
    std::printf("\nframes every %.2f s of demo time, %zu frames\n", step, samples.size());
    // The program loads once, in a fresh process: the first run, with its cold memory, is the one a
    // user waits for after Go; the later runs reuse memory the earlier ones gave back.
    const double firstFrame = samples.empty() ? 0.0 : samples.front().Seconds;
    std::printf("first frame (t = 0): %.1f ms; Go to first frame: %.1f ms with the first load, %.1f ms with the median\n",
                firstFrame * 1e3, (initWall + loadWall.front() + firstFrame) * 1e3,
                (initWall + medianWall + firstFrame) * 1e3);
    std::printf("\n%-13s %9s %7s %9s %9s %12s %9s %9s\n", "scene", "window s", "frames", "min fps", "median fps",
                "slowest at s", "cpu ms", "main ms");
    std::vector<double> allRates, allCpu, allMain;
    for (const TSceneWindow& scene : kScenes) {
        std::vector<double> rates, cpu, main;
        double slowestTime = 0, slowestSeconds = -1;
        for (const TFrameSample& sample : samples) {
            if (sample.Time < scene.Start || sample.Time >= scene.End) continue;
            rates.push_back(1.0 / sample.Seconds);
            cpu.push_back(sample.CpuSeconds * 1e3);
            main.push_back(sample.MainSeconds * 1e3);
            if (sample.Seconds > slowestSeconds) {
                slowestSeconds = sample.Seconds;
                slowestTime = sample.Time;
            }
        }
        allRates.insert(allRates.end(), rates.begin(), rates.end());
        allCpu.insert(allCpu.end(), cpu.begin(), cpu.end());
        allMain.insert(allMain.end(), main.begin(), main.end());
        const double lowest = rates.empty() ? 0 : *std::min_element(rates.begin(), rates.end());
        char window[32];
        std::snprintf(window, sizeof window, "%.1f-%.1f", scene.Start, scene.End);
        std::printf("%-13s %9s %7zu %9.1f %9.1f %12.2f %9.2f %9.2f\n", scene.Name, window, rates.size(), lowest,
                    Median(rates), slowestTime, Median(cpu), Median(main));
        result.SceneMainMedians.push_back(Median(main));
        result.SceneMedians.push_back(Median(rates));
        result.SceneCpuMedians.push_back(Median(cpu));
    }
    result.AllMedian = Median(allRates);
    result.AllCpuMedian = Median(allCpu);
    result.AllMainMedian = Median(allMain);
    std::printf("%-13s %9s %7zu %9.1f %9.1f %12s %9.2f %9.2f\n", "all", "0-224", allRates.size(),
                allRates.empty() ? 0 : *std::min_element(allRates.begin(), allRates.end()), Median(allRates), "",
                Median(allCpu), Median(allMain));

    ReleaseTimeline(form);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::string archive = TARVEX_DEFAULT_ARCHIVE;
    int runs = 3;
    double step = 0.5;
    int windowWidth = kDesignClientWidth, windowHeight = kDesignClientHeight;
    std::vector<TRenderer> renderers{TRenderer::Gl1};
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        const bool hasValue = i + 1 < argc;
        if (argument == "--help") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (argument == "--runs" && hasValue) {
            runs = std::atoi(argv[++i]);
        } else if (argument == "--step" && hasValue) {
            step = std::atof(argv[++i]);
        } else if (argument == "--size" && hasValue) {
            if (!ParseSize(argv[++i], windowWidth, windowHeight)) {
                std::fputs(kUsage, stderr);
                return 2;
            }
        } else if (argument == "--renderer" && hasValue) {
            renderers.clear();
            const std::string list = argv[++i];
            for (size_t start = 0; start <= list.size();) {
                const size_t comma = std::min(list.find(',', start), list.size());
                TRenderer renderer = TRenderer::Gl1;
                if (!ParseRendererName(list.substr(start, comma - start), renderer)) {
                    std::fputs(kUsage, stderr);
                    return 2;
                }
                renderers.push_back(renderer);
                start = comma + 1;
            }
        } else if (!argument.empty() && argument[0] != '-') {
            archive = argument;
        } else {
            std::fputs(kUsage, stderr);
            return 2;
        }
    }
    if (runs < 1 || runs > 50 || !(step >= 0.01 && step <= 60)) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    // Without its archive the load would go on with empty members and fail at the first parameter file.
    if (std::FILE* file = std::fopen(archive.c_str(), "rb")) {
        std::fclose(file);
    } else {
        std::fprintf(stderr, "demo_bench: no archive at %s: %s (make build makes the build's; or name one)\n",
                     archive.c_str(), std::strerror(errno));
        return 1;
    }
    // No display and no sound card: the same GL context through EGL, and a device that just drains.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);

    // The program's engine and demo window, driven here frame by frame instead of by the frame loop.
    TDemoRunSettings settings;
    settings.Program = "demo_bench";
    settings.Assets = TAssetSource::Archive(archive);
    settings.ClientWidth = windowWidth;
    settings.ClientHeight = windowHeight;
    settings.Seed = kCaptureSeed;
    std::vector<TRendererResult> results;
    for (TRenderer renderer : renderers) {
        std::printf("%s== renderer %s ==\n", results.empty() ? "" : "\n", RendererName(renderer));
        settings.Renderer = renderer;
        StartDemoEngine(settings);
        TRendererResult result;
        result.Renderer = renderer;
        int status = 0;
        try {
            status = Run(settings, runs, step, result);
        } catch (const std::exception& failure) {
            std::fprintf(stderr, "demo_bench: %s\n", failure.what());
            status = 1;
        }
        StopEngine();
        if (status != 0) return status;
        results.push_back(result);
    }
    if (results.size() < 2) return 0;
    const TRendererResult& first = results[0];
    std::printf("\nmedian fps side by side, %d x %d, every %.2f s\n%-13s", windowWidth, windowHeight, step, "scene");
    for (const TRendererResult& result : results) std::printf(" %9s", RendererName(result.Renderer));
    std::printf("   ratio %s/%s\n", RendererName(results.back().Renderer), RendererName(first.Renderer));
    // Frame rates with one decimal, milliseconds per frame (a few of them on the main thread) with two.
    int decimals = 1;
    auto row = [&](const char* name, auto value) {
        std::printf("%-13s", name);
        for (const TRendererResult& result : results) std::printf(" %9.*f", decimals, value(result));
        const double base = value(first);
        std::printf("   %5.2f\n", base > 0 ? value(results.back()) / base : 0.0);
    };
    for (size_t scene = 0; scene < std::size(kScenes); ++scene)
        row(kScenes[scene].Name, [scene](const TRendererResult& r) { return r.SceneMedians[scene]; });
    row("all", [](const TRendererResult& r) { return r.AllMedian; });
    decimals = 2;
    std::printf("\nmedian CPU ms per frame (all threads), side by side\n%-13s", "scene");
    for (const TRendererResult& result : results) std::printf(" %9s", RendererName(result.Renderer));
    std::printf("   ratio %s/%s\n", RendererName(results.back().Renderer), RendererName(first.Renderer));
    for (size_t scene = 0; scene < std::size(kScenes); ++scene)
        row(kScenes[scene].Name, [scene](const TRendererResult& r) { return r.SceneCpuMedians[scene]; });
    row("all", [](const TRendererResult& r) { return r.AllCpuMedian; });
    std::printf("\nmedian main-thread CPU ms per frame, side by side\n%-13s", "scene");
    for (const TRendererResult& result : results) std::printf(" %9s", RendererName(result.Renderer));
    std::printf("   ratio %s/%s\n", RendererName(results.back().Renderer), RendererName(first.Renderer));
    for (size_t scene = 0; scene < std::size(kScenes); ++scene)
        row(kScenes[scene].Name, [scene](const TRendererResult& r) { return r.SceneMainMedians[scene]; });
    row("all", [](const TRendererResult& r) { return r.AllMainMedian; });
    decimals = 1;
    std::printf("%-13s", "MiB resident");
    for (const TRendererResult& result : results) std::printf(" %9.1f", result.ResidentAfterLoad);
    std::printf("   (after loading)\n");
    return 0;
}
