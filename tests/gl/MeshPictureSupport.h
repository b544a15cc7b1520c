#pragma once
// Helpers for the pictures the mesh effects draw: an offscreen GL context of a given size with a
// fixed perspective, a solid-colour BMP writer for textures, and pixel reads.
#include <array>
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/EDisplay.h"
#include "engine/GLBinding.h"
#include "platform/System.h"

class TOffscreenScene {
public:
    TOffscreenScene(int width, int height) : width_(width), height_(height) {
        BindingsStartup();
        application_ = std::make_unique<platform::Application>();
        platform::WindowOptions options;
        options.Name = "MeshPicture";
        options.ClientWidth = width;
        options.ClientHeight = height;
        form_ = std::make_unique<TEDForm>(options);
        platform::SetDisplaySettingsSource([] { return platform::DisplaySettingsText{"1024,768", "32", "60"}; });
        form_->InitDisplay();
        GL.glViewport(0, 0, width, height);
        GL.glMatrixMode(GL_PROJECTION);
        GL.glLoadIdentity();
        GLU.gluPerspective(90.0, double(width) / double(height), 0.1, 100.0);
        GL.glMatrixMode(GL_MODELVIEW);
        GL.glLoadIdentity();
    }
    ~TOffscreenScene() {
        platform::SetDisplaySettingsSource(nullptr);
        form_->ReleaseOpenGL();
        form_.reset();
        application_.reset();
        BindingsShutdown();
    }
    TOffscreenScene(const TOffscreenScene&) = delete;
    TOffscreenScene& operator=(const TOffscreenScene&) = delete;

    bool Ready() const { return form_->RenderContext().Created(); }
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
    std::unique_ptr<platform::Application> application_;
    std::unique_ptr<TEDForm> form_;
};

// Writes a 2 x 2 24-bit BMP of one colour and returns its path.
inline std::string WriteSolidBmp(const std::string& name, uint8_t red, uint8_t green, uint8_t blue) {
    const std::string path = platform::TemporaryDirectory() + "tarvex-meshes-" + std::to_string(getpid()) + "-" + name;
    constexpr uint32_t kRowBytes = 8;  // two 3-byte pixels padded to four-byte rows
    constexpr uint32_t kPixelOffset = 14 + 40;
    constexpr uint32_t kFileBytes = kPixelOffset + 2 * kRowBytes;
    std::vector<uint8_t> bytes;
    const auto u16 = [&](uint32_t v) { bytes.insert(bytes.end(), {uint8_t(v), uint8_t(v >> 8)}); };
    const auto u32 = [&](uint32_t v) { u16(v & 0xFFFF); u16(v >> 16); };
    bytes.insert(bytes.end(), {'B', 'M'});
    u32(kFileBytes); u32(0); u32(kPixelOffset);
    u32(40); u32(2); u32(2); u16(1); u16(24); u32(0); u32(2 * kRowBytes); u32(2835); u32(2835); u32(0); u32(0);
    for (int row = 0; row < 2; ++row)
        bytes.insert(bytes.end(), {blue, green, red, blue, green, red, 0, 0});
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
}
