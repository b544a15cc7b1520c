// The mesh effects' pictures on the offscreen context, each compared with what the test works out
// the fixed-function pipeline must show, within a stated tolerance.
#include <gtest/gtest.h>

#include <cstdio>

#include "effects/CameraEffect.h"
#include "effects/meshes/MeshFixtures.h"
#include "effects/MotionBlurEffect.h"
#include "effects/SceneryEffect.h"
#include "effects/WaterEffect.h"
#include "gl/MeshPictureSupport.h"

namespace {

// Colour tolerance per channel: llvmpipe rounds blends and lighting slightly differently from the
// exact arithmetic below.
constexpr int kColourTolerance = 4;

void ExpectColour(const std::array<int, 3>& pixel, double red, double green, double blue, const char* where) {
    EXPECT_NEAR(pixel[0], red, kColourTolerance) << where;
    EXPECT_NEAR(pixel[1], green, kColourTolerance) << where;
    EXPECT_NEAR(pixel[2], blue, kColourTolerance) << where;
}

TMaterial Matte(float alpha) {
    TMaterial material = TTestMesh::Material(alpha, 0);
    for (int i = 0; i < 3; ++i) material.Specular[i] = material.Emission[i] = 0;
    return material;
}

// A camera looking down -Z from distance back.
std::unique_ptr<TCameraEffect> CameraAt(float back) {
    auto camera = std::make_unique<TCameraEffect>();
    for (const char* name : {"X-Position", "Y-Position", "X-Rotation", "Y-Rotation", "Z-Rotation"})
        SetTrack(*camera, name, 0);
    SetTrack(*camera, "Z-Position", -back);
    Activate(*camera, 1);
    return camera;
}

struct TTexturedQuad {
    TTestMesh Fixture;
    std::string TexturePath;
    // A square of half-size half (mesh units) at depth z, one material, one solid texture.
    TTexturedQuad(float half, float z, float alpha, const char* file, uint8_t r, uint8_t g, uint8_t b) {
        TexturePath = WriteSolidBmp(file, r, g, b);
        Fixture.AddQuad(-half, -half, half, half, z);
        Fixture.Materials = {Matte(alpha)};
        Fixture.Textures = {{TexturePath.c_str(), 0}};
        Fixture.Groups = {{0, 2}};
    }
    ~TTexturedQuad() { std::remove(TexturePath.c_str()); }
};

}  // namespace

// A 2 x 2 world-unit square two units in front of a 90-degree camera covers the middle half of a
// square picture. Lit head-on, ambient 0.2 + 0.3 and diffuse 1.2 saturate to the texture's own
// colour; lit edge-on only the ambient half remains.
TEST(MeshPictures, LitTexturedSceneUnderACamera) {
    struct TCase {
        float LightX, LightZ;
        double Brightness;
    };
    for (const TCase& c : {TCase{0, 1, 1.0}, TCase{1, 0, 0.5}}) {
        TOffscreenScene scene(64, 64);
        ASSERT_TRUE(scene.Ready());
        TTexturedQuad quad(1000, 0, 1.0f, "lit.bmp", 200, 100, 40);
        TSceneryEffect effect;
        effect.Mesh = quad.Fixture.Data();
        effect.Build();
        ASSERT_NE(effect.Mesh.Textures[0].TextureId, 0u);
        SetTrack(effect, "Light-X", c.LightX);
        SetTrack(effect, "Light-Y", 0);
        SetTrack(effect, "Light-Z", c.LightZ);

        GL.glClearColor(0, 0, 0, 1);
        GL.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        GL.glColor4f(1, 1, 1, 1);
        auto camera = CameraAt(2);
        camera->Render(1);
        Activate(effect, 1);
        effect.Render(1);

        ExpectColour(scene.Pixel(32, 32), 200 * c.Brightness, 100 * c.Brightness, 40 * c.Brightness, "centre");
        ExpectColour(scene.Pixel(20, 44), 200 * c.Brightness, 100 * c.Brightness, 40 * c.Brightness, "inside");
        ExpectColour(scene.Pixel(4, 4), 0, 0, 0, "outside");
        // 32 x 32 pixels, give or take the edge rows.
        EXPECT_NEAR(scene.CoveredPixels(), 32 * 32, 2 * 64);
        scene.Present();
    }
}

