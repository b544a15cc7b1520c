// datmake: turns the text form that datdump prints back into a parameter file.
//
//   datmake FILE.txt FILE.dat
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "ToolCommandLine.h"
#include "common/Exceptions.h"
#include "common/OutputFile.h"
#include "common/Stream.h"
#include "timeline/ParameterFile.h"
#include "timeline/ParameterFileText.h"
#include "timeline/TrackCheck.h"

namespace {

// Reads the whole text, parses it into a parameter file, checks that and only then writes the
// bytes, so a text that fails to parse or pass the check writes nothing.
constexpr const char* kUsage =
    "usage: datmake FILE.txt FILE.dat\n"
    "  writes the parameter file described by the text form that datdump prints\n";

// Success is the only outcome returned as a status; wrong usage and failed input or output leave
// as exceptions.
int MakeFile(const TToolArguments& arguments) {
    if (arguments.Positional().size() != 2) throw TUsageError("needs a text file and the file to write");
    const std::string textName = arguments.Positional()[0];
    const std::string outputName = arguments.Positional()[1];
    // Comes before any reading or writing: with "datmake a.txt a.txt" the result would replace its
    // own source.
    RefuseOutputOverInput(outputName, {textName});
    RequireInputFile(textName);
    std::ifstream input(textName, std::ios::binary);
    if (!input) throw TInputError(textName + ": cannot open");
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::string text((std::istreambuf_iterator<char>(input)), std::istreambuf_iterator<char>());
    if (input.bad()) throw TInputError(textName + ": read error");
    const TParameterFile file = ParameterFileFromText(text, textName);
    // What the editor would refuse never reaches the production's data either.
    if (const std::string why = ParameterFileFault(file); !why.empty()) throw TInputError(textName + ": " + why);
    const std::vector<uint8_t> bytes = WriteParameterFile(file);
    std::string error;
    // The writer reports failure by its return value and error text, which becomes an exception
    // here like the other failures.
    if (!WriteFileSafely(outputName, bytes, error)) throw TInputError(error);
    return kExitOk;
}

}  // namespace

int main(int argc, char** argv) {
    return RunTool({"datmake", kUsage, {}}, argc, argv, MakeFile);
}
