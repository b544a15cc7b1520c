/*
 * Reads a rectangle as RGBA, then copies it row by row from the last to the first, dropping each
 * alpha byte.
 */
#include "engine/FramePixels.h"

#include "engine/GLBinding.h"

std::vector<uint8_t> ReadFramePixels(int x, int y, int width, int height) {
    if (width <= 0 || height <= 0) return {};
    std::vector<uint8_t> rgba(size_t(width) * size_t(height) * 4);
    // Rows must be packed without padding: with an alignment of 8, three pixels (12 bytes) would
    // take 16 and overrun the buffer.
    GL.glPixelStorei(GL_PACK_ALIGNMENT, 1);
    GL.glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    std::vector<uint8_t> rgb;
    rgb.reserve(size_t(width) * size_t(height) * 3);
    for (int row = height - 1; row >= 0; --row) {
        const uint8_t* pixel = &rgba[size_t(row) * size_t(width) * 4];
        for (int column = 0; column < width; ++column, pixel += 4) rgb.insert(rgb.end(), pixel, pixel + 3);
    }
    return rgb;
}
