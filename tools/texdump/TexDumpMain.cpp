// texdump: loads a picture the way an effect does and reports what the texture loader made of it.
//
//   texdump FILE [--mask MASK] [-o OUT.png]
//
// The picture goes through LoadImage (JPEG files through the asset loader, in folder mode over the
// current directory), the optional LoadAlphaMask, MirrorHorizontal and FlipVertical. With -o the
// loaded pixels, alpha included, are written as a PNG the right way up.
#include <png.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "assets/Loader.h"
#include "assets/TextureImage.h"

namespace {

constexpr const char* kUsage =
    "usage: texdump FILE [--mask MASK] [-o OUT.png]\n"
    "Loads FILE (.bmp, .tga, .png, .jpg, .jpga) as the demo's texture loader does, optionally takes its\n"
    "alpha from MASK, prints width, height and the loader's result, and with -o writes the pixels\n"
    "(alpha included) as a PNG.\n";

// The texture holds the picture's bottom row first; a PNG starts with the top row.
bool WritePng(const std::string& fileName, const TTextureImage& texture) {
    std::FILE* file = std::fopen(fileName.c_str(), "wb");
    if (!file) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool ok = png && info;
    if (ok && setjmp(png_jmpbuf(png))) ok = false;
    else if (ok) {
        png_init_io(png, file);
        png_set_IHDR(png, info, texture.Width, texture.Height, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (uint32_t y = texture.Height; y-- > 0;)
            png_write_row(png, texture.Image + size_t(y) * texture.Width * 4);
        png_write_end(png, nullptr);
    }
    png_destroy_write_struct(&png, &info);
    return std::fclose(file) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
    std::string input, mask, output;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--help" || argument == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if ((argument == "--mask" || argument == "-o") && i + 1 < argc) {
            (argument == "-o" ? output : mask) = argv[++i];
        } else if (!argument.empty() && argument[0] != '-' && input.empty()) {
            input = argument;
        } else {
            std::fputs(kUsage, stderr);
            return 2;
        }
    }
    if (input.empty()) {
        std::fputs(kUsage, stderr);
        return 2;
    }

    // JPEG pictures come through the asset loader; over the current folder with no prefix, a JPEG
    // asset name is its path.
    Loader = std::make_unique<TLoader>("", false);
    TTextureImage texture;
    const bool loaded = texture.LoadImage(input);
    if (!loaded) {
        std::fprintf(stderr, "texdump: %s: the texture loader refused the picture\n", input.c_str());
        return 1;
    }
    if (!mask.empty() && !texture.LoadAlphaMask(mask)) {
        std::fprintf(stderr, "texdump: %s: the alpha mask was refused (unreadable or another size)\n",
                     mask.c_str());
        return 1;
    }
    texture.MirrorHorizontal();
    texture.FlipVertical();
    std::printf("%s: width %u, height %u, result %s\n", input.c_str(), texture.Width, texture.Height,
                loaded ? "true" : "false");
    if (!output.empty() && !WritePng(output, texture)) {
        std::fprintf(stderr, "texdump: %s: cannot write the PNG\n", output.c_str());
        return 1;
    }
    Loader.reset();
    return 0;
}
