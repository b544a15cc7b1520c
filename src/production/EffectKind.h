#pragma once
// The kinds of effect a production is made of, one per effect class. The effects library makes an
// effect of each kind (effects/EffectKinds) and states each kind's tracks (effects/EffectTracks);
// the production's table, its tools and its tests name kinds by this one list.
#include <iterator>
#include <optional>
#include <string_view>

enum class TEffectKind { Camera, Scenery, Water, MotionBlur, Jet, Shot, Character, Picture, FlipBook, Fire };

struct TEffectKindName {
    TEffectKind Kind;
    const char* Name;  // as a production or a tool spells the kind
};

// Every kind once, in the enum's order.
inline constexpr TEffectKindName kEffectKindNames[] = {
    {TEffectKind::Camera, "camera"},   {TEffectKind::Scenery, "scenery"},     {TEffectKind::Water, "water"},
    {TEffectKind::MotionBlur, "motion-blur"}, {TEffectKind::Jet, "jet"},      {TEffectKind::Shot, "shot"},
    {TEffectKind::Character, "character"},    {TEffectKind::Picture, "picture"}, {TEffectKind::FlipBook, "flip-book"},
    {TEffectKind::Fire, "fire"},
};
inline constexpr int kEffectKindCount = int(std::size(kEffectKindNames));

constexpr bool KindNamesInEnumOrder() {
    for (int i = 0; i < kEffectKindCount; ++i)
        if (int(kEffectKindNames[i].Kind) != i) return false;
    return true;
}
static_assert(KindNamesInEnumOrder(), "kEffectKindNames is indexed by the kind");

constexpr const char* EffectKindName(TEffectKind kind) { return kEffectKindNames[int(kind)].Name; }

constexpr std::optional<TEffectKind> FindEffectKind(std::string_view name) {
    for (const TEffectKindName& entry : kEffectKindNames)
        if (name == entry.Name) return entry.Kind;
    return std::nullopt;
}
