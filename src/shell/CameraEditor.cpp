/*
 * Turns mouse motion into changes of the active camera's keys. Press picks the camera and opens
 * the session's group, Drag changes the key nearest the demo time on each affected track, and
 * Release closes the group. Without a session the same values go straight into the track.
 */
#include "shell/CameraEditor.h"

#include <algorithm>
#include <array>

#include "effects/CameraEffect.h"
#include "effects/Effect.h"

void TCameraEditor::Press(int x, int y) {
    if (mouseDown_) Release();  // a press without its release (the window lost the mouse)
    mouseDown_ = true;
    lastMouseX_ = x;
    lastMouseY_ = y;
    dragged_ = EffectList ? ActiveCamera(*EffectList, demoTime_) : nullptr;
    if (Session && dragged_) {
        Session->CameraDragStarted(*dragged_);
        dragStarted_ = true;
    }
}

void TCameraEditor::Release() {
    mouseDown_ = false;
    if (Session && dragStarted_) Session->CameraDragEnded();
    dragStarted_ = false;
    dragged_ = nullptr;
}

void TCameraEditor::Drag(platform::TShiftState shift, int x, int y) {
    if (!mouseDown_) return;
    if (!shift.Left && !shift.Right) return;
    const int32_t dx = x - lastMouseX_;
    const int32_t dy = y - lastMouseY_;
    // Moved on before the camera is checked, so motion dropped below is not made up in one jump
    // later.
    lastMouseX_ = x;
    lastMouseY_ = y;

    std::array<float, kCameraTrackCount> change{};
    if (!MoveMode) {
        // With both buttons down the left one decides.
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

    TEffect* camera = EffectList ? ActiveCamera(*EffectList, demoTime_) : nullptr;
    // Another camera than the one pressed on took over during the drag: it is not this drag's.
    if (!camera || camera != dragged_ || camera->Parameters.Count() < kCameraTrackCount) return;
    // NearestKey is asked in tenths: a demoTime_ of 12.5 becomes 125.
    const float T = demoTime_ * 10.0f;
    for (int track = 0; track < kCameraTrackCount; ++track) {
        if (change[size_t(track)] == 0) continue;
        TEffectParameter& parameter = camera->Parameters.Items(track);
        if (parameter.KeyCount <= 0) continue;  // nothing to turn
        const int K = parameter.NearestKey(T);
        float V = parameter.KeyValue(K) + change[size_t(track)];
        // Relies on the rotation tracks being numbered after the position tracks. A key at 359
        // dragged by 3 pixels goes to 362 and wraps to 2.
        if (track >= kCameraXRotation) {
            if (V > 360.0f) V -= 360.0f;
            if (V < -360.0f) V += 360.0f;
        }
        // The two limits are sorted because std::clamp needs the lower one first.
        const float low = std::min(parameter.MinValue, parameter.MaxValue);
        const float high = std::max(parameter.MinValue, parameter.MaxValue);
        V = std::clamp(V, low, high);
        if (Session) {
            // A session attached in the middle of a drag gets no keys until the next press opens a
            // group.
            if (dragStarted_) Session->CameraKeyDragged(track, K, V);
        } else {
            parameter.SetKeyValue(K, V);
        }
    }
}
