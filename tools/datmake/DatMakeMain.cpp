// datmake: turns the text form that datdump prints back into a parameter file.
//
//   datmake FILE.txt FILE.dat
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "common/Exceptions.h"
#include "common/Stream.h"
#include "effects/ParameterFile.h"
#include "effects/ParameterFileText.h"

namespace {

constexpr const char* kUsage =
    "usage: datmake FILE.txt FILE.dat\n"
    "  writes the parameter file described by the text form that datdump prints\n";

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (argc != 3) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const std::string textName = argv[1];
    const std::string outputName = argv[2];

    std::ifstream input(textName, std::ios::binary);
    if (!input) {
        std::fprintf(stderr, "datmake: cannot open %s\n", textName.c_str());
        return 1;
    }
    const std::string text((std::istreambuf_iterator<char>(input)), std::istreambuf_iterator<char>());
    try {
        const std::vector<uint8_t> bytes = WriteParameterFile(ParameterFileFromText(text, textName));
        TFileStream output(outputName, TFileStream::TMode::Create);
        if (!output.IsOpen()) {
            std::fprintf(stderr, "datmake: cannot create %s\n", outputName.c_str());
            return 1;
        }
        output.WriteBuffer(bytes.data(), bytes.size());
    } catch (const TException& error) {
        std::fprintf(stderr, "datmake: %s\n", error.what());
        return 1;
    }
    return 0;
}
