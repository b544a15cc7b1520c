#include "production/ProductionTable.h"

#include <iterator>

namespace {

// Every character stands on its own spot of its scene, turned upright (the models are modelled
// with Z up).
constexpr TFloat3 kUpright{-90, 0, 0};
constexpr TFloat3 kUnit{1, 1, 1};
constexpr TFloat3 kNewspaperTilt{0, 0, -10};

std::vector<TProductionEffect> MakeProduction() {
    std::vector<TProductionEffect> effects = {
        {.Name = "pklogo", .Kind = TEffectKind::MotionBlur, .Mesh = "pklogo"},
        {.Name = "Camera 1 Szene 1", .Kind = TEffectKind::Camera},
        {.Name = "Camera 2 Szene 1", .Kind = TEffectKind::Camera},
        {.Name = "Camera 3 Szene 1", .Kind = TEffectKind::Camera},
        {.Name = "strand", .Kind = TEffectKind::Scenery, .Mesh = "strand", .FogDensity = 0.3f},
        {.Name = "sc1_wasser", .Kind = TEffectKind::Water, .InScene = true, .Mesh = "sc1_wasser"},
        {.Name = "sc1_wasser2", .Kind = TEffectKind::Water, .InScene = true, .Mesh = "sc1_wasser2"},
        {.Name = "Skool_szene1", .Kind = TEffectKind::Character, .InScene = true, .Model = "sc1-skool.md3", .Texture = "skooltextur.jpg", .Placement = {{-1.787531f, -0.784823f, 0.705995f}, kUpright, kUnit}},
        {.Name = "VY_szene1", .Kind = TEffectKind::Character, .InScene = true, .Model = "sc1-vy.md3", .Texture = "vytextur.jpg", .Placement = {{-1.838387f, -0.797436f, 0.740845f}, kUpright, kUnit}},
        {.Name = "Dicker_szene1", .Kind = TEffectKind::Character, .InScene = true, .Model = "sc1-dicker.md3", .Texture = "dicker.jpg", .Placement = {{-1.817231f, -0.788253f, 0.707996f}, kUpright, kUnit}},
        {.Name = "Explosion", .Kind = TEffectKind::FlipBook, .InScene = true, .Picture = "kaputt00", .Mask = "kaputt00", .FlipBookFrameCount = kExplosionFrameCount},
        {.Name = "Fire1", .Kind = TEffectKind::Fire, .InScene = true},
        {.Name = "Text July 2002", .Kind = TEffectKind::Picture, .Picture = "july.jpg", .Mask = "july_m.jpg"},
        {.Name = "Filter sc1", .Kind = TEffectKind::Picture, .Picture = "matsch_schwarz.jpg", .Mask = "filter1a.jpg"},
        {.Name = "Fader sc1", .Kind = TEffectKind::Picture, .Picture = "black64.jpg", .Mask = "radialfade.jpg"},
        {.Name = "zeitung1", .Kind = TEffectKind::MotionBlur, .InScene = true, .Mesh = "zeitung1", .Texture = "tex_zeitung_1_klein.jpg", .Placement = {{0, 0, 0}, kNewspaperTilt, kUnit}},
        {.Name = "Text 1999", .Kind = TEffectKind::Picture, .Picture = "1999.jpg", .Mask = "1999_m.jpg"},
        {.Name = "Camera 1 Szene 2", .Kind = TEffectKind::Camera},
        {.Name = "Camera 2 Szene 2", .Kind = TEffectKind::Camera},
        {.Name = "Camera 3 Szene 2", .Kind = TEffectKind::Camera},
        {.Name = "sc2", .Kind = TEffectKind::Scenery, .Mesh = "sc2", .FogDensity = 0.2f},
        {.Name = "VY_szene2", .Kind = TEffectKind::Character, .InScene = true, .Model = "sc2-vy.md3", .Texture = "vytextur.jpg", .Placement = {{0, -0.496f, 0}, kUpright, {2.5f, 2.5f, 2.5f}}},
        {.Name = "skool_szene2", .Kind = TEffectKind::Character, .InScene = true, .Model = "skool-loop.md3", .Texture = "skooltextur.jpg", .Placement = {{0, -0.41775f, 0}, kUpright, {2.5f, 2.5f, 2.5f}}},
        {.Name = "Schuss Bunker 1", .Kind = TEffectKind::Shot, .InScene = true, .Mesh = "Schuss Bunker 1"},
        {.Name = "Schuss Bunker 2", .Kind = TEffectKind::Shot, .InScene = true, .Mesh = "Schuss Bunker 2"},
        {.Name = "Schuss mg", .Kind = TEffectKind::Shot, .InScene = true, .Mesh = "Schuss mg"},
        {.Name = "Filter sc2", .Kind = TEffectKind::Picture, .Picture = "matsch_schwarz.jpg", .Mask = "filter1a.jpg"},
        {.Name = "Fader sc2", .Kind = TEffectKind::Picture, .Picture = "black64.jpg", .Mask = "radialfade.jpg"},
        {.Name = "zeitung2", .Kind = TEffectKind::MotionBlur, .InScene = true, .Mesh = "zeitung2", .Texture = "tex_zeitung_2_klein.jpg", .Placement = {{0, 0, 0}, kNewspaperTilt, kUnit}},
        {.Name = "Text 2000", .Kind = TEffectKind::Picture, .Picture = "2000.jpg", .Mask = "2000_m.jpg"},
        {.Name = "Camera 1 Szene 3", .Kind = TEffectKind::Camera},
        {.Name = "Camera 2 Szene 3", .Kind = TEffectKind::Camera},
        {.Name = "sc3", .Kind = TEffectKind::Scenery, .Mesh = "sc3", .FogDensity = 0.0f},
        {.Name = "skool szene3", .Kind = TEffectKind::Character, .InScene = true, .Model = "skool-loop.md3", .Texture = "skooltextur.jpg", .Placement = {{1.681f, 0.3977f, -0.0555f}, kUpright, {2, 2, 2}}},
        {.Name = "Jet", .Kind = TEffectKind::Jet, .InScene = true},
        {.Name = "Filter scc", .Kind = TEffectKind::Picture, .Picture = "matsch_schwarz.jpg", .Mask = "filter1a.jpg"},
        {.Name = "Fader sc3", .Kind = TEffectKind::Picture, .Picture = "black64.jpg", .Mask = "radialfade.jpg"},
        {.Name = "zeitung3", .Kind = TEffectKind::MotionBlur, .InScene = true, .Mesh = "zeitung3", .Texture = "tex_zeitung_3_klein.jpg", .Placement = {{0, 0, 0}, kNewspaperTilt, kUnit}},
        {.Name = "Text 2002", .Kind = TEffectKind::Picture, .Picture = "2002.jpg", .Mask = "2002_m.jpg"},
        {.Name = "Text theycomplain", .Kind = TEffectKind::Picture, .Picture = "theycomplain.jpg", .Mask = "theycomplain_m.jpg"},
        {.Name = "Text thatwedonot", .Kind = TEffectKind::Picture, .Picture = "thatwedonot.jpg", .Mask = "thatwedonot_m.jpg"},
        {.Name = "Text conform", .Kind = TEffectKind::Picture, .Picture = "conform.jpg", .Mask = "conform_m.jpg"},
        {.Name = "Text but", .Kind = TEffectKind::Picture, .Picture = "but.jpg", .Mask = "but_m.jpg"},
        {.Name = "Text thats", .Kind = TEffectKind::Picture, .Picture = "thats.jpg", .Mask = "thats_m.jpg"},
        {.Name = "Text dominate", .Kind = TEffectKind::Picture, .Picture = "dominate.jpg", .Mask = "dominate_m.jpg"},
        {.Name = "Greetingpart Matsch1a", .Kind = TEffectKind::Picture, .Picture = "matsch1a.jpg"},
        {.Name = "Greetingpart Matsch1b", .Kind = TEffectKind::Picture, .Picture = "matsch_schwarz.jpg", .Mask = "matsch1b.jpg"},
        {.Name = "Greetingpart Matsch1c", .Kind = TEffectKind::Picture, .Picture = "matsch_schwarz.jpg", .Mask = "matsch1c.jpg"},
        {.Name = "Greetingpart Matsch1d", .Kind = TEffectKind::Picture, .Picture = "matsch_schwarz.jpg", .Mask = "matsch1d.jpg"},
    };
    // The greetings part: the muddy backdrop and its smears above, then one picture per greeting,
    // loaded as one step, then the five words below.
    for (const char* greeting : kGreetings) {
        effects.push_back({.Name = greeting, .Kind = TEffectKind::Picture, .Picture = std::string(greeting) + "_s.jpg",
                           .Mask = std::string(greeting) + "_m.jpg", .EndsLoadStep = false});
    }
    effects.back().EndsLoadStep = true;
    const std::vector<TProductionEffect> rest = {
        {.Name = "Text Respect", .Kind = TEffectKind::Picture, .Picture = "respekt.jpg", .Mask = "respekt_m.jpg"},
        {.Name = "Text Fight", .Kind = TEffectKind::Picture, .Picture = "fight.jpg", .Mask = "fight_m.jpg"},
        {.Name = "Text Keep alive", .Kind = TEffectKind::Picture, .Picture = "keepalive.jpg", .Mask = "keepalive_m.jpg"},
        {.Name = "Text Youth", .Kind = TEffectKind::Picture, .Picture = "youth.jpg", .Mask = "youth_m.jpg"},
        {.Name = "Text Times", .Kind = TEffectKind::Picture, .Picture = "times.jpg", .Mask = "times_m.jpg"},
        {.Name = "Camera 1 Szene 4", .Kind = TEffectKind::Camera},
        {.Name = "Camera 2 Szene 4", .Kind = TEffectKind::Camera},
        {.Name = "sc4", .Kind = TEffectKind::Scenery, .Mesh = "sc4", .FogDensity = 0.0f},
        {.Name = "skool loop szene4", .Kind = TEffectKind::Character, .InScene = true, .Model = "skool-loop.md3", .Texture = "skooltextur.jpg", .Placement = {{1.687f, 0.4f, 1.5f}, kUpright, {2, 2, 2}}},
        {.Name = "Skool szene4", .Kind = TEffectKind::Character, .InScene = true, .Model = "sc4-skool.md3", .Texture = "skooltextur.jpg", .Placement = {{2.003047f, 0.841791f, 5.127f}, kUpright, kUnit}},
        {.Name = "Fahne dranhaengen", .Kind = TEffectKind::Character, .InScene = true, .Model = "sc4-fahnedranhaengen.md3", .Texture = "fahne.jpg", .Placement = {{2.313366f, 0.859996f, 5.147136f}, kUpright, kUnit}},
        {.Name = "Fahnenloop", .Kind = TEffectKind::Character, .InScene = true, .Model = "sc4-fahnenloop.md3", .Texture = "fahne.jpg", .Placement = {{2.296235f, 0.856774f, 5.154542f}, kUpright, kUnit}},
        {.Name = "Endscroller", .Kind = TEffectKind::Picture, .Picture = "scroller.jpg", .Mask = "scroller_a.jpg"},
        {.Name = "Filter sc4", .Kind = TEffectKind::Picture, .Picture = "matsch_schwarz.jpg", .Mask = "filter1a.jpg"},
        {.Name = "Fader sc4", .Kind = TEffectKind::Picture, .Picture = "black64.jpg", .Mask = "radialfade.jpg"},
    };
    effects.insert(effects.end(), rest.begin(), rest.end());
    return effects;
}

}  // namespace

const std::vector<TProductionEffect>& ProductionEffects() {
    static const std::vector<TProductionEffect> effects = MakeProduction();
    return effects;
}

int ProductionLoadStepCount() {
    int steps = 2;  // the music module, the sound output
    for (const TProductionEffect& effect : ProductionEffects()) steps += effect.EndsLoadStep ? 1 : 0;
    return steps + 1;  // the parameter files
}
