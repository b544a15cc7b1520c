#pragma once
// The production's effects as the program meets them: what each is, which files it shows, where it
// stands, whether it sits in a scene. They are stated once, in content/production.txt, which the
// build compiles in (production/Production.h reads it): the scene script builds the timeline from
// it, the choreography and the content generators read it, and the tests check against it.
// No SDL, no GL, no console.
#include <string>
#include <vector>

#include "common/Float3.h"
#include "production/EffectKind.h"

// The walking loop model spreads its "Frame" track over this many passes of its frames, so a
// steadily climbing value walks it round and round.
inline constexpr const char* kLoopModelFileName = "skool-loop.md3";
inline constexpr int kLoopModelPassCount = 50;

// Where an effect stands before its tracks move it: the fixed placement of the effect base.
struct TPlacement {
    TFloat3 Position{0, 0, 0};
    TFloat3 Rotation{0, 0, 0};  // degrees about X, then Y, then Z
    TFloat3 Scale{1, 1, 1};
};

// One effect of the production. Which file fields a kind reads:
//   scenery, water, shot: Mesh; motion blur: Mesh and, if given, Texture in place of the mesh's
//   own; jet: none (its hull and propeller are fixed); character: Model and Texture; picture:
//   Picture and Mask (no mask: empty); flip-book: Picture and Mask as name prefixes and
//   FlipBookFrameCount; camera, fire: none.
struct TProductionEffect {
    std::string Name{};       // also the stem of its parameter file, Name + ".dat"
    TEffectKind Kind = TEffectKind::Picture;
    // Drawn in the scene: its parent is the scenery effect listed last before it.
    bool InScene = false;
    std::string Mesh{};       // a compiled-in mesh, by name
    std::string Model{};      // an MD3 model file
    std::string Texture{};    // a picture file laid over a model or a mesh
    std::string Picture{};    // a picture file, or a flip-book's picture name prefix
    std::string Mask{};       // its alpha mask file, or a flip-book's mask name prefix
    int FlipBookFrameCount = 0;  // pictures numbered 1..count
    TPlacement Placement{};
    float FogDensity = 0;     // scenery: exponential fog density, 0 for none
    // The load gauge steps after this effect. The greetings load as one step.
    bool EndsLoadStep = true;
};

