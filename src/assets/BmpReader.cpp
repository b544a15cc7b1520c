// TTextureImage: the Windows BMP reader (uncompressed and bit-field files of 4, 8, 16, 24 and 32 bits).
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "assets/TextureImage.h"
#include "common/ByteReader.h"

namespace {

constexpr uint16_t kBmpMagic = 0x4D42;  // "BM"
constexpr uint32_t kBmpFileHeaderSize = 14;
constexpr uint32_t kBmpInfoHeaderSize = 40;
constexpr uint32_t kBmpCoreHeaderSize = 12;  // the old header with 16-bit sides: not read
constexpr uint32_t kBmpCompressionNone = 0;
constexpr uint32_t kBmpCompressionBitFields = 3;
constexpr uint32_t kBmpPaletteEntryCount = 256;
// A file is read into memory whole; nothing that holds at most the largest picture plus its
// headers and a full colour table comes near this.
constexpr size_t kMaxBmpFileBytes = size_t(kMaxPixelBytes) + (size_t(64) << 20);

// The 5-5-5 layout a 16-bit file without bit-field masks stores.
constexpr uint32_t kDefault16RedMask = 0x7C00;
constexpr uint32_t kDefault16GreenMask = 0x03E0;
constexpr uint32_t kDefault16BlueMask = 0x001F;

struct TBmpFileHeader {
    uint16_t type;         // kBmpMagic
    uint32_t fileSize;     // not trusted
    uint16_t reserved1;
    uint16_t reserved2;
    uint32_t pixelOffset;  // bfOffBits: where the pixel rows start, from the start of the file
};

struct TBmpInfoHeader {
    uint32_t size;             // of this header; 40, or 108/124 for the later versions
    int32_t width;
    int32_t height;            // negative: rows stored top row first
    uint16_t planes;
    uint16_t bitCount;
    uint32_t compression;
    uint32_t sizeImage;        // byte size of the pixel rows; 0 allowed for uncompressed files
    int32_t xPelsPerMeter;
    int32_t yPelsPerMeter;
    uint32_t clrUsed;          // colour table entries; 0 means 2 to the bit count
    uint32_t clrImportant;
};

TBmpFileHeader ReadFileHeader(TByteReader& in) {
    TBmpFileHeader h{};
    h.type = in.U16le();
    h.fileSize = in.U32le();
    h.reserved1 = in.U16le();
    h.reserved2 = in.U16le();
    h.pixelOffset = in.U32le();
    return h;
}

TBmpInfoHeader ReadInfoHeader(TByteReader& in) {
    TBmpInfoHeader h{};
    h.size = in.U32le();
    h.width = in.I32le();
    h.height = in.I32le();
    h.planes = in.U16le();
    h.bitCount = in.U16le();
    h.compression = in.U32le();
    h.sizeImage = in.U32le();
    h.xPelsPerMeter = in.I32le();
    h.yPelsPerMeter = in.I32le();
    h.clrUsed = in.U32le();
    h.clrImportant = in.U32le();
    return h;
}

uint32_t PaletteWord(const std::array<uint8_t, 1024>& palette, int index) {
    const uint8_t* p = palette.data() + index * 4;
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void SetPaletteWord(std::array<uint8_t, 1024>& palette, int index, uint32_t value) {
    for (int i = 0; i < 4; ++i) palette[size_t(index * 4 + i)] = uint8_t(value >> (8 * i));
}

}  // namespace

bool TTextureImage::LoadBmp(const std::string& fileName) {
    FreeImage();
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(fileName, kMaxBmpFileBytes, bytes)) return false;
    return LoadBmpFromMemory(bytes.data(), bytes.size());
}

