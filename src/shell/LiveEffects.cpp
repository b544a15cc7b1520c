/*
 * Builds effects from production rows and owns them in one of two places: aside_ while they are
 * out of the show, EffectList while they are in it. Make leaves a new effect aside, Arrange
 * refills the list from what is aside, and Drop destroys only what it finds aside, so a listed
 * effect must first be left out by an Arrange. Pointers handed out survive these moves, since only
 * the owning unique_ptr changes place.
 */
#include "shell/LiveEffects.h"

#include <algorithm>

#include "effects/EffectKinds.h"
#include "effects/EffectTracks.h"
#include "effects/FireEffect.h"
#include "effects/SceneryEffect.h"

TEffectListEffects::~TEffectListEffects() = default;

TTrackSet* TEffectListEffects::Make(const TProductionEffect& row) {
    std::unique_ptr<TEffect> effect = MakeEffect(row, nullptr);
    const std::span<const TTrackLayout> layout = TrackLayoutOf(row.Kind);
    for (int t = 0; t < effect->Parameters.Count() && size_t(t) < layout.size(); ++t) {
        TEffectParameter& track = effect->Parameters.Items(t);
        // A range may run downwards (MinValue above MaxValue), and std::clamp needs its bounds in
        // order.
        const float low = std::min(track.MinValue, track.MaxValue), high = std::max(track.MinValue, track.MaxValue);
        track.KeyCount = 1;
        // The one key is slot 1; the slots on either side get the same value.
        track.Keys[0] = track.Keys[1] = track.Keys[2] = {0, track.PercentOf(std::clamp(layout[size_t(t)].Rest, low, high))};
    }
    // As a load does once every parameter file is in: not in the frame where the fire appears.
    if (auto* fire = dynamic_cast<TFireEffect*>(effect.get())) fire->PrepareWarmUp();
    aside_.push_back(std::move(effect));
    return aside_.back().get();
}

void TEffectListEffects::Place(TTrackSet& set, const TProductionEffect& row) {
    auto& effect = static_cast<TEffect&>(set);
    effect.Position = row.Placement.Position;
    effect.Rotation = row.Placement.Rotation;
    effect.Scale = row.Placement.Scale;
    if (auto* scenery = dynamic_cast<TSceneryEffect*>(&effect)) scenery->FogDensity = row.FogDensity;
}

void TEffectListEffects::Drop(TTrackSet* set) {
    const auto found = std::find_if(aside_.begin(), aside_.end(), [&](const auto& effect) { return effect.get() == set; });
    if (found == aside_.end()) return;
    // What it set in the GL state when it started is undone as when it ends in play.
    if ((*found)->Active) {
        (*found)->Stop();
        (*found)->Active = false;
    }
    aside_.erase(found);
}

void TEffectListEffects::Arrange(const std::vector<TTrackSet*>& order, const std::vector<TProductionEffect>& rows) {
    if (!EffectList) EffectList = std::make_unique<TEffectList>();
    for (std::unique_ptr<TEffect>& effect : EffectList->TakeAll()) aside_.push_back(std::move(effect));
    TEffect* scene = nullptr;
    for (size_t e = 0; e < order.size(); ++e) {
        const auto found =
            std::find_if(aside_.begin(), aside_.end(), [&](const auto& effect) { return effect.get() == order[e]; });
        if (found == aside_.end()) continue;
        TEffect* effect = found->get();
        // Read before `scene` is updated below, so a scenery effect in a scene hangs on the
        // scenery before it, never on itself.
        effect->Parent = rows[e].InScene ? scene : nullptr;
        if (rows[e].Kind == TEffectKind::Scenery) scene = effect;
        EffectList->Add(std::move(*found));
        // Erased once moved, so a pointer repeated in `order` is not found again and is skipped.
        aside_.erase(found);
    }
}
