/*
 * Turns the gestures of the effect list into edit commands on the picked effect. The pick is held
 * as an id, and Picked turns it into the index that commands take. Begin has to hand over the
 * commands first: without them, or without a production to edit, nothing can be picked or changed.
 * Pick also fills Edited, from which the Apply methods build their commands.
 */
#include "shell/EffectListActions.h"

#include <algorithm>
#include <cmath>

#include "shell/EditCommands.h"

void TEffectListActions::Begin(TEditCommands* edits) {
    edits_ = edits;
    if (Picked() >= 0 && edited_ != picked_) TakeFields();
}

bool TEffectListActions::CanEdit() const { return edits_ && edits_->Model().EditsProduction(); }

// The id is looked up afresh on each call, so the index holds only until the next change of the
// list.
int TEffectListActions::Picked() const {
    if (!edits_ || !hasPick_ || !edits_->Model().EditsProduction()) return -1;
    return edits_->Model().FindId(picked_);
}

void TEffectListActions::Pick(int effect) {
    // An index out of range drops the pick; Delete relies on this when it passes -1 for an emptied
    // list.
    if (!CanEdit() || effect < 0 || effect >= edits_->Model().EffectCount()) {
        hasPick_ = false;
        return;
    }
    picked_ = edits_->Model().Id(effect);
    hasPick_ = true;
    TakeFields();
}

void TEffectListActions::PickNext(int direction) {
    if (!CanEdit() || edits_->Model().EffectCount() == 0) return;
    const int count = edits_->Model().EffectCount();
    const int now = Picked();
    // The pick stops at either end and does not wrap round: with 5 effects and index 4 picked, 4 +
    // 1 is held to 4.
    Pick(now < 0 ? (direction > 0 ? 0 : count - 1) : std::clamp(now + direction, 0, count - 1));
}

void TEffectListActions::TakeFields() {
    const int effect = Picked();
    if (effect < 0) return;
    const TProductionEffect& row = edits_->Model().Row(effect);
    Edited = {FilesOf(row), row.Placement, row.FogDensity};
    edited_ = picked_;
}

void TEffectListActions::Move(int direction) {
    const int effect = Picked();
    if (effect >= 0) edits_->Apply(edit::TMoveEffect{effect, direction});
}

void TEffectListActions::Duplicate() {
    const int effect = Picked();
    if (effect < 0) return;
    const TTimelineEdit& model = edits_->Model();
    const std::string base = model.Effect(effect).Name;
    std::string name;
    for (int number = 2; number < 10000; ++number) {
        name = base + " " + std::to_string(number);
        if (model.FindEffect(name) < 0) break;
    }
    const TEditResult result = edits_->Apply(edit::TDuplicateEffect{effect, name});
    if (result.Ok) Pick(result.Effect);
}

void TEffectListActions::Delete() {
    const int effect = Picked();
    if (effect < 0) return;
    if (!edits_->Apply(edit::TDeleteEffect{effect}).Ok) return;
    const int count = edits_->Model().EffectCount();
    // What was drawn after it has moved into the freed index: of five effects, deleting 2 picks
    // the new 2, deleting 4 picks 3.
    Pick(effect < count ? effect : count - 1);
}

bool TEffectListActions::Add(double seconds, double endSeconds) {
    if (!CanEdit()) return false;
    edit::TAddEffect add;
    add.At = Picked() < 0 ? -1 : Picked() + 1;
    add.Row.Name = New.Name;
    add.Row.Kind = New.Kind;
    add.Row.InScene = New.InScene;
    add.Row.Mesh = New.Files.Mesh;
    add.Row.Model = New.Files.Model;
    add.Row.Texture = New.Files.Texture;
    add.Row.Picture = New.Files.Picture;
    add.Row.Mask = New.Files.Mask;
    add.Row.FlipBookFrameCount = New.Files.FlipBookFrameCount;
    // The span in whole tenths, as the parameter file keeps it; at the end, it ends there.
    const int32_t end = int32_t(std::floor(endSeconds * 10 + 1e-6));
    // For seconds 95.27 and endSeconds 100, End is the lesser of 1052 and 1000, and Start is 952.
    // With seconds at 100, Start is held to 999, so one tenth is left. The 1e-6 keeps a product
    // just under a whole tenth from being floored to the one before.
    add.End = std::min(int32_t(std::floor((seconds + kNewEffectSeconds) * 10 + 1e-6)), end);
    add.Start = std::clamp(int32_t(std::floor(seconds * 10 + 1e-6)), 0, std::max(add.End - 1, 0));
    const TEditResult result = edits_->Apply(add);
    if (!result.Ok) return false;
    Pick(result.Effect);
    return true;
}

// A refused change keeps what was typed, to be put right; a taken one shows what the effect has now.
void TEffectListActions::ApplyFiles() {
    if (const int effect = Picked(); effect >= 0 && edits_->Apply(edit::TSetEffectFiles{effect, Edited.Files}).Ok)
        TakeFields();
}

void TEffectListActions::ApplyPlacement() {
    if (const int effect = Picked(); effect >= 0 && edits_->Apply(edit::TSetPlacement{effect, Edited.Placement}).Ok)
        TakeFields();
}

void TEffectListActions::ApplyFog() {
    if (const int effect = Picked(); effect >= 0 && edits_->Apply(edit::TSetFog{effect, Edited.Fog}).Ok) TakeFields();
}
