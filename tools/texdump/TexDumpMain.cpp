// texdump: loads a picture the way an effect does and reports what the texture loader made of it.
//
//   texdump FILE [--mask MASK] [-o OUT.png]
//
// The picture goes through LoadImage (JPEG files through the asset loader, in folder mode over the
// current directory), the optional LoadAlphaMask, MirrorHorizontal and FlipVertical. With -o the
// loaded pixels, alpha included, are written as a PNG the right way up.
#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "ToolCommandLine.h"
#include "assets/Loader.h"
#include "assets/TextureImage.h"
#include "common/OutputFile.h"

namespace {

constexpr const char* kUsage =
    "usage: texdump FILE [--mask MASK] [-o OUT.png]\n"
    "Loads FILE (.bmp, .tga, .png, .jpg, .jpga) as the demo's texture loader does, optionally takes its\n"
    "alpha from MASK, prints width, height and the loader's result, and with -o writes the pixels\n"
    "(alpha included) as a PNG; with -o - (or /dev/stdout) the report goes to standard error.\n";

// The texture holds the picture's bottom row first; a PNG starts with the top row. No C++ object
// with a destructor lives here, since libpng's errors leave through longjmp.
// libpng's own error handler prints a line of its own; ours only leaves, and the caller says what
// failed in one line.
void LeaveOnPngError(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}

void IgnorePngWarning(png_structp, png_const_charp) {}

bool WritePng(std::FILE* file, const TTextureImage& texture) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, &LeaveOnPngError, &IgnorePngWarning);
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
    return ok;
}


int Dump(const TToolArguments& arguments) {
    if (arguments.Positional().size() != 1)
        throw TUsageError(arguments.Positional().empty() ? "no picture given" : "one picture at a time");
    const std::string input = arguments.Positional()[0];
    const std::string mask = arguments.Value("--mask");
    const std::string output = arguments.Value("-o");
    if (arguments.Has("-o")) RefuseOutputOverInput(output, mask.empty() ? std::vector<std::string>{input}
                                                                        : std::vector<std::string>{input, mask});
    RequireInputFile(input);
    if (!mask.empty()) RequireInputFile(mask);

    // JPEG pictures come through the asset loader; over the current folder with no prefix, a JPEG
    // asset name is its path.
    Loader = std::make_unique<TLoader>(TAssetSource::Folder(""));
    TTextureImage texture;
    if (!texture.LoadImage(input)) throw TInputError(input + ": the texture loader refused the picture");
    if (!mask.empty() && !texture.LoadAlphaMask(mask))
        throw TInputError(mask + ": the alpha mask was refused (unreadable or another size)");
    texture.MirrorHorizontal();
    texture.FlipVertical();
    // Into the picture's way the report would land inside the PNG (or after it, in a pipe).
    std::FILE* report = arguments.Has("-o") && IsStandardOutput(output) ? stderr : stdout;
    std::fprintf(report, "%s: width %u, height %u, result true\n", input.c_str(), texture.Width, texture.Height);
    if (arguments.Has("-o")) {
        TOutputFile file;
        if (!file.Open(output)) throw TInputError(file.Error());
        errno = 0;
        if (!WritePng(file.File(), texture))
            throw TInputError(output + ": cannot write the PNG" + (errno ? std::string(" (") + std::strerror(errno) + ")" : ""));
        if (!file.Commit()) throw TInputError(file.Error());
    }
    Loader.reset();
    return kExitOk;
}

}  // namespace

int main(int argc, char** argv) {
    return RunTool({"texdump", kUsage, {{"--mask", true}, {"-o", true}}}, argc, argv, Dump);
}
