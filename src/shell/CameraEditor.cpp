#include "shell/CameraEditor.h"

#include "common/OutputFile.h"
#include "effects/CameraEffect.h"
#include "effects/Effect.h"
#include "timeline/ParameterFile.h"
#include "engine/Console.h"

void TCameraEditor::Press(int x, int y) {
    mouseDown_ = true;
    lastMouseX_ = x;
    lastMouseY_ = y;
    dragStarted_ = false;
    if (!Session) return;
    if (TEffect* camera = ActiveCamera()) {
        Session->CameraDragStarted(*camera);
        dragStarted_ = true;
    }
}

void TCameraEditor::Release() {
    mouseDown_ = false;
    if (Session && dragStarted_) Session->CameraDragEnded();
    dragStarted_ = false;
}

TEffect* TCameraEditor::ActiveCamera() const {
    if (!EffectList) return nullptr;
    for (TEffect& effect : *EffectList)
        if (effect.IsActiveAt(demoTime_) && dynamic_cast<TCameraEffect*>(&effect)) return &effect;
    return nullptr;
}

void TCameraEditor::Drag(platform::TShiftState shift, int x, int y) {
    if (!mouseDown_) return;
    if (!shift.Left && !shift.Right) return;
    const int32_t dx = x - lastMouseX_;
    const int32_t dy = y - lastMouseY_;
    lastMouseX_ = x;
    lastMouseY_ = y;

    // Indices of the camera's parameters: positions 0..2, rotations 3..5 (degrees).
    float change[6] = {0, 0, 0, 0, 0, 0};
    if (!MoveMode) {
        if (shift.Left) {
            change[3] = float(dy);
            change[4] = float(dx);
        } else {
            change[5] = float(dx);
        }
    } else {
        if (shift.Left) {
            change[0] = float(dx);
            change[2] = float(dy);
        } else {
            change[1] = float(dy);
        }
    }

    TEffect* camera = ActiveCamera();
    if (!camera || camera->Parameters.Count() < 6) return;
    const float T = demoTime_ * 10.0f;
    for (const int index : {3, 4, 5, 0, 1, 2}) {
        TEffectParameter& parameter = camera->Parameters.Items(index);
        const int K = parameter.NearestKey(T);
        float V;
        if (index >= 3) {
            V = parameter.KeyValue(K) + change[index] * kDragDegreesPerPixel;
            if (V > 360.0f) V -= 360.0f;
            if (V < -360.0f) V += 360.0f;
        } else {
            V = parameter.KeyValue(K) + change[index] * kDragUnitsPerPixel;
        }
        parameter.SetKeyValue(K, V);
    }
}
