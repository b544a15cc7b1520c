// contentgen: writes every picture and character model of the production into one folder.
//
//   contentgen OUTPUT_DIR FONT_FILE
#include <cstdio>
#include <cstring>
#include <string>

#include "Characters.h"
#include "Pictures.h"

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        std::printf("usage: contentgen OUTPUT_DIR FONT_FILE\nWrites the pictures and MD3 models of the demo.\n");
        return 0;
    }
    if (argc != 3) {
        std::fprintf(stderr, "usage: contentgen OUTPUT_DIR FONT_FILE\n");
        return 2;
    }
    const bool pictures = WritePictures(argv[1], argv[2]);
    const bool characters = WriteCharacters(argv[1]);
    return pictures && characters ? 0 : 1;
}
