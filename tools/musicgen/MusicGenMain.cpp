// musicgen: composes the production's music module.
//
//   musicgen OUT.DMF [--seed N] [--sections]
//
// The same seed always gives the same bytes; the build runs it with the default seed.
#include <cstdio>
#include <string>

#include "SongComposer.h"
#include "ToolCommandLine.h"
#include "common/OutputFile.h"

namespace {

// Composes a song from a seed, encodes it and writes the module, then lists the sections from the
// same song description if asked. The usage text is a function because the default seed is spliced
// into it at run time.
std::string UsageText() {
    return "usage: musicgen OUT.DMF [--seed N] [--sections]\n"
           "  OUT.DMF     where to write the module\n"
           "  --seed N    seed of the synthesized samples (default " + std::to_string(kDefaultMusicSeed) + ")\n"
           "  --sections  list the song's sections and their start times\n";
}

int Compose(const TToolArguments& arguments) {
    if (arguments.Positional().size() != 1)
        throw TUsageError(arguments.Positional().empty() ? "no output file given" : "one output file at a time");
    const std::string out = arguments.Positional()[0];
    uint32_t seed = kDefaultMusicSeed;
    // The upper bound is the largest uint32_t, so a seed within the range, up to 4294967295,
    // passes the cast unchanged.
    if (arguments.Has("--seed")) seed = uint32_t(ParseWholeNumber("--seed", arguments.Value("--seed"), 0, 0xFFFFFFFFu));

    const TModuleDescription song = ComposeSong(seed);
    std::string error;
    if (!WriteFileSafely(out, WriteDmf(song), error)) throw TInputError(error);
    // Reached only once the module is written, so a failed write prints no list.
    if (arguments.Has("--sections"))
        for (const TSongSection& section : SongSections(song))
            std::printf("%-13s order %2d  %7.2f s\n", section.Name.c_str(), section.FirstOrder, section.StartSeconds);
    return kExitOk;
}

}  // namespace

int main(int argc, char** argv) {
    // The named string must outlive RunTool, because c_str() points into its storage.
    const std::string usage = UsageText();
    return RunTool({"musicgen", usage.c_str(), {{"--seed", true}, {"--sections", false}}}, argc, argv,
                   Compose);
}