bool TTextureImage::LoadBmpFromMemory(const uint8_t* data, size_t size) {
    FreeImage();
    TByteReader in(data, size);
    const TBmpFileHeader file = ReadFileHeader(in);
    if (!in.Ok() || file.type != kBmpMagic) return false;
    // Forty bytes whatever the stated size: the later header versions start with the same fields.
    const TBmpInfoHeader info = ReadInfoHeader(in);
    if (!in.Ok() || info.size == kBmpCoreHeaderSize) return false;

    const int64_t width = info.width;
    const int64_t height = std::abs(int64_t(info.height));
    const bool topDown = info.height < 0;
    if (width <= 0 || height == 0 || width > kMaxTextureSide || height > kMaxTextureSide) return false;
    Width = uint32_t(width);
    Height = uint32_t(height);
    BitsPerPixel = info.bitCount;

    Palette.fill(0);
    if (info.compression == kBmpCompressionBitFields) {
        // The masks sit right after the 40 bytes: appended to a 40-byte header, and at the same
        // place inside the later, longer headers.
        if (BitsPerPixel == 16 && !in.Bytes(Palette.data(), 12)) return false;
    } else if (info.compression == kBmpCompressionNone) {
        // Without masks a 16-bit file is 5-5-5, the top bit unused.
        if (BitsPerPixel == 16) {
            SetPaletteWord(Palette, 0, kDefault16RedMask);
            SetPaletteWord(Palette, 1, kDefault16GreenMask);
            SetPaletteWord(Palette, 2, kDefault16BlueMask);
        }
    } else {
        return false;  // run-length and embedded JPEG or PNG pixel data are not read
    }

    if (BitsPerPixel < 16) {
        // The colour table follows the information header as the file states its size, so files
        // with the longer headers get their colours from the right place.
        const uint64_t entryCount = info.clrUsed != 0 ? info.clrUsed : uint64_t(1) << BitsPerPixel;
        if (!in.Seek(size_t(kBmpFileHeaderSize) + std::max(info.size, kBmpInfoHeaderSize))) return false;
        if (entryCount * 4 > in.Remaining()) return false;
        // A table longer than 256 entries cannot be indexed beyond them; the rest is skipped.
        in.Bytes(Palette.data(), size_t(std::min<uint64_t>(entryCount, kBmpPaletteEntryCount) * 4));
    }

    if (!in.Seek(file.pixelOffset)) return false;
    const uint64_t rowsBytes = uint64_t(RowStride(BitsPerPixel)) * Height;
    const uint64_t imageSize = info.sizeImage != 0 ? info.sizeImage : rowsBytes;
    if (imageSize > uint64_t(INT32_MAX)) return false;
    ImageSize = int32_t(imageSize);

    const uint64_t blockSize = BitsPerPixel == 32 ? uint64_t(Width) * Height * 4 : imageSize;
    if (BitsPerPixel != 32 && BitsPerPixel != 24 && BitsPerPixel != 16 && BitsPerPixel != 8 &&
        BitsPerPixel != 4)
        return false;  // 1 bit, and every depth the format does not define
    // The block must be in the file (a short read), and it must hold every row the conversion
    // walks: a stated image size smaller than the rows would send it past the block.
    if (blockSize > in.Remaining() || blockSize < rowsBytes) return false;
    if (!ReadBmpPixels(in.Current(), topDown)) return false;
    SetOpaque();  // a 32-bit file's fourth byte is not kept
    Rotate180();
    return true;
}

bool TTextureImage::ReadBmpPixels(const uint8_t* block, bool topDown) {
    const uint32_t stride = RowStride(BitsPerPixel);
    const int32_t depth = BitsPerPixel;
    if (!AllocatePixels(Width, Height)) return false;
    uint8_t* target = Pixels.get();
    switch (depth) {
    case 32:
        std::memcpy(target, block, size_t(Width) * Height * 4);
        SwapRedBlue();
        break;
    case 24:
        Expand24To32(block, stride - 3 * size_t(Width), true);
        break;
    case 16: {
        const uint32_t redMask = PaletteWord(Palette, 0);
        const uint32_t greenMask = PaletteWord(Palette, 1);
        const uint32_t blueMask = PaletteWord(Palette, 2);
        // A zero mask has no lowest bit; its channel is 0 whatever the shift.
        const int redShift = std::max(LowestSetBit(redMask), 0);
        const int greenShift = std::max(LowestSetBit(greenMask), 0);
        const int redBits = CountBits(redMask), greenBits = CountBits(greenMask), blueBits = CountBits(blueMask);
        for (uint32_t row = 0; row < Height; ++row) {
            const uint8_t* source = block + size_t(row) * stride;
            for (uint32_t column = 0; column < Width; ++column, source += 2, target += 4) {
                const uint32_t v = uint32_t(source[0]) | uint32_t(source[1]) << 8;
                target[0] = ExpandChannel((v & redMask) >> redShift, redBits);
                target[1] = ExpandChannel((v & greenMask) >> greenShift, greenBits);
                // Blue is taken unshifted: it sits in the lowest bits of every layout in use.
                target[2] = ExpandChannel(v & blueMask, blueBits);
            }
        }
        break;
    }
    case 8:
    case 4:
        for (uint32_t row = 0; row < Height; ++row) {
            const uint8_t* source = block + size_t(row) * stride;
            for (uint32_t column = 0; column < Width; ++column, target += 4) {
                const unsigned index = depth == 8 ? source[column]
                                                  : (column & 1) ? source[column / 2] & 0x0F
                                                                 : source[column / 2] >> 4;
                target[0] = Palette[index * 4 + 2];
                target[1] = Palette[index * 4 + 1];
                target[2] = Palette[index * 4 + 0];
            }
        }
        break;
    default:
        FreeImage();
        return false;
    }
    FinishImage();
    // Rows went into the buffer in file order; a top-down file's first row is the picture's top,
    // so turning them over gives every file the same bottom-row-first layout before the final turn.
    if (topDown) FlipVertical();
    return true;
}
