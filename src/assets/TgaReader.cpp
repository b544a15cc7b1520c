// TTextureImage: the TGA reader (uncompressed true-colour files of 24 and 32 bits).
#include <cstring>

#include "assets/TextureImage.h"
#include "common/ByteReader.h"

namespace {

constexpr uint8_t kTgaTypeTrueColour = 2;      // uncompressed, no colour map
constexpr uint8_t kTgaDescriptorTopOrigin = 0x20;  // rows stored top row first
constexpr size_t kMaxTgaFileBytes = size_t(kMaxPixelBytes) + (size_t(1) << 20);

struct TgaHeader {
    uint8_t idLength;         // bytes of image identification after the header
    uint8_t colourMapType;    // must be 0
    uint8_t imageType;        // must be kTgaTypeTrueColour
    uint16_t colourMapFirst;
    uint16_t colourMapLength;
    uint8_t colourMapDepth;
    uint16_t xOrigin;
    uint16_t yOrigin;
    uint16_t width;
    uint16_t height;
    uint8_t pixelDepth;       // 24 or 32
    uint8_t descriptor;       // bits 0-3 alpha depth, bit 5 top origin
};

TgaHeader ReadHeader(TByteReader& in) {
    TgaHeader h{};
    h.idLength = in.U8();
    h.colourMapType = in.U8();
    h.imageType = in.U8();
    h.colourMapFirst = in.U16le();
    h.colourMapLength = in.U16le();
    h.colourMapDepth = in.U8();
    h.xOrigin = in.U16le();
    h.yOrigin = in.U16le();
    h.width = in.U16le();
    h.height = in.U16le();
    h.pixelDepth = in.U8();
    h.descriptor = in.U8();
    return h;
}

}  // namespace

bool TTextureImage::LoadTga(const std::string& fileName) {
    FreeImage();
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(fileName, kMaxTgaFileBytes, bytes)) return false;
    return LoadTgaFromMemory(bytes.data(), bytes.size());
}

bool TTextureImage::LoadTgaFromMemory(const uint8_t* data, size_t size) {
    FreeImage();
    TByteReader in(data, size);
    const TgaHeader header = ReadHeader(in);
    if (!in.Ok() || header.imageType != kTgaTypeTrueColour || header.colourMapType != 0) return false;
    Width = header.width;
    Height = header.height;
    BitsPerPixel = header.pixelDepth;
    if (BitsPerPixel != 24 && BitsPerPixel != 32) return false;
    if (Width == 0 || Height == 0 || Width > kMaxTextureSide || Height > kMaxTextureSide) return false;
    const uint64_t imageSize = uint64_t(Width) * Height * uint32_t(BitsPerPixel / 8);
    ImageSize = int32_t(imageSize);
    if (!in.Skip(header.idLength) || imageSize > in.Remaining()) return false;

    if (!AllocatePixels(Width, Height)) return false;
    if (BitsPerPixel == 32) {
        std::memcpy(Pixels.get(), in.Current(), size_t(imageSize));  // the fourth byte is alpha
    } else {
        Expand24To32(in.Current(), 0, false);
        SetOpaque();
    }
    FinishImage();
    SwapRedBlue();  // the file stores blue, green, red
    // A top-origin file delivers the picture's top row first; turned over, it matches the
    // bottom-row-first layout of the default origin before the final turn.
    if (header.descriptor & kTgaDescriptorTopOrigin) FlipVertical();
    Rotate180();
    return true;
}