// Water of alpha 0.3 half a unit in front of the scene: 0.3 of the water's colour over 0.7 of the
// scene's where they overlap, the scene alone around it.
TEST(MeshPictures, TranslucentWaterOverTheScene) {
    TOffscreenScene scene(64, 64);
    ASSERT_TRUE(scene.Ready());
    TTexturedQuad ground(1000, 0, 1.0f, "ground.bmp", 200, 100, 40);
    TTexturedQuad surface(500, 500, 0.3f, "water.bmp", 0, 0, 255);
    TSceneryEffect sceneEffect;
    sceneEffect.Mesh = ground.Fixture.Data();
    sceneEffect.Build();
    TWaterEffect water;
    water.Mesh = surface.Fixture.Data();
    water.Build();
    for (const char* name : {"Light-X", "Light-Y"}) SetTrack(sceneEffect, name, 0);
    SetTrack(sceneEffect, "Light-Z", 1);
    for (const char* name : {"X-Position", "Y-Position", "Z-Position", "Wasser-X", "Wasser-Y"}) SetTrack(water, name, 0);

    GL.glClearColor(0, 0, 0, 1);
    GL.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    GL.glColor4f(1, 1, 1, 1);
    auto camera = CameraAt(2);
    camera->Render(1);
    Activate(sceneEffect, 1);
    sceneEffect.Render(1);
    Activate(water, 1);
    water.Render(1);

    // The water square spans +-0.5 at 1.5 units: a third of the half-picture, pixels 22 to 42.
    ExpectColour(scene.Pixel(32, 32), 0.7 * 200, 0.7 * 100, 0.7 * 40 + 0.3 * 255, "water");
    ExpectColour(scene.Pixel(19, 19), 200, 100, 40, "scene beside the water");
    ExpectColour(scene.Pixel(4, 60), 0, 0, 0, "outside");
}

// Three poses a unit and a half apart; with two trail copies at full intensity the newest pose is
// opaque, the one before it half transparent and the oldest invisible.
TEST(MeshPictures, MotionBlurTrail) {
    TOffscreenScene scene(128, 128);
    ASSERT_TRUE(scene.Ready());
    TTexturedQuad logo(1, 0, 1.0f, "logo.bmp", 255, 255, 255);
    TMotionBlurEffect blur;
    blur.Mesh = logo.Fixture.Data();
    blur.Build();
    ASSERT_NE(blur.MainTexture, 0u);
    for (const char* name : {"Y-Position", "Z-Position", "X-Rotation", "Y-Rotation", "Z-Rotation"}) SetTrack(blur, name, 0);
    SetTrack(blur, "Scale", 0.5f);
    SetTrack(blur, "Frames", 2);
    SetTrack(blur, "Intensity", 1);

    auto camera = CameraAt(4);
    Activate(blur, 1);
    float time = 1;
    for (float x : {-1.5f, 0.0f, 1.5f, 3.0f}) {
        GL.glClearColor(0, 0, 0, 1);
        GL.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        camera->Render(time);
        SetTrack(blur, "X-Position", x);
        blur.Render(time);
        time += 1.0f / 60;
    }
    // World x at distance 4 maps to pixel 64 + x / 4 x 64; each copy is 16 pixels wide.
    ExpectColour(scene.Pixel(88, 64), 255, 255, 255, "newest copy");
    ExpectColour(scene.Pixel(64, 64), 127.5, 127.5, 127.5, "middle copy");
    ExpectColour(scene.Pixel(40, 64), 0, 0, 0, "oldest copy");
    ExpectColour(scene.Pixel(112, 64), 0, 0, 0, "this frame's pose, first drawn next frame");
    EXPECT_NEAR(scene.CoveredPixels(), 2 * 16 * 16, 4 * 16);
}
