// The setup dialog's picture, apart from the dialog so that the web page, which shows the dialog in
// HTML, gets the same one.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "shell/SetupDialog.h"

namespace {

// Small deterministic hash for the picture's stars: the program-wide generator stays untouched.
uint32_t Hash(uint32_t x) {
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return x;
}

}  // namespace

std::vector<uint8_t> GenerateDialogPicture() {
    // A night over dark hills: a violet-to-amber sky, a low sun glow on the horizon, scattered
    // stars and two ridges of hills in silhouette.
    std::vector<uint8_t> pixels(size_t(kPictureWidth) * kPictureHeight * 4);
    const float horizon = 250.0f;
    for (int y = 0; y < kPictureHeight; ++y) {
        for (int x = 0; x < kPictureWidth; ++x) {
            const float t = std::clamp(float(y) / horizon, 0.0f, 1.0f);
            float r = 12 + 150 * t * t;
            float g = 8 + 70 * t * t * t;
            float b = 40 + 60 * t - 40 * t * t;
            const float dx = (float(x) - 260.0f) / 120.0f;
            const float dy = (float(y) - horizon) / 60.0f;
            const float glow = std::exp(-(dx * dx + dy * dy));
            r += 120 * glow;
            g += 80 * glow;
            b += 20 * glow;
            if (y < 200 && Hash(uint32_t(y * kPictureWidth + x)) % 700 == 0) {
                const float twinkle = float(Hash(uint32_t(x * 31 + y)) % 100) / 100.0f;
                r = g = b = 160 + 95 * twinkle;
            }
            const float farRidge = 232 + 14 * std::sin(float(x) * 0.021f) + 6 * std::sin(float(x) * 0.071f + 1.3f);
            const float nearRidge = 262 + 18 * std::sin(float(x) * 0.013f + 2.0f) + 5 * std::sin(float(x) * 0.11f);
            if (float(y) > nearRidge) {
                r = 10; g = 8; b = 14;
            } else if (float(y) > farRidge) {
                r = 28 + 20 * glow; g = 18 + 10 * glow; b = 34;
            }
            uint8_t* pixel = &pixels[(size_t(y) * kPictureWidth + x) * 4];
            pixel[0] = uint8_t(std::clamp(r, 0.0f, 255.0f));
            pixel[1] = uint8_t(std::clamp(g, 0.0f, 255.0f));
            pixel[2] = uint8_t(std::clamp(b, 0.0f, 255.0f));
            pixel[3] = 255;
        }
    }
    return pixels;
}
