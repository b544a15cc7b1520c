// choreogen: writes the production's choreography as one parameter file text per effect.
//
//   choreogen OUTDIR
//
// It wrote the first version of the texts committed under content/timeline/; those texts are the
// source now (the editor saves into them), and the build turns them into ".dat" files without it.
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
    "# First written by choreogen (tools/choreo) from the choreography in real units. This text is the\n"
    "# production's source now: edit it here or in the editor (tarvex --edit --timeline); the build\n"
    "# makes the .dat from it and never runs choreogen.\n";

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
