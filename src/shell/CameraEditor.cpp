#include "shell/CameraEditor.h"

#include <algorithm>
#include <array>

#include "effects/CameraEffect.h"
#include "effects/Effect.h"
#include "shell/EditCommands.h"

// Play mode has no edit session: the drag goes through a model over the camera pressed on, with
// the same checks, and nothing else follows from it (the frame reads the tracks afresh).
class TCameraEditor::TDragModel : public TEditCommands {
public:
    explicit TDragModel(TEffect& camera) : model_({&camera}) {}
    const TTimelineEdit& Model() const override { return model_; }
    TEditResult Apply(const TEditCommand& command) override { return model_.Apply(command); }
    void BeginGroup() override { model_.BeginGroup(); }
    void EndGroup() override { model_.EndGroup(); }

private:
    TTimelineEdit model_;
};

TCameraEditor::TCameraEditor(const float& demoTime) : demoTime_(demoTime) {}
TCameraEditor::~TCameraEditor() = default;

TEditCommands* TCameraEditor::Commands() { return Session ? Session : playModel_.get(); }

void TCameraEditor::Press(int x, int y) {
    if (grouping_) Release();  // a press without its release (the window lost the mouse)
    mouseDown_ = true;
    lastMouseX_ = x;
    lastMouseY_ = y;
    playModel_.reset();
    TEffect* camera = EffectList ? ActiveCamera(*EffectList, demoTime_) : nullptr;
    if (!Session && camera) playModel_ = std::make_unique<TDragModel>(*camera);
    if (TEditCommands* commands = Commands()) {
        commands->BeginGroup();
        grouping_ = true;
    }
}

void TCameraEditor::Release() {
    mouseDown_ = false;
    if (grouping_)
        if (TEditCommands* commands = Commands()) commands->EndGroup();
    grouping_ = false;
    playModel_.reset();
}

void TCameraEditor::Drag(platform::TShiftState shift, int x, int y) {
    if (!mouseDown_) return;
    if (!shift.Left && !shift.Right) return;
    const int32_t dx = x - lastMouseX_;
    const int32_t dy = y - lastMouseY_;
    lastMouseX_ = x;
    lastMouseY_ = y;

    std::array<float, kCameraTrackCount> change{};
    if (!MoveMode) {
        if (shift.Left) {
            change[kCameraXRotation] = float(dy) * kDragDegreesPerPixel;
            change[kCameraYRotation] = float(dx) * kDragDegreesPerPixel;
        } else {
            change[kCameraZRotation] = float(dx) * kDragDegreesPerPixel;
        }
    } else {
        if (shift.Left) {
            change[kCameraXPosition] = float(dx) * kDragUnitsPerPixel;
            change[kCameraZPosition] = float(dy) * kDragUnitsPerPixel;
        } else {
            change[kCameraYPosition] = float(dy) * kDragUnitsPerPixel;
        }
    }

    TEditCommands* commands = Commands();
    TEffect* camera = EffectList ? ActiveCamera(*EffectList, demoTime_) : nullptr;
    if (!commands || !camera || camera->Parameters.Count() < kCameraTrackCount) return;
    const int effect = commands->Model().IndexOf(camera);
    if (effect < 0) return;  // another camera than the one pressed on (play mode)
    const float T = demoTime_ * 10.0f;
    for (int track = 0; track < kCameraTrackCount; ++track) {
        if (change[size_t(track)] == 0) continue;
        const TEffectParameter& parameter = camera->Parameters.Items(track);
        if (parameter.KeyCount <= 0) continue;  // nothing to turn
        const int K = parameter.NearestKey(T);
        float V = parameter.KeyValue(K) + change[size_t(track)];
        if (track >= kCameraXRotation) {
            if (V > 360.0f) V -= 360.0f;
            if (V < -360.0f) V += 360.0f;
        }
        const float low = std::min(parameter.MinValue, parameter.MaxValue);
        const float high = std::max(parameter.MinValue, parameter.MaxValue);
        commands->Apply(edit::TSetKeyValue{effect, track, K, std::clamp(V, low, high)});
    }
}
