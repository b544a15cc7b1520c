#pragma once
// Helpers for the pictures the mesh effects draw: an offscreen GL context of a given size with a
// fixed perspective, a solid-colour BMP writer for textures, and pixel reads.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>


#include "engine/GLBinding.h"
#include "engine/OffscreenDisplay.h"
#include "effects/meshes/MeshFixtures.h"

class TOffscreenScene {
public:
    TOffscreenScene(int width, int height)
        : width_(width), height_(height), display_("MeshPicture", width, height) {
        GL.glViewport(0, 0, width, height);
        GL.glMatrixMode(GL_PROJECTION);
        GL.glLoadIdentity();
        GLU.gluPerspective(90.0, double(width) / double(height), 0.1, 100.0);
        GL.glMatrixMode(GL_MODELVIEW);
        GL.glLoadIdentity();
    }
    TOffscreenScene(const TOffscreenScene&) = delete;
    TOffscreenScene& operator=(const TOffscreenScene&) = delete;

    bool Ready() const { return display_.Ready(); }
    int Width() const { return width_; }
    int Height() const { return height_; }

    // The RGB of the pixel at (x, y), y counted from the bottom.
    std::array<int, 3> Pixel(int x, int y) const {
        uint8_t rgba[4] = {};
        GL.glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        return {rgba[0], rgba[1], rgba[2]};
    }
    // How many pixels are not the clear colour black.
    int CoveredPixels() const {
        std::vector<uint8_t> rgba(size_t(width_) * size_t(height_) * 4);
        GL.glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        int count = 0;
        for (size_t i = 0; i < rgba.size(); i += 4)
            if (rgba[i] | rgba[i + 1] | rgba[i + 2]) ++count;
        return count;
    }

    void Present() { PresentDisplay(); }

private:
    int width_;
    int height_;
    TOffscreenDisplay display_;
};
