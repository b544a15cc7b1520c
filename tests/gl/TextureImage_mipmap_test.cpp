// The mipmap chain made by our own box filter against GLU's mipmap builder on the offscreen
// context: every level read back from both textures must be the same, byte for byte.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "assets/TextureImage.h"
#include "gl/MeshPictureSupport.h"

namespace {

// Every level of the bound texture, read back as RGBA.
std::vector<std::vector<uint8_t>> ReadLevels() {
    std::vector<std::vector<uint8_t>> levels;
    for (GLint level = 0;; ++level) {
        GLint width = 0, height = 0;
        GL.glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &width);
        GL.glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, &height);
        if (width == 0 || height == 0 || level > 20) break;
        std::vector<uint8_t> pixels(size_t(width) * size_t(height) * 4);
        GL.glGetTexImage(GL_TEXTURE_2D, level, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        levels.push_back(std::move(pixels));
    }
    return levels;
}

TEST(TextureImageMipmaps, OwnChainMatchesGluLevelByLevel) {
    TOffscreenScene scene(16, 16);
    ASSERT_TRUE(scene.Ready());
    struct TSize {
        uint32_t Width, Height;
    };
    // Square, wide, tall, single rows and columns (where the box turns 2 x 1), and the smallest.
    for (const TSize size : {TSize{64, 64}, TSize{32, 8}, TSize{4, 16}, TSize{8, 1}, TSize{1, 8}, TSize{2, 2},
                             TSize{1, 1}}) {
        SCOPED_TRACE(std::to_string(size.Width) + " x " + std::to_string(size.Height));
        TTextureImage image;
        image.Width = size.Width;
        image.Height = size.Height;
        image.Pixels = std::make_unique<uint8_t[]>(size_t(size.Width) * size.Height * 4);
        image.Image = image.Pixels.get();
        // Odd sums in every box, so both the rounding and the truncation show.
        uint32_t seed = 12345;
        for (size_t i = 0; i < size_t(size.Width) * size.Height * 4; ++i) {
            seed = seed * 1103515245u + 12345u;
            image.Image[i] = uint8_t(seed >> 23);
        }
        GLuint glu = 0;
        GL.glGenTextures(1, &glu);
        GL.glBindTexture(GL_TEXTURE_2D, glu);
        GLU.gluBuild2DMipmaps(GL_TEXTURE_2D, GL_RGBA, GLint(size.Width), GLint(size.Height), GL_RGBA,
                              GL_UNSIGNED_BYTE, image.Image);
        const auto expected = ReadLevels();
        image.GenTexture();
        const auto levels = ReadLevels();
        ASSERT_EQ(levels.size(), expected.size());
        for (size_t level = 0; level < levels.size(); ++level) EXPECT_EQ(levels[level], expected[level]) << level;
        const auto chain = MakeMipmapChain(image.Image, size.Width, size.Height);
        ASSERT_EQ(chain.size() + 1, expected.size());
        for (size_t level = 0; level < chain.size(); ++level) EXPECT_EQ(chain[level].Pixels, expected[level + 1]);
        GL.glDeleteTextures(1, &glu);
    }
}

}  // namespace
