// choreogen: writes the production's choreography as one parameter file text per effect.
//
//   choreogen OUTDIR
//
// The texts are committed under content/timeline/ and turned into ".dat" files by the build.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string>

#include "Choreography.h"
#include "effects/ParameterFileText.h"

namespace {

constexpr const char* kUsage =
    "usage: choreogen OUTDIR\n"
    "  writes \"<effect name>.txt\" for every effect of the timeline (datmake turns each into a .dat)\n";

constexpr const char* kBanner =
    "# Written by choreogen (tools/choreo) from the choreography in real units: change the generator\n"
    "# and run it again rather than editing this file.\n";

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (argc != 2) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const std::string folder = argv[1];
    try {
        for (const TEffectPlan& plan : BuildChoreography()) {
            const std::string fileName = folder + "/" + plan.Name + ".txt";
            std::ofstream output(fileName, std::ios::binary);
            output << kBanner << ParameterFileToText(plan.ToFile());
            if (!output) {
                std::fprintf(stderr, "choreogen: cannot write %s\n", fileName.c_str());
                return 1;
            }
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "choreogen: %s\n", error.what());
        return 1;
    }
    return 0;
}
