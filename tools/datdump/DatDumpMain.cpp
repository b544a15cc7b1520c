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

#include "ToolCommandLine.h"
#include "common/Exceptions.h"
#include "common/FileCheck.h"
#include "common/Stream.h"
#include "timeline/ParameterFile.h"
#include "timeline/ParameterFileText.h"
#include "timeline/Track.h"
#include "timeline/TrackCheck.h"

namespace {

constexpr const char* kUsage =
    "usage: datdump FILE.dat [--at T]\n"
    "  prints the parameter file as text (datmake reads it back), or with --at the value of\n"
    "  each track at T tenths of a second, in percent of the track's range\n";

// Demo times are tenths of a second held in a float; a week of them is far past any timeline.
constexpr double kLatestTenths = 7 * 24 * 3600 * 10.0;

int DumpFile(const TToolArguments& arguments) {
    if (arguments.Positional().size() != 1)
        throw TUsageError(arguments.Positional().empty() ? "no parameter file given" : "one parameter file at a time");
    const std::string fileName = arguments.Positional()[0];
    const bool atTime = arguments.Has("--at");
    const float T = atTime ? float(ParseOptionNumber("--at", arguments.Value("--at"), -kLatestTenths, kLatestTenths)) : 0.0f;
    RequireInputFile(fileName);

    // Refused by its size before it is read: no parameter file is larger.
    std::vector<uint8_t> bytes;
    std::string error;
    if (!ReadRegularFile(fileName, kMaxParameterFileBytes, false, bytes, error)) throw TInputError(error);
    TMemoryStream stream(std::move(bytes));
    const TParameterFile file = ReadParameterFile(stream, fileName);
    if (!atTime) {
        std::fputs(ParameterFileToText(file).c_str(), stdout);
        return kExitOk;
    }
    // The engine's own reader and tracks, each over 0..100 so the value is its percentage.
    TTrackSet tracks;
    for (const TParameterTrack& track : file.Tracks)
        tracks.Parameters.Add(std::make_unique<TEffectParameter>(track.Name, 0.0f, 100.0f));
    stream.SetPosition(0);
    LoadParameters(tracks, stream, fileName);
    for (const TEffectParameter& parameter : tracks.Parameters) {
        std::printf("%s\t%.9g\n", parameter.Name.c_str(), double(parameter.ValueAt(T)));
    }
    return kExitOk;
}

}  // namespace

int main(int argc, char** argv) {
    return RunTool({"datdump", kUsage, {{"--at", true}}}, argc, argv, DumpFile);
}
