/*
 * Draws on a canvas of floating-point colours stored row by row, makes noise that tiles, and
 * encodes the result as JPEG or PNG. Drawing calls mix colours straight into the pixels, and
 * nothing limits a channel to 0..1 until ToByte does so on saving. Blend, FillRect and Stamp clip
 * at the borders, while Disc and Line wrap round them, which is what lets strewn textures tile.
 * Both save methods encode in memory first and hand the finished bytes to WriteBytes.
 */
#include "Picture.h"

#include <jpeglib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "ContentRandom.h"
#include "common/OutputFile.h"
#include "common/PngWriter.h"

namespace {

// Clamping comes first because a float outside the byte's range has no defined conversion; a shade
// of 1.15 is stored as 255.
uint8_t ToByte(float value) {
    const float clamped = std::clamp(value, 0.0f, 1.0f);
    return uint8_t(std::lrint(clamped * 255.0f));
}

// The % operator keeps the sign of the dividend, so -1 in a width of 256 gives -1 and needs the
// correction to 255.
int WrapIndex(int value, int size) {
    const int r = value % size;
    return r < 0 ? r + size : r;
}

// Through the safe writer: a failed write leaves the old picture, and no half of a new one.
bool WriteBytes(const std::string& fileName, const std::vector<uint8_t>& bytes) {
    std::string error;
    return WriteFileSafely(fileName, bytes, error);
}

// The slope is zero at both 0 and 1, so neighbouring noise cells join without a visible crease.
float Smooth(float t) { return t * t * (3.0f - 2.0f * t); }

}  // namespace

TPicture::TPicture(int width, int height, TColour fill)
    : width_(width), height_(height), pixels_(size_t(width) * size_t(height), fill) {}

TColour& TPicture::Wrapped(int x, int y) { return At(WrapIndex(x, width_), WrapIndex(y, height_)); }

void TPicture::Blend(int x, int y, const TColour& colour, float weight) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_ || weight <= 0) return;
    TColour& pixel = At(x, y);
    pixel = Mix(pixel, colour, std::min(weight, 1.0f));
}

void TPicture::FillRect(int x0, int y0, int x1, int y1, const TColour& colour, float weight) {
    for (int y = std::max(0, y0); y < std::min(height_, y1); ++y)
        for (int x = std::max(0, x0); x < std::min(width_, x1); ++x) Blend(x, y, colour, weight);
}

void TPicture::Disc(float cx, float cy, float radius, const TColour& colour, float weight, float soft) {
    // Cover falls from 1 at radius - soft / 2 to 0 at radius + soft / 2: radius 10 with soft 2 is
    // solid up to 9, half at 10 and gone at 11.
    const int reach = int(std::ceil(radius + soft));
    for (int dy = -reach; dy <= reach; ++dy) {
        for (int dx = -reach; dx <= reach; ++dx) {
            const int x = int(std::floor(cx)) + dx;
            const int y = int(std::floor(cy)) + dy;
            const float distance = std::hypot(float(x) + 0.5f - cx, float(y) + 0.5f - cy);
            const float cover = std::clamp((radius + soft * 0.5f - distance) / std::max(soft, 0.01f), 0.0f, 1.0f);
            if (cover <= 0) continue;
            TColour& pixel = Wrapped(x, y);
            pixel = Mix(pixel, colour, cover * weight);
        }
    }
}

void TPicture::Line(float x0, float y0, float x1, float y1, float width, const TColour& colour, float weight) {
    // Stamping overlapping discs would darken their overlaps, so each pixel takes the strongest
    // cover any disc gives it.
    const int minX = int(std::floor(std::min(x0, x1) - width)), maxX = int(std::ceil(std::max(x0, x1) + width));
    const int minY = int(std::floor(std::min(y0, y1) - width)), maxY = int(std::ceil(std::max(y0, y1) + width));
    const float dx = x1 - x0, dy = y1 - y0;
    // The lower limit avoids a division by zero when both ends coincide; such a line becomes a
    // dot.
    const float lengthSquared = std::max(dx * dx + dy * dy, 1e-6f);
    for (int y = minY; y <= maxY; ++y) {
        for (int x = minX; x <= maxX; ++x) {
            const float px = float(x) + 0.5f, py = float(y) + 0.5f;
            // Finds the nearest point on the segment; clamping to the ends gives the line round
            // caps.
            const float t = std::clamp(((px - x0) * dx + (py - y0) * dy) / lengthSquared, 0.0f, 1.0f);
            const float distance = std::hypot(px - (x0 + t * dx), py - (y0 + t * dy));
            const float cover = std::clamp(width * 0.5f + 0.5f - distance, 0.0f, 1.0f);
            if (cover <= 0) continue;
            TColour& pixel = Wrapped(x, y);
            pixel = Mix(pixel, colour, cover * weight);
        }
    }
}

