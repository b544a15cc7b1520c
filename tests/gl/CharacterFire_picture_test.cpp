// The MD3 character, a masked text plate and the fire drawn into an offscreen GL context.
#include <gtest/gtest.h>

#include <array>
#include <memory>

#include "assets/TextureImageFixtures.h"
#include "common/Random.h"
#include "effects/FireEffect.h"
#include "effects/CharacterEffect.h"
#include "effects/PictureEffect.h"
#include "effects/CameraEffect.h"
#include "engine/GLBinding.h"
#include "engine/OffscreenDisplay.h"
#include "effects/CharacterFireFixtures.h"

namespace {

constexpr int kSide = 64;

struct Pixel {
    int r, g, b;
};

class PictureTest : public ::testing::Test {
protected:
    void SetUp() override {
        display_ = std::make_unique<TOffscreenDisplay>("PictureForm", kSide, kSide);
        ASSERT_TRUE(display_->Ready());
        GL.glViewport(0, 0, kSide, kSide);
        GL.glMatrixMode(GL_PROJECTION);
        GL.glLoadIdentity();
        GLU.gluPerspective(45, 1, 0.1, 100);
        GL.glMatrixMode(GL_MODELVIEW);
        GL.glLoadIdentity();
        GL.glClearColor(0, 0, 0, 0);
        GL.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    void TearDown() override { display_.reset(); }
    void ReadPicture() {
        GL.glFinish();
        GL.glReadPixels(0, 0, kSide, kSide, GL_RGBA, GL_UNSIGNED_BYTE, pixels_.data());
    }
    // x from the left, y from the bottom.
    Pixel At(int x, int y) const {
        const uint8_t* p = &pixels_[size_t((y * kSide + x) * 4)];
        return {p[0], p[1], p[2]};
    }

    std::unique_ptr<TOffscreenDisplay> display_;
    std::array<uint8_t, kSide * kSide * 4> pixels_{};
};

}  // namespace

TEST_F(PictureTest, Md3CharacterIsLitByItsDecodedNormals) {
    // The plate faces +x in the file; turned by -90 degrees about y it faces the viewer. Normal
    // bytes (64, 0) point along +x, (64, 128) along -x, away from the light behind the viewer.
    struct TCase {
        uint8_t normalHigh;
        int minCentre, maxCentre;
    };
    for (const TCase& c : {TCase{0, 150, 255}, TCase{128, 0, 40}}) {
        SCOPED_TRACE(int(c.normalHigh));
        md3fixtures::TAssetFolder folder;
        folder.Write("plate.md3", md3fixtures::MakeModel(3, {'I', 'D', 'P', '3'}, 15, 64, c.normalHigh));
        TCharacterEffect effect("plate.md3", "");
        md3fixtures::SetEveryTrack(effect, 0);
        md3fixtures::SetTrack(effect, "Frame", 1);  // frame 1 stands at x = 1: one unit nearer the viewer
        effect.Position = {0, 0, -5};
        effect.Rotation = {0, -90, 0};
        effect.Scale = {1000, 1000, 1000};
        const float light[4] = {0, 0, 1, 0}, white[4] = {1, 1, 1, 1}, black[4] = {0, 0, 0, 1};
        GL.glLightfv(GL_LIGHT0, GL_POSITION, light);
        GL.glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
        GL.glLightfv(GL_LIGHT0, GL_AMBIENT, black);
        GL.glEnable(GL_LIGHT0);
        GL.glEnable(GL_LIGHTING);
        GL.glEnable(GL_DEPTH_TEST);
        GL.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        effect.Active = true;
        effect.Render(1.0f);
        ReadPicture();
        const Pixel centre = At(32, 32);
        EXPECT_GE(centre.r, c.minCentre);
        EXPECT_LE(centre.r, c.maxCentre);
        EXPECT_EQ(centre.r, centre.g);
        // A 2 x 2 plate at distance 4 covers the middle half of the picture, not its corners.
        const Pixel corner = At(2, 2);
        EXPECT_EQ(corner.r + corner.g + corner.b, 0);
        if (c.normalHigh == 0) {
            EXPECT_GE(At(20, 44).r, c.minCentre);
        }
    }
}

TEST_F(PictureTest, TextPlateFadesInThroughItsMask) {
    md3fixtures::TAssetFolder folder;
    const fixtures::Picture white(8, std::vector<fixtures::TRgba>(8, {255, 255, 255, 255}));
    fixtures::Picture mask(8, std::vector<fixtures::TRgba>(8, {0, 0, 0, 255}));
    for (auto& row : mask)
        for (int x = 0; x < 4; ++x) row[size_t(x)] = {255, 255, 255, 255};  // left half opaque
    folder.Write("july.bmp", fixtures::MakeBmp(white));
    folder.Write("july_m.bmp", fixtures::MakeBmp(mask));
    TPictureEffect effect(folder.Path("july.bmp"), folder.Path("july_m.bmp"));
    struct TCase {
        float light;
        int left;  // expected red of the plate's opaque half; its other half stays black
    };
    for (const TCase& c : {TCase{0, 0}, TCase{0.5f, 128}, TCase{1, 255}}) {
        SCOPED_TRACE(c.light);
        md3fixtures::SetEveryTrack(effect, 0);
        md3fixtures::SetTrack(effect, "X-Scale", 20);
        md3fixtures::SetTrack(effect, "Y-Scale", 20);
        md3fixtures::SetTrack(effect, "Z-Position", -1);
        md3fixtures::SetTrack(effect, "Light", c.light);
        GL.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        GL.glEnable(GL_TEXTURE_2D);
        // A camera transform before it must not move the plate.
        GL.glTranslatef(5, 5, 5);
        effect.Active = true;
        effect.Render(1.0f);
        ReadPicture();
        EXPECT_NEAR(At(22, 32).r, c.left, 3);
        EXPECT_NEAR(At(42, 32).r, 0, 3);
        EXPECT_EQ(At(2, 32).r, 0);
        GLfloat matrix[16];
        GL.glGetFloatv(GL_MODELVIEW_MATRIX, matrix);
        EXPECT_EQ(matrix[12], 0);
        EXPECT_EQ(GL.glIsEnabled(GL_DEPTH_TEST), GL_TRUE);
        EXPECT_EQ(GL.glIsEnabled(GL_BLEND), GL_TRUE);
    }
}

TEST_F(PictureTest, FireGlowsOrangeAroundItsPlace) {
    RandSeed = 4242;
    TFireEffect fire;
    md3fixtures::SetEveryTrack(fire, 0);
    CameraRotation = {};
    // Look at the fire's place from one unit in front of it, a little above its base.
    GL.glTranslatef(-1.8293f, 0.0653f - 0.1f, 2.3169f - 1.0f);
    fire.Start(0);
    fire.Active = true;
    fire.Render(0.04f);
    ReadPicture();
    long covered = 0, red = 0, green = 0, blue = 0, sumX = 0;
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            const Pixel p = At(x, y);
            if (p.r + p.g + p.b > 12) {
                ++covered;
                sumX += x;
            }
            red += p.r;
            green += p.g;
            blue += p.b;
        }
    // Some flame, not a filled picture, standing about the middle.
    EXPECT_GT(covered, kSide * kSide / 50);
    EXPECT_LT(covered, kSide * kSide * 3 / 4);
    ASSERT_GT(covered, 0);
    EXPECT_NEAR(double(sumX) / double(covered), kSide / 2.0, 10);
    // Every vertex has half as much green as red, so the flame is orange to yellow.
    EXPECT_GT(red, green);
    EXPECT_GT(red, blue);
    EXPECT_LT(double(green), 0.85 * double(red));
    EXPECT_EQ(GL.glIsEnabled(GL_BLEND), GL_FALSE);
}
