#pragma once
// Small writers for the texture loader tests: BMP and TGA built field by field, PNG and JPEG
// encoded with the system libraries. A picture is a list of rows, top row first.
#include <png.h>
#include <jpeglib.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "common/ByteWriter.h"

namespace fixtures {

struct TRgba {
    uint8_t r, g, b, a;
    bool operator==(const TRgba&) const = default;
};
using Picture = std::vector<std::vector<TRgba>>;  // rows, top row first

inline uint32_t Width(const Picture& picture) { return uint32_t(picture.front().size()); }
inline uint32_t Height(const Picture& picture) { return uint32_t(picture.size()); }

struct TBmpOptions {
    int bits = 24;
    bool topDown = false;
    uint32_t compression = 0;   // 0 none, 3 bit fields (16 bits: 5-6-5 masks written)
    uint32_t headerSize = 40;   // 108 and 124 write the longer headers with zero extra fields
    int32_t sizeImageDelta = 0; // added to the true row bytes in biSizeImage
    bool writeSizeImage = true;
    int alphaByte = 7;          // the fourth byte of 32-bit pixels
};

inline uint32_t RowStride(uint32_t width, int bits) { return ((width * uint32_t(bits) + 31) & ~31u) / 8; }

// Writes a BMP: rows bottom-up unless topDown. Palette depths index the picture's distinct colours.
inline std::vector<uint8_t> MakeBmp(const Picture& picture, const TBmpOptions& o = {}) {
    const uint32_t width = Width(picture), height = Height(picture);
    std::vector<TRgba> palette;
    std::map<uint32_t, int> index;
    if (o.bits <= 8)
        for (const auto& row : picture)
            for (const TRgba& c : row) {
                const uint32_t key = c.r | c.g << 8 | c.b << 16;
                if (!index.count(key)) {
                    index[key] = int(palette.size());
                    palette.push_back(c);
                }
            }
    const bool masks = o.bits == 16 && o.compression == 3;
    const uint32_t paletteBytes = uint32_t(palette.size()) * 4;
    const uint32_t offset = 14 + o.headerSize + (masks && o.headerSize == 40 ? 12 : 0) + paletteBytes;
    const uint32_t stride = RowStride(width, o.bits);
    TByteWriter w;
    w.U16le(0x4D42);
    w.U32le(offset + stride * height);
    w.U32le(0);
    w.U32le(offset);
    w.U32le(o.headerSize);
    w.I32le(int32_t(width));
    w.I32le(o.topDown ? -int32_t(height) : int32_t(height));
    w.U16le(1);
    w.U16le(uint16_t(o.bits));
    w.U32le(o.compression);
    w.U32le(o.writeSizeImage ? uint32_t(int32_t(stride * height) + o.sizeImageDelta) : 0);
    w.U32le(2835);
    w.U32le(2835);
    w.U32le(uint32_t(palette.size()));
    w.U32le(0);
    if (masks || o.headerSize > 40) {
        w.U32le(masks ? 0xF800 : 0);
        w.U32le(masks ? 0x07E0 : 0);
        w.U32le(masks ? 0x001F : 0);
    }
    while (w.Size() < 14 + o.headerSize) w.U8(0);
    for (const TRgba& c : palette) {
        w.U8(c.b);
        w.U8(c.g);
        w.U8(c.r);
        w.U8(0);
    }
    for (uint32_t i = 0; i < height; ++i) {
        const auto& row = picture[o.topDown ? i : height - 1 - i];
        const size_t start = w.Size();
        for (uint32_t x = 0; x < width; ++x) {
            const TRgba& c = row[x];
            if (o.bits == 32 || o.bits == 24) {
                w.U8(c.b);
                w.U8(c.g);
                w.U8(c.r);
                if (o.bits == 32) w.U8(uint8_t(o.alphaByte));
            } else if (o.bits == 16) {
                w.U16le(masks ? uint16_t((c.r >> 3) << 11 | (c.g >> 2) << 5 | c.b >> 3)
                              : uint16_t((c.r >> 3) << 10 | (c.g >> 3) << 5 | c.b >> 3));
            } else if (o.bits == 8) {
                w.U8(uint8_t(index[c.r | c.g << 8 | c.b << 16]));
            } else if (o.bits == 4 && x % 2 == 0) {
                const int high = index[c.r | c.g << 8 | c.b << 16];
                const int low = x + 1 < width ? index[row[x + 1].r | row[x + 1].g << 8 | row[x + 1].b << 16] : 0;
                w.U8(uint8_t(high << 4 | low));
            } else if (o.bits == 1 && x % 8 == 0) {
                w.U8(0);
            }
        }
        while (w.Size() - start < stride) w.U8(0);
    }
    return w.Take();
}

// Writes an uncompressed true-colour TGA (type 2); topOrigin sets descriptor bit 5.
inline std::vector<uint8_t> MakeTga(const Picture& picture, int bits, bool topOrigin, uint8_t imageType = 2,
                                    uint8_t colourMapType = 0) {
    const uint32_t width = Width(picture), height = Height(picture);
    TByteWriter w;
    w.U8(3);  // identification field length
    w.U8(colourMapType);
    w.U8(imageType);
    w.U16le(0);
    w.U16le(0);
    w.U8(0);
    w.U16le(0);
    w.U16le(0);
    w.U16le(uint16_t(width));
    w.U16le(uint16_t(height));
    w.U8(uint8_t(bits));
    w.U8(uint8_t((bits == 32 ? 8 : 0) | (topOrigin ? 0x20 : 0)));
    w.Text("id!");
    for (uint32_t i = 0; i < height; ++i) {
        for (const TRgba& c : picture[topOrigin ? i : height - 1 - i]) {
            w.U8(c.b);
            w.U8(c.g);
            w.U8(c.r);
            if (bits == 32) w.U8(c.a);
        }
    }
    return w.Take();
}

inline void AppendToVector(png_structp png, png_bytep data, size_t length) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// Encodes raw rows (top first) of the given PNG colour type and depth; samples already packed.
inline std::vector<uint8_t> MakePng(uint32_t width, uint32_t height, int colourType, int bitDepth,
                                    const std::vector<std::vector<uint8_t>>& rows,
                                    const std::vector<png_color>& palette = {},
                                    const std::vector<png_byte>& transparency = {}) {
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, AppendToVector, nullptr);
    png_set_IHDR(png, info, width, height, bitDepth, colourType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!palette.empty()) png_set_PLTE(png, info, palette.data(), int(palette.size()));
    if (!transparency.empty()) png_set_tRNS(png, info, transparency.data(), int(transparency.size()), nullptr);
    png_write_info(png, info);
    for (const auto& row : rows) png_write_row(png, row.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// Runs libjpeg's encoder over height rows of width x components samples that row(y) gives;
// configure adjusts the settings after the defaults.
template <typename TConfigure, typename TRowSource>
std::vector<uint8_t> EncodeJpeg(int width, int height, int components, J_COLOR_SPACE space, TConfigure configure,
                                TRowSource row) {
    jpeg_compress_struct encoder;
    jpeg_error_mgr error;
    encoder.err = jpeg_std_error(&error);
    jpeg_create_compress(&encoder);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&encoder, &buffer, &size);
    encoder.image_width = JDIMENSION(width);
    encoder.image_height = JDIMENSION(height);
    encoder.input_components = components;
    encoder.in_color_space = space;
    jpeg_set_defaults(&encoder);
    configure(encoder);
    jpeg_start_compress(&encoder, TRUE);
    for (int y = 0; y < height; ++y) {
        JSAMPROW pointer = row(y);
        jpeg_write_scanlines(&encoder, &pointer, 1);
    }
    jpeg_finish_compress(&encoder);
    std::vector<uint8_t> out(buffer, buffer + size);
    jpeg_destroy_compress(&encoder);
    std::free(buffer);
    return out;
}

// Encodes a picture as a baseline JPEG at the given quality (alpha dropped).
inline std::vector<uint8_t> MakeJpeg(const Picture& picture, int quality = 100) {
    std::vector<uint8_t> row;
    return EncodeJpeg(
        int(Width(picture)), int(Height(picture)), 3, JCS_RGB,
        [quality](jpeg_compress_struct& encoder) {
            jpeg_set_quality(&encoder, quality, TRUE);
            encoder.comp_info[0].h_samp_factor = encoder.comp_info[0].v_samp_factor = 1;  // no chroma subsampling
        },
        [&](int y) {
            row.clear();
            for (const TRgba& c : picture[size_t(y)]) row.insert(row.end(), {c.r, c.g, c.b});
            return row.data();
        });
}

// A picture of one grey, width x height, as a grey JPEG with Huffman or with arithmetic coding.
inline std::vector<uint8_t> MakeUniformGreyJpeg(int width, int height, bool arithmetic) {
    std::vector<uint8_t> row(size_t(width), 128);
    return EncodeJpeg(
        width, height, 1, JCS_GRAYSCALE,
        [arithmetic](jpeg_compress_struct& encoder) { encoder.arith_code = arithmetic ? TRUE : FALSE; },
        [&row](int) { return row.data(); });
}

// Rewrites the height and width of a JPEG's first frame header (SOFn) in place; false without one.
inline bool SetJpegFrameSize(std::vector<uint8_t>& jpeg, uint16_t width, uint16_t height) {
    for (size_t i = 2; i + 8 < jpeg.size(); ++i) {
        const uint8_t marker = jpeg[i + 1];
        const bool isFrame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (jpeg[i] == 0xFF && isFrame) {
            jpeg[i + 5] = uint8_t(height >> 8);
            jpeg[i + 6] = uint8_t(height);
            jpeg[i + 7] = uint8_t(width >> 8);
            jpeg[i + 8] = uint8_t(width);
            return true;
        }
    }
    return false;
}

inline bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && ok;
}

}  // namespace fixtures