void TPicture::Blur(int radius, bool tiling) {
    if (radius <= 0 || pixels_.empty()) return;
    std::vector<TColour> line;
    const auto pass = [&](bool horizontal) {
        const int outer = horizontal ? height_ : width_;
        const int inner = horizontal ? width_ : height_;
        line.resize(size_t(inner));
        for (int o = 0; o < outer; ++o) {
            const auto at = [&](int i) -> TColour& {
                if (tiling) i = WrapIndex(i, inner);
                else i = std::clamp(i, 0, inner - 1);
                return horizontal ? At(i, o) : At(o, i);
            };
            // A running sum over 2 * radius + 1 pixels makes the cost independent of the radius.
            // With radius 2 at i = 5 it holds pixels 3 to 7, then drops 3 and adds 8.
            TColour sum{};
            for (int i = -radius; i <= radius; ++i) {
                const TColour& c = at(i);
                sum.R += c.R, sum.G += c.G, sum.B += c.B;
            }
            const float scale = 1.0f / float(2 * radius + 1);
            for (int i = 0; i < inner; ++i) {
                // Results wait in line until the whole row or column is done, because the window
                // still has to read unblurred pixels behind i.
                line[size_t(i)] = Scaled(sum, scale);
                const TColour& leaving = at(i - radius);
                const TColour& entering = at(i + radius + 1);
                sum.R += entering.R - leaving.R, sum.G += entering.G - leaving.G, sum.B += entering.B - leaving.B;
            }
            for (int i = 0; i < inner; ++i) at(i) = line[size_t(i)];
        }
    };
    for (int repeat = 0; repeat < 3; ++repeat) {
        pass(true);
        pass(false);
    }
}

void TPicture::Stamp(const TPicture& coverage, int x, int y, const TColour& colour, float weight) {
    for (int sy = 0; sy < coverage.Height(); ++sy)
        for (int sx = 0; sx < coverage.Width(); ++sx) Blend(x + sx, y + sy, colour, coverage.At(sx, sy).R * weight);
}

bool TPicture::SaveJpeg(const std::string& fileName, int quality) const {
    if (width_ <= 0 || height_ <= 0) return false;
    jpeg_compress_struct encoder{};
    jpeg_error_mgr errors{};
    // The default error handler ends the tool with libjpeg's message; an encoder fed from memory
    // only fails when memory runs out.
    encoder.err = jpeg_std_error(&errors);
    jpeg_create_compress(&encoder);
    // A null buffer makes libjpeg allocate and grow its own, which the caller must free.
    unsigned char* buffer = nullptr;
    unsigned long bufferSize = 0;
    jpeg_mem_dest(&encoder, &buffer, &bufferSize);
    encoder.image_width = JDIMENSION(width_);
    encoder.image_height = JDIMENSION(height_);
    encoder.input_components = 3;
    encoder.in_color_space = JCS_RGB;
    // The defaults depend on the input colour space, so that field has to be set before this call,
    // and the quality after it.
    jpeg_set_defaults(&encoder);
    jpeg_set_quality(&encoder, quality, TRUE);
    jpeg_start_compress(&encoder, TRUE);
    std::vector<uint8_t> row(size_t(width_) * 3);
    for (int y = 0; y < height_; ++y) {
        for (int x = 0; x < width_; ++x) {
            const TColour& c = At(x, y);
            row[size_t(x) * 3] = ToByte(c.R);
            row[size_t(x) * 3 + 1] = ToByte(c.G);
            row[size_t(x) * 3 + 2] = ToByte(c.B);
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&encoder, rows, 1);
    }
    jpeg_finish_compress(&encoder);
    // The size is final only after jpeg_finish_compress, and the bytes are copied here before the
    // buffer is released. Destroying the encoder does not free that buffer.
    const bool written = WriteBytes(fileName, std::vector<uint8_t>(buffer, buffer + bufferSize));
    jpeg_destroy_compress(&encoder);
    std::free(buffer);
    return written;
}

bool TPicture::SavePng(const std::string& fileName) const {
    std::vector<uint8_t> rgb;
    rgb.reserve(size_t(std::max(width_, 0)) * size_t(std::max(height_, 0)) * 3);
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x) {
            const TColour& c = At(x, y);
            rgb.insert(rgb.end(), {ToByte(c.R), ToByte(c.G), ToByte(c.B)});
        }
    const std::vector<uint8_t> png = EncodeRgbPng(width_, height_, rgb);
    return !png.empty() && WriteBytes(fileName, png);
}

float TileNoise(float x, float y, int period, uint32_t seed) {
    const int x0 = int(std::floor(x)), y0 = int(std::floor(y));
    const float fx = Smooth(x - float(x0)), fy = Smooth(y - float(y0));
    const auto value = [&](int ix, int iy) {
        // Wrapping the lattice index makes the noise tile: with period 4, the cell from 3 to 4
        // blends corner 3 with corner 0. Dividing 24 hash bits by their maximum gives 0..1.
        return float(LatticeHash(WrapIndex(ix, period), WrapIndex(iy, period), seed) & 0xFFFFFF) / 16777215.0f;
    };
    const float top = value(x0, y0) + (value(x0 + 1, y0) - value(x0, y0)) * fx;
    const float bottom = value(x0, y0 + 1) + (value(x0 + 1, y0 + 1) - value(x0, y0 + 1)) * fx;
    return top + (bottom - top) * fy;
}

float TileFbm(float u, float v, int period, int octaves, uint32_t seed, float persistence) {
    float sum = 0, weight = 1, total = 0;
    int cells = period;
    for (int octave = 0; octave < octaves; ++octave) {
        // Coordinates and period double together, so each octave still repeats once across the
        // picture: period 4 runs through 4, 8, 16 cells. Dividing by the summed weights keeps the
        // result in 0..1, and octaves must be at least 1.
        sum += weight * TileNoise(u * float(cells), v * float(cells), cells, seed + uint32_t(octave) * 7919u);
        total += weight;
        weight *= persistence;
        cells *= 2;
    }
    return sum / total;
}
