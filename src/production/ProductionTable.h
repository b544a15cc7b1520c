#pragma once
// The production: its effects in drawing order (what each is, which files it shows, where it
// stands, whether it sits in a scene), its greetings, its music module and the frame counts the
// content and the effects agree on. The one statement of it: the scene script builds the timeline
// from it, the choreography and the content generators read it, and the tests check against it.
// No SDL, no GL, no console.
#include <string>
#include <vector>

#include "common/Float3.h"
#include "production/EffectKind.h"

// The music module the timeline plays.
inline constexpr const char* kMusicModuleName = "DO6DAZO.DMF";

// The production's greetings: 19 short group names, shown in table order in the greetings part.
// Each is the stem of two pictures ("<name>_s.jpg", "<name>_m.jpg") and of a parameter file
// ("<name>.dat"). The groups are made up for this production.
inline constexpr const char* kGreetings[19] = {
    "kobaltkeks",  "sinuswald",    "glimmertal", "rasterfux",   "polyglut",    "voxelhain",    "nebelfunk",
    "quarzwerk",   "pixelkompott", "funkelfisch", "bitbrise",   "zinnbart",    "lichtmolch",   "schattenhase",
    "bogenmops",   "kachelkrake",  "wellenwurm", "taktwiesel",  "spektralmaus",
};

// The explosion's flip-book: pictures "kaputt0001.jpg" .. "kaputt0045.jpg" with their masks, as
// the content generator draws them.
inline constexpr int kExplosionFrameCount = 45;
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

// The production's effects in drawing order, greetings included.
const std::vector<TProductionEffect>& ProductionEffects();

// The load steps a full load counts: the music module, the sound output, one per step the effects
// end and the parameter files.
int ProductionLoadStepCount();
