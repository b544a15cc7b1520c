// TTextureImage: the PNG reader, through the PNG library bound at run time. Every colour type and bit depth
// is turned into 8-bit RGB or RGBA; a damaged file makes the library jump back to the reader, which
// then returns false and keeps nothing.
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include "assets/TextureImage.h"
#include "engine/PngBinding.h"

namespace {

constexpr double kDisplayGamma = 2.2;
// Deflate expands a byte of input into at most 1032 bytes of output. A file whose header promises
// more raw rows than its size could ever inflate to is refused before the picture is allocated.
constexpr uint64_t kMaxDeflateRatio = 1032;

struct TMemorySource {
    const uint8_t* data;
    size_t size;
    size_t position;
};

// The jump buffer libpng keeps for the reader (what its png_jmpbuf macro hands out).
std::jmp_buf& JumpBuffer(png_structp png) {
    return *Png.png_set_longjmp_fn(png, std::longjmp, sizeof(std::jmp_buf));
}

// Readers write no messages: an error goes straight back to the jump point, a warning is dropped.
[[noreturn]] void OnError(png_structp png, png_const_charp) { std::longjmp(JumpBuffer(png), 1); }
void OnWarning(png_structp, png_const_charp) {}

void ReadFromMemory(png_structp png, png_bytep out, size_t count) {
    auto* source = static_cast<TMemorySource*>(Png.png_get_io_ptr(png));
    if (count > source->size - source->position) OnError(png, "read past the end of the data");
    std::memcpy(out, source->data + source->position, count);
    source->position += count;
}

int ChannelCount(int colourType) {
    switch (colourType) {
    case PNG_COLOR_TYPE_RGB: return 3;
    case PNG_COLOR_TYPE_GRAY_ALPHA: return 2;
    case PNG_COLOR_TYPE_RGB_ALPHA: return 4;
    default: return 1;  // grey, palette
    }
}

// Plain data only: the two functions below set jump points, so they and this record hold nothing
// with a destructor that a jump could skip.
struct TPngSession {
    png_structp png;
    png_infop info;
    std::FILE* file;       // the source, or
    TMemorySource* memory;  // this one
    uint64_t sourceBytes;
    png_uint_32 width;
    png_uint_32 height;
    int bitDepth;
    int colourType;
    int interlaceType;
    size_t rowBytes;  // after the transforms
};

// Reads the header and sets up the conversion to 8-bit RGB or RGBA.
bool StartRead(TPngSession& s) {
    if (setjmp(JumpBuffer(s.png))) return false;
    if (s.file)
        Png.png_init_io(s.png, s.file);
    else
        Png.png_set_read_fn(s.png, s.memory, ReadFromMemory);
    Png.png_set_read_status_fn(s.png, nullptr);
    Png.png_read_info(s.png, s.info);
    Png.png_get_IHDR(s.png, s.info, &s.width, &s.height, &s.bitDepth, &s.colourType, &s.interlaceType,
                     nullptr, nullptr);
    if (s.width == 0 || s.height == 0 || s.width > kMaxTextureSide || s.height > kMaxTextureSide) return false;
    const uint64_t rawRowBytes = (uint64_t(s.width) * ChannelCount(s.colourType) * s.bitDepth + 7) / 8 + 1;
    if (rawRowBytes * s.height > s.sourceBytes * kMaxDeflateRatio) return false;

    if (s.bitDepth == 16) {
        Png.png_set_swap(s.png);
        // Textures hold 8 bits a sample: the low byte of each sample is dropped.
        Png.png_set_strip_16(s.png);
    }
    if (s.colourType == PNG_COLOR_TYPE_PALETTE) Png.png_set_expand(s.png);
    if (s.bitDepth < 8) Png.png_set_packing(s.png);
    if (Png.png_get_valid(s.png, s.info, PNG_INFO_tRNS)) Png.png_set_expand(s.png);
    if (s.colourType == PNG_COLOR_TYPE_GRAY || s.colourType == PNG_COLOR_TYPE_GRAY_ALPHA)
        Png.png_set_gray_to_rgb(s.png);
    double fileGamma = 0;
    if (Png.png_get_gAMA(s.png, s.info, &fileGamma) == 1) Png.png_set_gamma(s.png, kDisplayGamma, fileGamma);
    Png.png_set_interlace_handling(s.png);
    Png.png_read_update_info(s.png, s.info);
    s.rowBytes = Png.png_get_rowbytes(s.png, s.info);
    return true;
}

bool ReadRows(TPngSession& s, png_bytep* rows) {
    if (setjmp(JumpBuffer(s.png))) return false;
    Png.png_read_image(s.png, rows);
    Png.png_read_end(s.png, nullptr);
    return true;
}

}  // namespace

bool TTextureImage::LoadPng(const std::string& fileName) {
    FreeImage();
    if (!PngAvailable) return false;
    std::FILE* file = std::fopen(fileName.c_str(), "rb");
    if (!file) return false;
    long fileSize = -1;
    if (std::fseek(file, 0, SEEK_END) == 0) fileSize = std::ftell(file);
    bool ok = fileSize >= 0 && std::fseek(file, 0, SEEK_SET) == 0;
    if (ok) ok = ReadPng(file, nullptr, uint64_t(fileSize));
    std::fclose(file);
    return ok;
}

bool TTextureImage::LoadPngFromMemory(const uint8_t* data, size_t size) {
    FreeImage();
    if (!PngAvailable) return false;
    TMemorySource memory{data, size, 0};
    return ReadPng(nullptr, &memory, size);
}

bool TTextureImage::ReadPng(std::FILE* file, void* memorySource, uint64_t sourceBytes) {
    TPngSession s{};
    s.file = file;
    s.memory = static_cast<TMemorySource*>(memorySource);
    s.sourceBytes = sourceBytes;
    // The header's version, not the old one the format was first bound for: the library refuses a
    // caller built against another major version.
    s.png = Png.png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning);
    if (!s.png) return false;
    s.info = Png.png_create_info_struct(s.png);
    bool ok = s.info && StartRead(s);
    std::unique_ptr<uint8_t[]> block;
    if (ok) {
        Width = s.width;
        Height = s.height;
        BitsPerPixel = s.bitDepth;
        const size_t bytesPerPixel = s.rowBytes / s.width;
        // After the transforms every file is RGB or RGBA; anything else is not a picture we keep.
        ok = (bytesPerPixel == 3 || bytesPerPixel == 4) && s.rowBytes == bytesPerPixel * s.width &&
             AllocatePixels(s.width, s.height);
        if (ok) {
            uint8_t* target = Pixels.get();
            if (bytesPerPixel == 3) {
                block = std::make_unique_for_overwrite<uint8_t[]>(s.rowBytes * s.height);
                target = block.get();
            }
            // The first row the library delivers is the picture's top: it goes to the last row.
            std::vector<png_bytep> rows(s.height);
            for (png_uint_32 i = 0; i < s.height; ++i) rows[i] = target + size_t(s.height - 1 - i) * s.rowBytes;
            ok = ReadRows(s, rows.data());
        }
    }
    Png.png_destroy_read_struct(&s.png, s.info ? &s.info : nullptr, nullptr);
    if (!ok) {
        FreeImage();
        return false;
    }
    if (block) {
        Expand24To32(block.get(), 0, false);
        SetOpaque();
    }
    FinishImage();
    Rotate180();
    return true;
}
