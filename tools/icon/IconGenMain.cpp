// icongen: the program's desktop icon, made at build time from the production's logo: the logo's
// first letter set with the content font and painted with the logo's own texture picture, on the
// dark of the setup dialog's evening sky.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Picture.h"
#include "ToolCommandLine.h"
#include "assets/TextureImage.h"

namespace {

constexpr int kIconSide = 128;
constexpr int kMaxIconSide = 1024;

const char* const kUsage =
    "usage: icongen OUT.png LOGO_PICTURE.jpg FONT_FILE [--size N]\n"
    "  writes the desktop icon: the logo's letter T painted with LOGO_PICTURE, N x N pixels (default 128)\n";

bool LoadPicture(const std::string& fileName, TTextureImage& picture) {
    std::ifstream file(fileName, std::ios::binary);
    if (!file) return false;
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (!picture.LoadJpegFromMemory(bytes.data(), bytes.size())) return false;
    // The reader leaves the top row first but mirrored; the icon wants the picture as it is seen.
    return picture.MirrorHorizontal();
}

TColour SampleRgba(const TTextureImage& picture, int x, int y, int side) {
    const uint32_t px = uint32_t(std::clamp(x, 0, side - 1)) * picture.Width / uint32_t(side);
    const uint32_t py = uint32_t(std::clamp(y, 0, side - 1)) * picture.Height / uint32_t(side);
    const uint8_t* pixel = picture.Image + (size_t(py) * picture.Width + px) * 4;
    return {pixel[0] / 255.0f, pixel[1] / 255.0f, pixel[2] / 255.0f};
}

int MakeIcon(const TToolArguments& arguments) {
    const std::vector<std::string>& positional = arguments.Positional();
    if (positional.size() != 3) throw TUsageError("needs the icon to write, the logo picture and the font");
    const int side = arguments.Has("--size")
                         ? int(ParseWholeNumber("--size", arguments.Value("--size"), 16, kMaxIconSide))
                         : kIconSide;
    const std::string& output = positional[0];
    TTextureImage logo;
    RequireInputFile(positional[1]);
    RequireInputFile(positional[2]);
    RefuseOutputOverInput(output, {positional[1], positional[2]});
    if (!LoadPicture(positional[1], logo)) throw TInputError(positional[1] + ": cannot read the logo picture");
    TTextSetter setter(positional[2]);
    if (!setter.Valid()) throw TInputError(positional[2] + ": cannot read the font");

    TPicture icon(side, side, Hex(0x1E1A3A));
    const int margin = side / 10;
    const TPicture letter = setter.Render("T", setter.FitHeight("T", side - 2 * margin, side - 2 * margin), 0);
    const int left = (side - letter.Width()) / 2, top = (side - letter.Height()) / 2;
    // A soft shadow first, then the letter in the logo's colours.
    icon.Stamp(letter, left + side / 32, top + side / 32, Hex(0x000000), 0.6f);
    for (int y = 0; y < letter.Height(); ++y)
        for (int x = 0; x < letter.Width(); ++x)
            icon.Blend(left + x, top + y, SampleRgba(logo, left + x, top + y, side), letter.At(x, y).R);
    if (!icon.SavePng(output)) throw TInputError(output + ": cannot write the icon");
    return kExitOk;
}

}  // namespace

int main(int argc, char** argv) {
    return RunTool({"icongen", kUsage, {{"--size", true}}}, argc, argv, MakeIcon);
}
