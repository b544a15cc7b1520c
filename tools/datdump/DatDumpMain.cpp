// datdump: prints a parameter file as text, or the value of every track at one time.
//
//   datdump FILE.dat            the text form that datmake turns back into the same bytes
//   datdump FILE.dat --at T     one line per track: name, a tab, the value at T (tenths of a
//                               second) as a percentage of the track's range
//
// FILE may be a pipe (/dev/stdin, a FIFO) or "-" for standard input: the file is read whole first.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ToolCommandLine.h"
#include "ToolSystem.h"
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
    "  each track at T tenths of a second, in percent of the track's range; FILE may be a pipe,\n"
    "  or - for standard input\n";

// Demo times are tenths of a second held in a float; a week of them is far past any timeline.
constexpr double kLatestTenths = 7 * 24 * 3600 * 10.0;

// The whole of the file, a pipe or standard input ("-"): the reader needs to know the size. No
// parameter file is larger than kMaxParameterFileBytes: a regular file is refused by its size before
// it is read, a pipe once it has gone on past it.
std::vector<uint8_t> ReadWholeInput(const std::string& fileName) {
    std::vector<uint8_t> bytes;
    std::error_code code;
    if (fileName != "-" && std::filesystem::is_regular_file(fileName, code)) {
        std::string error;
        if (!ReadRegularFile(fileName, kMaxParameterFileBytes, false, bytes, error)) throw TInputError(error);
        return bytes;
    }
    std::FILE* file = stdin;
    if (fileName == "-") {
        MakeStandardInputBinary();
    } else {
        RequireInputFile(fileName);
        file = std::fopen(fileName.c_str(), "rb");
        if (!file) throw TInputError(fileName + ": cannot open (" + std::strerror(errno) + ")");
    }
    uint8_t piece[64 * 1024];
    size_t count = 0;
    while (bytes.size() <= size_t(kMaxParameterFileBytes) && (count = std::fread(piece, 1, sizeof piece, file)) > 0)
        bytes.insert(bytes.end(), piece, piece + count);
    const bool failed = std::ferror(file) != 0;
    if (file != stdin) std::fclose(file);
    if (failed) throw TInputError(fileName + ": read error");
    if (bytes.size() > size_t(kMaxParameterFileBytes))
        throw TInputError(fileName + ": larger than any parameter file can be (" +
                          std::to_string(kMaxParameterFileBytes) + " bytes)");
    return bytes;
}

int DumpFile(const TToolArguments& arguments) {
    if (arguments.Positional().size() != 1)
        throw TUsageError(arguments.Positional().empty() ? "no parameter file given" : "one parameter file at a time");
    const std::string fileName = arguments.Positional()[0];
    const bool atTime = arguments.Has("--at");
    const float T = atTime ? float(ParseOptionNumber("--at", arguments.Value("--at"), -kLatestTenths, kLatestTenths)) : 0.0f;

    TMemoryStream stream(ReadWholeInput(fileName));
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
    // The tracks hold only over the effect's span; outside it the engine gives 0 for every one.
    if (T < float(file.StartTime) || T > float(file.EndTime))
        std::fprintf(stderr, "datdump: %s: T = %g is outside the effect's span %d..%d (tenths of a second); every track gives 0 there\n",
                     fileName.c_str(), double(T), int(file.StartTime), int(file.EndTime));
    for (const TEffectParameter& parameter : tracks.Parameters) {
        std::printf("%s\t%.9g\n", parameter.Name.c_str(), double(parameter.ValueAt(T)));
    }
    return kExitOk;
}

}  // namespace

int main(int argc, char** argv) {
    return RunTool({"datdump", kUsage, {{"--at", true}}}, argc, argv, DumpFile);
}
