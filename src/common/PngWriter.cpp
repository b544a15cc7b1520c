/*
 * Builds a PNG file in memory: each pixel row gets a filter byte, all rows are deflated as one
 * stream, and the result is wrapped in chunks after the fixed signature. Bad sizes or a zlib
 * failure give an empty vector.
 */
#include "common/PngWriter.h"

#include <zlib.h>

namespace {

void PutU32be(std::vector<uint8_t>& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(value >> shift));
}

void PngChunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
    PutU32be(out, uint32_t(data.size()));
    const size_t typeAt = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    // The checksum covers the type and the data but not the length, hence the start at typeAt.
    PutU32be(out, uint32_t(crc32(0, out.data() + typeAt, uInt(out.size() - typeAt))));
}

}  // namespace

std::vector<uint8_t> EncodeRgbPng(int width, int height, const std::vector<uint8_t>& rgb) {
    if (width <= 0 || height <= 0) return {};
    const size_t rowBytes = size_t(width) * 3;
    if (rgb.size() != rowBytes * size_t(height)) return {};
    std::vector<uint8_t> raw;
    raw.reserve(size_t(height) * (rowBytes + 1));
    for (int y = 0; y < height; ++y) {
        raw.push_back(0);  // no filter
        const auto row = rgb.begin() + std::ptrdiff_t(size_t(y) * rowBytes);
        raw.insert(raw.end(), row, row + std::ptrdiff_t(rowBytes));
    }
    // packedSize goes in as the buffer's capacity, the worst case for this input, and comes back
    // as the bytes used; a 2 x 2 picture packs 2 * (6 + 1) = 14 raw bytes.
    uLongf packedSize = compressBound(uLong(raw.size()));
    std::vector<uint8_t> packed(packedSize);
    if (compress2(packed.data(), &packedSize, raw.data(), uLong(raw.size()), 6) != Z_OK) return {};
    packed.resize(packedSize);

    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    std::vector<uint8_t> header;
    PutU32be(header, uint32_t(width));
    PutU32be(header, uint32_t(height));
    header.insert(header.end(), {8, 2, 0, 0, 0});  // 8 bits, RGB, deflate, no filter, no interlace
    PngChunk(png, "IHDR", header);
    PngChunk(png, "IDAT", packed);
    PngChunk(png, "IEND", {});
    return png;
}
