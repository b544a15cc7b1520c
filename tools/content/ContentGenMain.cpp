// contentgen: writes every picture and character model of the production into one folder.
//
//   contentgen OUTPUT_DIR FONT_FILE [SERIF_FONT_FILE]
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "Characters.h"
#include "Pictures.h"
#include "ToolCommandLine.h"

namespace {

// Checks the command line, then runs the picture writer and the character writer on the same
// folder and folds their two results into one exit code.
constexpr const char* kUsage =
    "usage: contentgen OUTPUT_DIR FONT_FILE [SERIF_FONT_FILE]\n"
    "Writes the pictures and MD3 models of the demo. The text is set in two fonts: FONT_FILE, and a\n"
    "bold serif for the titles, SERIF_FONT_FILE (by default DejaVuSerif-Bold.ttf beside FONT_FILE).\n";

int Generate(const TToolArguments& arguments) {
    const std::vector<std::string>& words = arguments.Positional();
    if (words.size() < 2 || words.size() > 3)
        throw TUsageError("needs the output folder, the font file and optionally the serif font file");
    const std::string folder = words[0];
    // The error_code overload reports a failed lookup as false instead of throwing its own
    // exception, so an unreadable path ends in the same message as a missing one.
    if (std::error_code error; !std::filesystem::is_directory(folder, error))
        throw TInputError(folder + ": no such folder");
    const std::string serif = words.size() == 3 ? words[2] : DefaultSerifFontFile(words[1]);
    // Both results are stored before they are combined: joining the calls directly with && would
    // skip the characters whenever a picture failed.
    const bool pictures = WritePictures(folder, words[1], serif);
    const bool characters = WriteCharacters(folder);
    return pictures && characters ? kExitOk : kExitBadInput;
}

}  // namespace

int main(int argc, char** argv) {
    return RunTool({"contentgen", kUsage, {}}, argc, argv, Generate);
}
