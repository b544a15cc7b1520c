#pragma once
// Pictures for the content generators: a floating-point RGB canvas with the few drawing operations
// the textures need, tileable value noise, text set with FreeType, and JPEG / PNG output.
#include <cstdint>
#include <string>
#include <vector>

struct TColour {
    float R = 0, G = 0, B = 0;
};

inline TColour Mix(const TColour& a, const TColour& b, float t) {
    return {a.R + (b.R - a.R) * t, a.G + (b.G - a.G) * t, a.B + (b.B - a.B) * t};
}
inline TColour Scaled(const TColour& c, float s) { return {c.R * s, c.G * s, c.B * s}; }
// 0xRRGGBB as a colour.
inline TColour Hex(uint32_t rgb) {
    return {float((rgb >> 16) & 255) / 255.0f, float((rgb >> 8) & 255) / 255.0f, float(rgb & 255) / 255.0f};
}

class TPicture {
public:
    TPicture() = default;
    TPicture(int width, int height, TColour fill = {});

    int Width() const { return width_; }
    int Height() const { return height_; }
    // Row 0 is the picture's top row.
    TColour& At(int x, int y) { return pixels_[size_t(y) * size_t(width_) + size_t(x)]; }
    const TColour& At(int x, int y) const { return pixels_[size_t(y) * size_t(width_) + size_t(x)]; }
    // Wraps coordinates around, for textures that tile.
    TColour& Wrapped(int x, int y);

    // Blends colour over the pixel with weight (0..1), ignoring pixels outside.
    void Blend(int x, int y, const TColour& colour, float weight);
    void FillRect(int x0, int y0, int x1, int y1, const TColour& colour, float weight = 1.0f);
    // A filled disc with a soft rim of `soft` pixels, wrapping around the edges.
    void Disc(float cx, float cy, float radius, const TColour& colour, float weight, float soft = 1.0f);
    // A line of the given width with soft edges, wrapping around the edges.
    void Line(float x0, float y0, float x1, float y1, float width, const TColour& colour, float weight);
    // Box blur of the given radius, repeated three times (close to a Gaussian); wraps when tiling.
    void Blur(int radius, bool tiling);
    // Pastes `source` weighted by `coverage` (same size as source, 0..1 in R) at (x, y) in colour.
    void Stamp(const TPicture& coverage, int x, int y, const TColour& colour, float weight = 1.0f);

    // Writes a baseline JPEG of the given quality; false when the file cannot be written.
    bool SaveJpeg(const std::string& fileName, int quality = 90) const;
    // Writes an 8-bit RGB PNG (for the review sheet); false when the file cannot be written.
    bool SavePng(const std::string& fileName) const;

private:
    int width_ = 0;
    int height_ = 0;
    std::vector<TColour> pixels_;
};

// Value noise on a lattice that repeats every `period` cells, so a texture made from it tiles.
// x and y are in cells; the result lies in 0..1.
float TileNoise(float x, float y, int period, uint32_t seed);
// Fractal sum of TileNoise octaves starting at `period` cells across the picture; u and v in 0..1
// map once across, so the result tiles in both directions. Result in 0..1.
float TileFbm(float u, float v, int period, int octaves, uint32_t seed, float persistence = 0.5f);

// Text set in one TrueType face. Construction loads the face; Valid() tells whether it could.
class TTextSetter {
public:
    explicit TTextSetter(const std::string& fontFile);
    ~TTextSetter();
    TTextSetter(const TTextSetter&) = delete;
    TTextSetter& operator=(const TTextSetter&) = delete;

    bool Valid() const { return face_ != nullptr; }
    // The text's coverage (0..1 in every channel) at a pixel height, tightly cropped with `margin`
    // pixels of border.
    TPicture Render(const std::string& text, int pixelHeight, int margin = 4) const;
    // The largest pixel height, not above maxHeight, at which the text fits maxWidth.
    int FitHeight(const std::string& text, int maxWidth, int maxHeight) const;

private:
    void* library_ = nullptr;
    void* face_ = nullptr;
};
