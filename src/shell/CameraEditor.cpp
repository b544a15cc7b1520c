#include "shell/CameraEditor.h"

#include "common/OutputFile.h"
#include "effects/CameraEffect.h"
#include "effects/Effect.h"
#include "timeline/ParameterFile.h"
#include "engine/Console.h"
#include "shell/EditMode.h"

void TCameraEditor::Press(int x, int y) {
    mouseDown_ = true;
    lastMouseX_ = x;
    lastMouseY_ = y;
    dragEffect_ = -1;
    if (!Session) return;
    if (TEffect* camera = ActiveCamera()) {
        dragEffect_ = Session->Edits().IndexOf(camera);
        if (dragEffect_ >= 0) dragBefore_ = Session->Edits().Snapshot(dragEffect_);
    }
}

void TCameraEditor::Release() {
    mouseDown_ = false;
    if (Session && dragEffect_ >= 0) Session->Apply(edit::TTracksChanged{dragEffect_, std::move(dragBefore_)});
    dragEffect_ = -1;
}

TEffect* TCameraEditor::ActiveCamera() {
    if (!EffectList) return nullptr;
    for (int i = 0; i < EffectList->Count(); ++i) {
        TEffect& effect = EffectList->Items(i);
        if (!dynamic_cast<TCameraEffect*>(&effect)) continue;
        effect.UpdateActive(demoTime_);
        if (effect.Active) return &effect;
    }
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

std::string TCameraEditor::SaveActiveCamera(const std::string& folder) {
    TEffect* camera = ActiveCamera();
    if (!camera) {
        saveMessage_ = "No active camera to save.";
        Log(saveMessage_);
        return {};
    }
    const std::string path = folder + camera->Name + ".dat";
    // A failed save (a full disk) leaves the camera file that was there before.
    std::string error;
    if (!WriteFileSafely(path, WriteParameterFile(*camera), error)) {
        // The error names the path and the system's reason (a read-only folder, a full disk).
        saveMessage_ = "Could not save camera " + camera->Name + ": " + error;
        Log(saveMessage_);
        return {};
    }
    saveMessage_ = "Saved camera " + camera->Name + " to " + path;
    Log(saveMessage_);
    return path;
}
