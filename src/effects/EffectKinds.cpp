/*
 * Turns a production row into a finished effect by using the row's kind as an index into a table
 * of factory functions. A factory creates its class and takes from the row only the fields that
 * class needs. MakeEffect then adds the settings common to all kinds and builds mesh effects last,
 * when their meshes are in place. Because the lookup goes by position, the table's order is
 * checked at compile time.
 */
#include "effects/EffectKinds.h"

#include "effects/CameraEffect.h"
#include "effects/CharacterEffect.h"
#include "effects/FireEffect.h"
#include "effects/FlipBookEffect.h"
#include "effects/JetEffect.h"
#include "effects/MotionBlurEffect.h"
#include "effects/PictureEffect.h"
#include "effects/SceneryEffect.h"
#include "effects/ShotEffect.h"
#include "effects/WaterEffect.h"
#include "effects/meshes/MeshData.h"
#include "engine/Console.h"

namespace {

// A compiled-in mesh by name; a missing one draws nothing rather than stopping the show.
TMeshData MeshNamed(const std::string& name) {
    if (const TMeshData* mesh = FindMesh(name)) return *mesh;
    Log("Mesh " + name + " is not compiled in");
    return TMeshData{};
}

std::unique_ptr<TEffect> MakeCamera(const TProductionEffect&) { return std::make_unique<TCameraEffect>(); }

std::unique_ptr<TEffect> MakeScenery(const TProductionEffect& row) {
    auto effect = std::make_unique<TSceneryEffect>();
    effect->FogDensity = row.FogDensity;
    effect->Mesh = MeshNamed(row.Mesh);
    return effect;
}

std::unique_ptr<TEffect> MakeWater(const TProductionEffect& row) {
    auto effect = std::make_unique<TWaterEffect>();
    effect->Mesh = MeshNamed(row.Mesh);
    return effect;
}

std::unique_ptr<TEffect> MakeMotionBlur(const TProductionEffect& row) {
    auto effect = std::make_unique<TMotionBlurEffect>();
    // Both fields are set here because MakeEffect runs Build right after the factory returns.
    effect->Additive = false;
    effect->TextureOverride = row.Texture;
    effect->Mesh = MeshNamed(row.Mesh);
    return effect;
}

// The row's Mesh is ignored: hull and propeller come from two fixed names. The hull goes into
// Mesh, whose textures Build loads, while PropMesh is drawn with the propeller image.
std::unique_ptr<TEffect> MakeJet(const TProductionEffect&) {
    auto effect = std::make_unique<TJetEffect>();
    effect->Mesh = MeshNamed(kJetHullMeshName);
    effect->PropMesh = MeshNamed(kJetPropellerMeshName);
    return effect;
}

std::unique_ptr<TEffect> MakeShot(const TProductionEffect& row) {
    auto effect = std::make_unique<TShotEffect>();
    effect->Mesh = MeshNamed(row.Mesh);
    return effect;
}

std::unique_ptr<TEffect> MakeCharacter(const TProductionEffect& row) {
    return std::make_unique<TCharacterEffect>(row.Model, row.Texture);
}

std::unique_ptr<TEffect> MakePicture(const TProductionEffect& row) {
    return std::make_unique<TPictureEffect>(row.Picture, row.Mask);
}

std::unique_ptr<TEffect> MakeFlipBook(const TProductionEffect& row) {
    // Picture numbers start at 1, so a count of 12 loads 01 to 12 into slots 0 to 11.
    return std::make_unique<TFlipBookEffect>(row.Picture, row.Mask, 1, row.FlipBookFrameCount);
}

std::unique_ptr<TEffect> MakeFire(const TProductionEffect&) { return std::make_unique<TFireEffect>(); }

constexpr TEffectKindEntry kKinds[] = {
    {TEffectKind::Camera, MakeCamera},         {TEffectKind::Scenery, MakeScenery},
    {TEffectKind::Water, MakeWater},           {TEffectKind::MotionBlur, MakeMotionBlur},
    {TEffectKind::Jet, MakeJet},               {TEffectKind::Shot, MakeShot},
    {TEffectKind::Character, MakeCharacter},   {TEffectKind::Picture, MakePicture},
    {TEffectKind::FlipBook, MakeFlipBook},     {TEffectKind::Fire, MakeFire},
};

// Equal size plus kind i in row i rules out gaps and duplicates together. The size is tested first
// so the loop cannot read past the table.
constexpr bool EveryKindOnceInOrder() {
    if (int(std::size(kKinds)) != kEffectKindCount) return false;
    for (int i = 0; i < kEffectKindCount; ++i)
        if (int(kKinds[i].Kind) != i) return false;
    return true;
}
static_assert(EveryKindOnceInOrder(), "one registry row per effect kind, in the kinds' order");

}  // namespace

std::span<const TEffectKindEntry> EffectKinds() { return kKinds; }

std::unique_ptr<TEffect> MakeEffect(const TProductionEffect& row, TEffect* parent) {
    std::unique_ptr<TEffect> effect = kKinds[int(row.Kind)].Make(row);
    // Effect times are in tenths of a second, so 100 is ten seconds.
    effect->StartTime = 0;
    effect->EndTime = 100;
    effect->Parent = parent;
    effect->Name = row.Name;
    effect->Position = row.Placement.Position;
    effect->Rotation = row.Placement.Rotation;
    effect->Scale = row.Placement.Scale;
    // The cast gives null for effects without a mesh, which skip this step. Build must follow the
    // factory, since it reads the Mesh set there.
    if (auto* mesh = dynamic_cast<TMeshEffect*>(effect.get())) mesh->Build();
    return effect;
}
