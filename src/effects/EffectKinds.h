#pragma once
// The effect kinds' registry: one row per kind with the function that makes an effect of that
// kind from a row of the production (production/ProductionTable.h). Adding an effect class is one
// row here, its tracks in effects/EffectTracks.h and its kind in production/EffectKind.h.
//
// Main thread only, with the GL context current: effects load their pictures and compile their
// display lists as they are made.
#include <memory>
#include <span>

#include "effects/Effect.h"
#include "production/ProductionTable.h"

using TEffectFactory = std::unique_ptr<TEffect> (*)(const TProductionEffect& row);

struct TEffectKindEntry {
    TEffectKind Kind;
    TEffectFactory Make;  // the effect with the row's files and fields; not yet placed or named
};

// Every kind once, in the order of TEffectKind.
std::span<const TEffectKindEntry> EffectKinds();

// The effect a production row describes, with the settings every effect gets: the row's name and
// placement, parent, and active for the first ten seconds until its parameter file says
// otherwise; a mesh effect has uploaded its textures and compiled its list.
std::unique_ptr<TEffect> MakeEffect(const TProductionEffect& row, TEffect* parent);
