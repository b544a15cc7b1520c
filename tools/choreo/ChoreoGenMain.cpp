// choreogen: writes the production's choreography as one parameter file text per effect.
//
//   choreogen OUTDIR
//
// The texts are committed under content/timeline/ and turned into ".dat" files by the build.
#include <filesystem>
#include <string>

#include "Choreography.h"
#include "ToolCommandLine.h"
#include "common/OutputFile.h"
#include "timeline/ParameterFileText.h"

namespace {

constexpr const char* kUsage =
    "usage: choreogen OUTDIR\n"
    "  writes \"<effect name>.txt\" for every effect of the timeline (datmake turns each into a .dat)\n";

constexpr const char* kBanner =
    "# Written by choreogen (tools/choreo) from the choreography in real units: change the generator\n"
    "# and run it again rather than editing this file.\n";

int Generate(const TToolArguments& arguments) {
    if (arguments.Positional().size() != 1) throw TUsageError("needs the folder to write to");
    const std::string folder = arguments.Positional()[0];
    if (std::error_code error; !std::filesystem::is_directory(folder, error))
        throw TInputError(folder + ": no such folder");
    for (const TEffectPlan& plan : BuildChoreography()) {
        const std::string text = kBanner + ParameterFileToText(plan.ToFile());
        std::string error;
        if (!WriteFileSafely(folder + "/" + plan.Name + ".txt", std::vector<uint8_t>(text.begin(), text.end()), error))
            throw TInputError(error);
    }
    return kExitOk;
}

}  // namespace

int main(int argc, char** argv) {
    return RunTool({"choreogen", kUsage, {}}, argc, argv, Generate);
}
