// musicgen: composes the production's music module.
//
//   musicgen OUT.DMF [--seed N] [--sections]
//
// The same seed always gives the same bytes; the build runs it with the default seed.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "SongComposer.h"

namespace {

constexpr int kExitOk = 0;
constexpr int kExitBadInput = 1;
constexpr int kExitBadUsage = 2;

void PrintUsage(std::FILE* to) {
    std::fprintf(to,
                 "usage: musicgen OUT.DMF [--seed N] [--sections]\n"
                 "  OUT.DMF     where to write the module\n"
                 "  --seed N    seed of the synthesized samples (default %u)\n"
                 "  --sections  list the song's sections and their start times\n",
                 unsigned(kDefaultMusicSeed));
}

}  // namespace

int main(int argc, char** argv) {
    std::string out;
    uint32_t seed = kDefaultMusicSeed;
    bool sections = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            PrintUsage(stdout);
            return kExitOk;
        } else if (arg == "--seed" && i + 1 < argc) {
            char* end = nullptr;
            errno = 0;
            const unsigned long value = std::strtoul(argv[++i], &end, 10);
            if (*argv[i] == '\0' || *end != '\0' || errno != 0 || value > 0xFFFFFFFFul || argv[i][0] == '-') {
                std::fprintf(stderr, "musicgen: --seed needs a whole number from 0 to 4294967295, not \"%s\"\n", argv[i]);
                return kExitBadUsage;
            }
            seed = uint32_t(value);
        } else if (arg == "--sections") {
            sections = true;
        } else if (!arg.empty() && arg[0] != '-' && out.empty()) {
            out = arg;
        } else {
            std::fprintf(stderr, "musicgen: unknown or incomplete option \"%s\"\n", arg.c_str());
            PrintUsage(stderr);
            return kExitBadUsage;
        }
    }
    if (out.empty()) {
        PrintUsage(stderr);
        return kExitBadUsage;
    }

    const TModuleDescription song = ComposeSong(seed);
    const std::vector<uint8_t> bytes = WriteDmf(song);
    std::ofstream file(out, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    file.close();
    if (!file) {
        std::fprintf(stderr, "musicgen: %s: cannot write the file\n", out.c_str());
        return kExitBadInput;
    }
    if (sections)
        for (const TSongSection& section : SongSections(song))
            std::printf("%-13s order %2d  %7.2f s\n", section.Name.c_str(), section.FirstOrder, section.StartSeconds);
    return kExitOk;
}
