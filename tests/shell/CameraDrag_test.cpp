// The live camera editor: mouse drags on the demo window change the active camera's nearest keys;
// its save writes that camera's parameter file.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <iterator>

#include <unistd.h>

#include "effects/CameraEffect.h"
#include "effects/Effect.h"
#include "platform/Window.h"
#include "shell/CameraEditor.h"
#include "shell/DemoWindow.h"
#include "support/GLRecorder.h"

namespace {

using platform::TMouseButton;
using platform::TShiftState;

TShiftState Buttons(bool left, bool right, bool middle = false) {
    TShiftState state;
    state.Left = left;
    state.Right = right;
    state.Middle = middle;
    return state;
}

class CameraDragTest : public ::testing::Test {
protected:
    void SetUp() override {
        application_ = std::make_unique<platform::TApplication>();
        form_ = std::make_unique<TDemoWindow>();
        EffectList = std::make_unique<TEffectList>();
        auto camera = std::make_unique<TCameraEffect>();
        camera->Name = "Camera test";
        camera->StartTime = 0;
        camera->EndTime = 100;
        // Three keys on every track, at 0, 5 and 10 s.
        for (int p = 0; p < camera->Parameters.Count(); ++p) {
            TEffectParameter& parameter = camera->Parameters.Items(p);
            parameter.TrackStart = 0;
            parameter.TrackEnd = 100;
            parameter.KeyCount = 3;
            for (int k = 0; k < 3; ++k) parameter.Keys[size_t(k + 1)].Time = 250.0f * float(k);
            for (int k = 0; k < 3; ++k) parameter.SetKeyValue(k, 0.0f);
        }
        camera_ = camera.get();
        EffectList->Add(std::move(camera));
        DemoTime = 4.0f;  // nearest key: the one at 5 s (K = 1)
    }
    void TearDown() override {
        EffectList.reset();
        form_.reset();
        application_.reset();
        DemoTime = 0;
    }
    float Key(int parameter, int K) { return camera_->Parameters.Items(parameter).KeyValue(K); }

    TGLRecorder recorder_;
    std::unique_ptr<platform::TApplication> application_;
    std::unique_ptr<TDemoWindow> form_;
    TCameraEffect* camera_ = nullptr;
};

}  // namespace

TEST_F(CameraDragTest, TurnsAndMovesTheNearestKeysFromThePressPosition) {
    camera_->Parameters.Items(4).SetKeyValue(1, 350.0f);
    form_->FormMouseDown(TMouseButton::Left, Buttons(true, false), 100, 100);
    form_->FormMouseMove(Buttons(true, false), 120, 103);
    // Left drag turns: X-Rotation by DY, Y-Rotation by DX (350 + 20 wraps to 10).
    EXPECT_NEAR(Key(3, 1), 3.0f, 1e-3f);
    EXPECT_NEAR(Key(4, 1), 10.0f, 1e-3f);
    EXPECT_NEAR(Key(5, 1), 0.0f, 1e-3f);
    // Keys further from the current time keep their values.
    EXPECT_NEAR(Key(4, 0), 0.0f, 1e-4f);
    EXPECT_NEAR(Key(4, 2), 0.0f, 1e-4f);

    // Space: the right button now moves along Y, 1/400 of a unit per pixel, measured from the last
    // position of the drag.
    form_->Camera.MoveMode = true;
    form_->FormMouseMove(Buttons(false, true), 120, 113);
    EXPECT_NEAR(Key(1, 1), 10 * 0.0025f, 1e-5f);
    EXPECT_NEAR(Key(0, 1), 0.0f, 1e-5f);
    form_->FormMouseMove(Buttons(true, false), 124, 113);
    EXPECT_NEAR(Key(0, 1), 4 * 0.0025f, 1e-5f);
}

TEST_F(CameraDragTest, AMoveStopsAtTheEdgeOfTheTracksRange) {
    form_->Camera.MoveMode = true;
    form_->FormMouseDown(TMouseButton::Right, Buttons(false, true), 0, 0);
    form_->FormMouseMove(Buttons(false, true), 0, 5000);  // 12.5 units down a track of -10 .. 10
    form_->FormMouseUp(TMouseButton::Right, Buttons(false, false), 0, 5000);
    EXPECT_FLOAT_EQ(Key(kCameraYPosition, 1), 10.0f);
    EXPECT_LE(camera_->Parameters.Items(kCameraYPosition).Keys[2].Value, 100.0f);
}

TEST_F(CameraDragTest, DragsThatChangeNothing) {
    // The middle button alone: held, but no change.
    form_->FormMouseDown(TMouseButton::Middle, Buttons(false, false, true), 10, 10);
    EXPECT_TRUE(form_->Camera.MouseDown());
    form_->FormMouseMove(Buttons(false, false, true), 50, 50);
    EXPECT_NEAR(Key(3, 1), 0.0f, 1e-4f);
    EXPECT_EQ(form_->Camera.LastMouseX(), 10);
    form_->FormMouseUp(TMouseButton::Middle, Buttons(false, false), 50, 50);
    EXPECT_FALSE(form_->Camera.MouseDown());
    // Moves with a button but without a press on the window.
    form_->FormMouseMove(Buttons(true, false), 80, 80);
    EXPECT_NEAR(Key(4, 1), 0.0f, 1e-4f);
    // No camera active at 20 s.
    DemoTime = 20.0f;
    form_->FormMouseDown(TMouseButton::Left, Buttons(true, false), 0, 0);
    form_->FormMouseMove(Buttons(true, false), 30, 30);
    DemoTime = 4.0f;
    EXPECT_NEAR(Key(4, 1), 0.0f, 1e-4f);
}

TEST_F(CameraDragTest, SInPlayModeWritesNothing) {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("camera_save_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string path = folder.string() + "/Camera test.dat";
    {
        std::FILE* old = std::fopen(path.c_str(), "wb");  // an older save, to be kept
        ASSERT_NE(old, nullptr);
        std::fputs("old", old);
        std::fclose(old);
    }
    form_->Assets = TAssetSource::Folder(folder.string() + "/");
    camera_->Parameters.Items(4).SetKeyValue(1, 42.0f);
    // S belongs to edit mode (tests/shell/EditMode_test.cpp): in play mode the key writes nothing.
    form_->FormKeyPress('s');
    EXPECT_EQ(std::filesystem::file_size(path), 3u);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 1);
    std::filesystem::remove_all(folder);
}
