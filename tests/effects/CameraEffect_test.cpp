// The camera: the order in which it builds the view and what it leaves in CameraRotation.
#include "effects/CameraEffect.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "effects/meshes/MeshFixtures.h"
#include "engine/Console.h"
#include "support/GLRecorder.h"

using ::testing::ElementsAre;

namespace {

// The window 0 to 1000 is in tenths of a second, so the camera is active from 0 s up to 100 s,
// which covers the times 0.5 and 1 used below.
std::unique_ptr<TCameraEffect> Camera(float x, float y, float z, float rx, float ry, float rz) {
    auto camera = std::make_unique<TCameraEffect>();
    camera->StartTime = 0;
    camera->EndTime = 1000;
    SetTrack(*camera, "X-Position", x);
    SetTrack(*camera, "Y-Position", y);
    SetTrack(*camera, "Z-Position", z);
    SetTrack(*camera, "X-Rotation", rx);
    SetTrack(*camera, "Y-Rotation", ry);
    SetTrack(*camera, "Z-Rotation", rz);
    return camera;
}

}  // namespace

TEST(Camera, ParametersKeepTheirOrder) {
    TCameraEffect camera;
    std::vector<std::string> names;
    for (const TEffectParameter& parameter : camera.Parameters) names.push_back(parameter.Name);
    EXPECT_THAT(names, ElementsAre("X-Position", "Y-Position", "Z-Position", "X-Rotation", "Y-Rotation", "Z-Rotation"));
    EXPECT_EQ(camera.Parameters.Items(3).MinValue, -360.0f);
    EXPECT_EQ(camera.Parameters.Items(0).MaxValue, 10.0f);
}

TEST(Camera, ReplacesTheViewRotatingXYZThenTranslating) {
    auto camera = Camera(1, -2, -5, 10, 20, -30);
    TGLRecorder recorder;
    // The console is shared by the whole program, so the count taken here marks where this test's
    // own lines begin.
    const size_t first = Console().Count();
    camera->UpdateActive(0.5f);
    EXPECT_EQ(Console().Lines().at(first), "cameraEffect.start");
    camera->Render(0.5f);
    // OpenGL multiplies each new matrix on the right, so a vertex is translated first and then
    // turned about Z, Y and X. Moving the translation ahead of the rotations would give another
    // view. 5888 is GL_MODELVIEW.
    EXPECT_THAT(recorder.Calls(),
                ElementsAre("glMatrixMode(5888)", "glLoadIdentity()", "glRotatef(10, 1, 0, 0)", "glRotatef(20, 0, 1, 0)",
                            "glRotatef(-30, 0, 0, 1)", "glTranslatef(1, -2, -5)"));
    EXPECT_EQ(CameraRotation.X, 10.0f);
    EXPECT_EQ(CameraRotation.Y, 20.0f);
    EXPECT_EQ(CameraRotation.Z, -30.0f);
}

TEST(Camera, TheLaterOfTwoActiveCamerasWins) {
    TEffectList list;
    // Both cameras are active at 1 s. Each loads the identity, so the second discards the first
    // one's matrix and overwrites CameraRotation.
    list.Add(Camera(0, 0, -1, 5, 6, 7));
    list.Add(Camera(0, 0, -2, 45, -90, 180));
    TGLRecorder recorder;
    UpdateAndRenderEffects(list, 1);
    EXPECT_THAT(recorder.CallsNamed("glLoadIdentity"), ElementsAre("glLoadIdentity()", "glLoadIdentity()"));
    EXPECT_EQ(recorder.Calls().back(), "glTranslatef(0, 0, -2)");
    EXPECT_EQ(CameraRotation.X, 45.0f);
    EXPECT_EQ(CameraRotation.Y, -90.0f);
    EXPECT_EQ(CameraRotation.Z, 180.0f);

    // An inactive camera touches neither the matrix nor CameraRotation.
    recorder.Clear();
    // An end of 5 tenths closes the second camera's window at 0.5 s, so at 1 s only the first one
    // renders and X goes back from 45 to 5.
    list.Items(1).EndTime = 5;
    UpdateAndRenderEffects(list, 1);
    EXPECT_EQ(CameraRotation.X, 5.0f);
    EXPECT_EQ(recorder.CallsNamed("glLoadIdentity").size(), 1u);
}
