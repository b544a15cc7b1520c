// contentgen: writes every picture and character model of the production into one folder.
//
//   contentgen OUTPUT_DIR FONT_FILE
#include <cstdio>
#include <filesystem>
#include <string>

#include "Characters.h"
#include "Pictures.h"
#include "ToolCommandLine.h"

namespace {

constexpr const char* kUsage =
    "usage: contentgen OUTPUT_DIR FONT_FILE\n"
    "Writes the pictures and MD3 models of the demo.\n";

int Generate(const TToolArguments& arguments) {
    // The unchecked indexing of [0] and [1] below relies on exactly two arguments.
    if (arguments.Positional().size() != 2) throw TUsageError("needs the output folder and the font file");
    const std::string folder = arguments.Positional()[0];
    // With the error_code overload a failed lookup yields false instead of throwing, so it too
    // ends in this message.
    if (std::error_code error; !std::filesystem::is_directory(folder, error))
        throw TInputError(folder + ": no such folder");
    // Both writers run before their results are combined, so a failed picture does not keep the
    // characters from being written.
    const bool pictures = WritePictures(folder, arguments.Positional()[1]);
    const bool characters = WriteCharacters(folder);
    return pictures && characters ? kExitOk : kExitBadInput;
}

}  // namespace

int main(int argc, char** argv) {
    return RunTool({"contentgen", kUsage, {}}, argc, argv, Generate);
}
