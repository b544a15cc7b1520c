// Fuzz entry for the control socket's protocol: the input is what a client sends, cut into lines
// as the socket cuts them, each carried out by the server against an edit session over two small
// effects (no window, no sound, GL calls stubbed). Whatever the lines:
//   - every line gets one answer, "ok ..." or "error: ...", except a frame, which waits;
//   - no time or key that the timeline's one check refuses ever reaches the tracks;
//   - every accepted command is one undo step or says it changed nothing, so undoing everything
//     gives back the tracks the session started with, and redoing as many steps the tracks it
//     ended with.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "effects/Effect.h"
#include "engine/Console.h"
#include "engine/GLBinding.h"
#include "platform/LocalSocket.h"
#include "shell/ControlServer.h"
#include "shell/EditMode.h"
#include "timeline/ParameterFile.h"
#include "timeline/TrackCheck.h"

namespace {

std::unique_ptr<TEffectParameter> Track(const char* name, float low, float high, int32_t start, int32_t end,
                                        std::vector<TKeySlot> keys) {
    auto track = std::make_unique<TEffectParameter>(name, low, high);
    track->TrackStart = float(start);
    track->TrackEnd = float(end);
    track->KeyCount = int32_t(keys.size());
    for (size_t k = 0; k < keys.size(); ++k) track->Keys[k + 1] = keys[k];
    track->Keys[0] = track->Keys[1];
    track->Keys[keys.size() + 1] = track->Keys[keys.size()];
    return track;
}

void MakeEffects() {
    EffectList = std::make_unique<TEffectList>();
    auto probe = std::make_unique<TEffect>();
    probe->Name = "Probe";
    probe->StartTime = 0;
    probe->EndTime = 200;
    probe->Parameters.Add(Track("Height", -10, 10, 0, 200, {{0, 50}, {500, 100}}));
    EffectList->Add(std::move(probe));
    auto camera = std::make_unique<TEffect>();
    camera->Name = "Camera 1";
    camera->StartTime = 970;
    camera->EndTime = 1037;
    camera->Parameters.Add(Track("X-Position", -100, 100, 970, 1037, {{0, 27.5f}, {498.5f, 77.5f}}));
    camera->Parameters.Add(Track("Scale", 0, 4, 970, 1037, {{0, 12}}));
    camera->Parameters.Add(Track("Z \"q\" \\", 0, 1, 970, 1037, {}));
    EffectList->Add(std::move(camera));
}

std::vector<std::vector<uint8_t>> Files() {
    std::vector<std::vector<uint8_t>> files;
    for (int i = 0; i < EffectList->Count(); ++i) files.push_back(WriteParameterFile(EffectList->Items(i)));
    return files;
}

void CheckTracks() {
    for (int i = 0; i < EffectList->Count(); ++i) {
        const TEffect& effect = EffectList->Items(i);
        if (!TimingFault(effect.StartTime, effect.EndTime).empty()) {
            std::fprintf(stderr, "%s %d %d\n", effect.Name.c_str(), effect.StartTime, effect.EndTime);
            std::abort();
        }
        for (const TEffectParameter& track : effect.Parameters) {
            if (track.KeyCount < 0 || track.KeyCount > kMaxKeyCount) std::abort();
            for (int k = 1; k <= track.KeyCount; ++k)
                if (!KeyFault(track.Keys[size_t(k)]).empty()) {
                    std::fprintf(stderr, "%s %s key %d: %s\n", effect.Name.c_str(), track.Name.c_str(), k,
                                 KeyFault(track.Keys[size_t(k)]).c_str());
                    std::abort();
                }
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool stubbed = [] {
        GL.glPushAttrib = [](GLbitfield) {};
        GL.glPopAttrib = [] {};
        return true;
    }();
    (void)stubbed;
    MakeEffects();
    const std::vector<std::vector<uint8_t>> start = Files();
    {
        TEditTargets targets;
        targets.EndSeconds = 224.0;
        targets.FadeStartSeconds = 218.0;
        TEditSession session(targets, 0.0);
        bool quit = false;
        TControlServer server(session, targets.EndSeconds, [&] { quit = true; });
        // Lines as the socket cuts them: at a newline, a carriage return before it dropped, a
        // line past the bound refused whole.
        std::string line;
        std::vector<std::string> lines;
        for (size_t i = 0; i < size; ++i) {
            if (data[i] != '\n') {
                line += char(data[i]);
                continue;
            }
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (line.size() <= platform::kLocalSocketMaxLine) lines.push_back(line);
            line.clear();
        }
        if (!line.empty() && line.size() <= platform::kLocalSocketMaxLine) lines.push_back(line);
        for (const std::string& text : lines) {
            const std::string answer = server.Execute(text);
            const bool framed = answer.empty() && text.find("frame") != std::string::npos;
            if (!framed && answer.rfind("ok", 0) != 0 && answer.rfind("error: ", 0) != 0) {
                std::fprintf(stderr, "%s -> %s\n", text.c_str(), answer.c_str());
                std::abort();
            }
            CheckTracks();
        }
        // Every change is a step of the history: all of it undone is the start, redone the end.
        const std::vector<std::vector<uint8_t>> end = Files();
        int undone = 0;
        while (session.Model().CanUndo() && undone < 100000 && session.Undo().Ok) ++undone;
        if (Files() != start) {
            std::fprintf(stderr, "undo all: not the start\n");
            std::abort();
        }
        for (int step = 0; step < undone; ++step)
            if (!session.Redo().Ok) std::abort();
        if (Files() != end) {
            std::fprintf(stderr, "redo all: not the end\n");
            std::abort();
        }
        (void)quit;
    }
    EffectList.reset();
    ConsoleShutdown();
    return 0;
}
