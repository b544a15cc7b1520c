// datdump: prints a parameter file as text, or the value of every track at one time.
//
//   datdump FILE.dat            the text form that datmake turns back into the same bytes
//   datdump FILE.dat --at T     one line per track: name, a tab, the value at T (tenths of a
//                               second) as a percentage of the track's range
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "common/Exceptions.h"
#include "common/Stream.h"
#include "effects/ParameterFile.h"
#include "effects/ParameterFileText.h"
#include "effects/Effect.h"

namespace {

constexpr const char* kUsage =
    "usage: datdump FILE.dat [--at T]\n"
    "  prints the parameter file as text (datmake reads it back), or with --at the value of\n"
    "  each track at T tenths of a second, in percent of the track's range\n";

int Usage() {
    std::fputs(kUsage, stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (argc != 2 && argc != 4) return Usage();
    const std::string fileName = argv[1];
    bool atTime = false;
    float T = 0;
    if (argc == 4) {
        if (std::strcmp(argv[2], "--at") != 0) return Usage();
        char* end = nullptr;
        T = std::strtof(argv[3], &end);
        if (*argv[3] == '\0' || *end != '\0') return Usage();
        atTime = true;
    }

    TFileStream stream(fileName, TFileStream::TMode::OpenRead);
    if (!stream.IsOpen()) {
        std::fprintf(stderr, "datdump: cannot open %s\n", fileName.c_str());
        return 1;
    }
    try {
        const TParameterFile file = ReadParameterFile(stream, fileName);
        if (!atTime) {
            std::fputs(ParameterFileToText(file).c_str(), stdout);
            return 0;
        }
        // The engine's own reader and tracks, each over 0..100 so the value is its percentage.
        TEffect effect;
        for (size_t t = 0; t < file.Tracks.size(); ++t)
            effect.Parameters.Add(std::make_unique<TEffectParameter>(file.Tracks[t].Name, 0.0f, 100.0f));
        stream.SetPosition(0);
        LoadParameters(effect, stream, fileName);
        for (int p = 0; p < effect.Parameters.Count(); ++p) {
            const TEffectParameter& parameter = effect.Parameters.Items(p);
            std::printf("%s\t%.9g\n", parameter.Name.c_str(), double(parameter.ValueAt(T)));
        }
    } catch (const TException& error) {
        std::fprintf(stderr, "datdump: %s\n", error.what());
        return 1;
    }
    return 0;
}
