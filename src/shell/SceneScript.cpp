// The scene script: the production's timeline, 83 effects in drawing order, built once while the
// setup dialog's gauge counts the load steps.
#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "assets/Loader.h"
#include "shell/Song.h"
#include "assets/TextureBatch.h"
#include "effects/FireEffect.h"
#include "effects/CharacterEffect.h"
#include "effects/FlipBookEffect.h"
#include "effects/PictureEffect.h"
#include "effects/CameraEffect.h"
#include "effects/Effect.h"
#include "effects/JetEffect.h"
#include "effects/meshes/MeshData.h"
#include "effects/MotionBlurEffect.h"
#include "effects/SceneryEffect.h"
#include "effects/WaterEffect.h"
#include "effects/ShotEffect.h"
#include "engine/Console.h"
#include "music/ModulePlayer.h"
#include "shell/Greetings.h"
#include "shell/SceneScript.h"
#include "shell/ProgressThread.h"

namespace {

enum class TEffectKind { MotionBlur, Camera, Scene, Water, Model, Explosion, Fire, Picture, Shot, Jet, Greetings };

struct TPlacement {
    TFloat3 Position{0, 0, 0};
    TFloat3 Rotation{0, 0, 0};
    TFloat3 Scale{1, 1, 1};
};

struct TTimelineRow {
    const char* Name;
    TEffectKind Class;
    bool HasParent;
    const char* File1 = "";  // mesh, model, picture or image prefix
    const char* File2 = "";  // texture, mask or mask prefix
    TPlacement Placement{};
    float FogDensity = 0;         // lit scenes
    const char* TextureOverride = "";  // motion-blur meshes
};

// Every character stands on its own spot of its scene, turned upright (the models are modelled
// with Z up).
constexpr TFloat3 kUpright{-90, 0, 0};
constexpr TFloat3 kUnit{1, 1, 1};
constexpr TFloat3 kNewspaperTilt{0, 0, -10};

const TTimelineRow kTimeline[] = {
    {"pklogo", TEffectKind::MotionBlur, false, "pklogo"},
    {"Camera 1 Szene 1", TEffectKind::Camera, false},
    {"Camera 2 Szene 1", TEffectKind::Camera, false},
    {"Camera 3 Szene 1", TEffectKind::Camera, false},
    {"strand", TEffectKind::Scene, false, "strand", "", {}, 0.3f},
    {"sc1_wasser", TEffectKind::Water, true, "sc1_wasser"},
    {"sc1_wasser2", TEffectKind::Water, true, "sc1_wasser2"},
    {"Skool_szene1", TEffectKind::Model, true, "sc1-skool.md3", "skooltextur.jpg", {{-1.787531f, -0.784823f, 0.705995f}, kUpright, kUnit}},
    {"VY_szene1", TEffectKind::Model, true, "sc1-vy.md3", "vytextur.jpg", {{-1.838387f, -0.797436f, 0.740845f}, kUpright, kUnit}},
    {"Dicker_szene1", TEffectKind::Model, true, "sc1-dicker.md3", "dicker.jpg", {{-1.817231f, -0.788253f, 0.707996f}, kUpright, kUnit}},
    {"Explosion", TEffectKind::Explosion, true, "kaputt00", "kaputt00"},
    {"Fire1", TEffectKind::Fire, true},
    {"Text July 2002", TEffectKind::Picture, false, "july.jpg", "july_m.jpg"},
    {"Filter sc1", TEffectKind::Picture, false, "matsch_schwarz.jpg", "filter1a.jpg"},
    {"Fader sc1", TEffectKind::Picture, false, "black64.jpg", "radialfade.jpg"},
    {"zeitung1", TEffectKind::MotionBlur, true, "zeitung1", "", {{0, 0, 0}, kNewspaperTilt, kUnit}, 0, "tex_zeitung_1_klein.jpg"},
    {"Text 1999", TEffectKind::Picture, false, "1999.jpg", "1999_m.jpg"},
    {"Camera 1 Szene 2", TEffectKind::Camera, false},
    {"Camera 2 Szene 2", TEffectKind::Camera, false},
    {"Camera 3 Szene 2", TEffectKind::Camera, false},
    {"sc2", TEffectKind::Scene, false, "sc2", "", {}, 0.2f},
    {"VY_szene2", TEffectKind::Model, true, "sc2-vy.md3", "vytextur.jpg", {{0, -0.496f, 0}, kUpright, {2.5f, 2.5f, 2.5f}}},
    {"skool_szene2", TEffectKind::Model, true, "skool-loop.md3", "skooltextur.jpg", {{0, -0.41775f, 0}, kUpright, {2.5f, 2.5f, 2.5f}}},
    {"Schuss Bunker 1", TEffectKind::Shot, true, "Schuss Bunker 1"},
    {"Schuss Bunker 2", TEffectKind::Shot, true, "Schuss Bunker 2"},
    {"Schuss mg", TEffectKind::Shot, true, "Schuss mg"},
    {"Filter sc2", TEffectKind::Picture, false, "matsch_schwarz.jpg", "filter1a.jpg"},
    {"Fader sc2", TEffectKind::Picture, false, "black64.jpg", "radialfade.jpg"},
    {"zeitung2", TEffectKind::MotionBlur, true, "zeitung2", "", {{0, 0, 0}, kNewspaperTilt, kUnit}, 0, "tex_zeitung_2_klein.jpg"},
    {"Text 2000", TEffectKind::Picture, false, "2000.jpg", "2000_m.jpg"},
    {"Camera 1 Szene 3", TEffectKind::Camera, false},
    {"Camera 2 Szene 3", TEffectKind::Camera, false},
    {"sc3", TEffectKind::Scene, false, "sc3", "", {}, 0.0f},
    {"skool szene3", TEffectKind::Model, true, "skool-loop.md3", "skooltextur.jpg", {{1.681f, 0.3977f, -0.0555f}, kUpright, {2, 2, 2}}},
    {"Jet", TEffectKind::Jet, true},
    {"Filter scc", TEffectKind::Picture, false, "matsch_schwarz.jpg", "filter1a.jpg"},
    {"Fader sc3", TEffectKind::Picture, false, "black64.jpg", "radialfade.jpg"},
    {"zeitung3", TEffectKind::MotionBlur, true, "zeitung3", "", {{0, 0, 0}, kNewspaperTilt, kUnit}, 0, "tex_zeitung_3_klein.jpg"},
    {"Text 2002", TEffectKind::Picture, false, "2002.jpg", "2002_m.jpg"},
    {"Text theycomplain", TEffectKind::Picture, false, "theycomplain.jpg", "theycomplain_m.jpg"},
    {"Text thatwedonot", TEffectKind::Picture, false, "thatwedonot.jpg", "thatwedonot_m.jpg"},
    {"Text conform", TEffectKind::Picture, false, "conform.jpg", "conform_m.jpg"},
    {"Text but", TEffectKind::Picture, false, "but.jpg", "but_m.jpg"},
    {"Text thats", TEffectKind::Picture, false, "thats.jpg", "thats_m.jpg"},
    {"Text dominate", TEffectKind::Picture, false, "dominate.jpg", "dominate_m.jpg"},
    {"Greetingpart Matsch1a", TEffectKind::Picture, false, "matsch1a.jpg", ""},
    {"Greetingpart Matsch1b", TEffectKind::Picture, false, "matsch_schwarz.jpg", "matsch1b.jpg"},
    {"Greetingpart Matsch1c", TEffectKind::Picture, false, "matsch_schwarz.jpg", "matsch1c.jpg"},
    {"Greetingpart Matsch1d", TEffectKind::Picture, false, "matsch_schwarz.jpg", "matsch1d.jpg"},
    {"", TEffectKind::Greetings, false},
    {"Text Respect", TEffectKind::Picture, false, "respekt.jpg", "respekt_m.jpg"},
    {"Text Fight", TEffectKind::Picture, false, "fight.jpg", "fight_m.jpg"},
    {"Text Keep alive", TEffectKind::Picture, false, "keepalive.jpg", "keepalive_m.jpg"},
    {"Text Youth", TEffectKind::Picture, false, "youth.jpg", "youth_m.jpg"},
    {"Text Times", TEffectKind::Picture, false, "times.jpg", "times_m.jpg"},
    {"Camera 1 Szene 4", TEffectKind::Camera, false},
    {"Camera 2 Szene 4", TEffectKind::Camera, false},
    {"sc4", TEffectKind::Scene, false, "sc4", "", {}, 0.0f},
    {"skool loop szene4", TEffectKind::Model, true, "skool-loop.md3", "skooltextur.jpg", {{1.687f, 0.4f, 1.5f}, kUpright, {2, 2, 2}}},
    {"Skool szene4", TEffectKind::Model, true, "sc4-skool.md3", "skooltextur.jpg", {{2.003047f, 0.841791f, 5.127f}, kUpright, kUnit}},
    {"Fahne dranhaengen", TEffectKind::Model, true, "sc4-fahnedranhaengen.md3", "fahne.jpg", {{2.313366f, 0.859996f, 5.147136f}, kUpright, kUnit}},
    {"Fahnenloop", TEffectKind::Model, true, "sc4-fahnenloop.md3", "fahne.jpg", {{2.296235f, 0.856774f, 5.154542f}, kUpright, kUnit}},
    {"Endscroller", TEffectKind::Picture, false, "scroller.jpg", "scroller_a.jpg"},
    {"Filter sc4", TEffectKind::Picture, false, "matsch_schwarz.jpg", "filter1a.jpg"},
    {"Fader sc4", TEffectKind::Picture, false, "black64.jpg", "radialfade.jpg"},
};

// A compiled-in mesh by name; a missing one draws nothing rather than stopping the show.
TMeshData MeshNamed(const std::string& name) {
    if (const TMeshData* mesh = FindMesh(name)) return *mesh;
    Log("Mesh " + name + " is not compiled in");
    return TMeshData{};
}

std::unique_ptr<TEffect> MakeEffect(const TTimelineRow& row) {
    switch (row.Class) {
        case TEffectKind::MotionBlur: {
            auto effect = std::make_unique<TMotionBlurEffect>();
            effect->Additive = false;
            effect->TextureOverride = row.TextureOverride;
            effect->Mesh = MeshNamed(row.File1);
            return effect;
        }
        case TEffectKind::Camera: return std::make_unique<TCameraEffect>();
        case TEffectKind::Scene: {
            auto effect = std::make_unique<TSceneryEffect>();
            effect->FogDensity = row.FogDensity;
            effect->Mesh = MeshNamed(row.File1);
            return effect;
        }
        case TEffectKind::Water: {
            auto effect = std::make_unique<TWaterEffect>();
            effect->Mesh = MeshNamed(row.File1);
            return effect;
        }
        case TEffectKind::Shot: {
            auto effect = std::make_unique<TShotEffect>();
            effect->Mesh = MeshNamed(row.File1);
            return effect;
        }
        case TEffectKind::Jet: {
            auto effect = std::make_unique<TJetEffect>();
            effect->Mesh = MeshNamed(kJetHullMeshName);
            effect->PropMesh = MeshNamed(kJetPropellerMeshName);
            return effect;
        }
        case TEffectKind::Model: return std::make_unique<TCharacterEffect>(row.File1, row.File2);
        case TEffectKind::Explosion: return std::make_unique<TFlipBookEffect>(row.File1, row.File2, 1, 45);
        case TEffectKind::Fire: return std::make_unique<TFireEffect>();
        case TEffectKind::Picture: return std::make_unique<TPictureEffect>(row.File1, row.File2);
        case TEffectKind::Greetings: break;
    }
    return nullptr;
}

// The settings every effect gets before its own: active for the first ten seconds until its
// parameter file says otherwise. A mesh effect then uploads its textures and compiles its list.
void Append(std::unique_ptr<TEffect> effect, const std::string& name, TEffect* parent, const TPlacement& placement) {
    effect->StartTime = 0;
    effect->EndTime = 100;
    effect->Parent = parent;
    effect->Name = name;
    effect->Position = placement.Position;
    effect->Rotation = placement.Rotation;
    effect->Scale = placement.Scale;
    if (auto* mesh = dynamic_cast<TMeshEffect*>(effect.get())) mesh->Build();
    EffectList->Add(std::move(effect));
}

}  // namespace

int TimelineEffectCount() {
    int count = 0;
    for (const TTimelineRow& row : kTimeline) count += row.Class == TEffectKind::Greetings ? int(std::size(kGreetings)) : 1;
    return count;
}

void LoadSceneScript(const TAssetSource& assets, std::unique_ptr<TModulePlayer>& music,
                     const std::function<void()>& musicLoaded) {
    Loader = std::make_unique<TLoader>(assets);
    LoadCounter = 0;

    music = LoadSong(*Loader);
    ++LoadCounter;
    if (musicLoaded) musicLoaded();
    ++LoadCounter;

    // Pictures are decoded on worker threads while this thread reads the next ones and uploads
    // the finished ones after every step.
    TTextureBatch textures(std::max(std::thread::hardware_concurrency(), 1u));
    struct TOpenBatch {
        explicit TOpenBatch(TTextureBatch& batch) { TextureBatch = &batch; }
        ~TOpenBatch() { TextureBatch = nullptr; }
    } openBatch(textures);

    EffectList = std::make_unique<TEffectList>();
    TEffect* sceneRoot = nullptr;
    for (const TTimelineRow& row : kTimeline) {
        if (row.Class == TEffectKind::Greetings) {
            for (const char* greeting : kGreetings)
                Append(std::make_unique<TPictureEffect>(std::string(greeting) + "_s.jpg", std::string(greeting) + "_m.jpg"),
                       greeting, nullptr, TPlacement{});
            textures.UploadFinished();
            ++LoadCounter;
            continue;
        }
        std::unique_ptr<TEffect> effect = MakeEffect(row);
        TEffect* created = effect.get();
        Append(std::move(effect), row.Name, row.HasParent ? sceneRoot : nullptr, row.Placement);
        if (row.Class == TEffectKind::Scene) sceneRoot = created;
        textures.UploadFinished();
        ++LoadCounter;
    }

    for (TEffect& effect : *EffectList) Loader->LoadStream(effect.Name + ".dat", ParameterFileReader(effect));
    textures.Finish();
    // The fire's warm-up is done here, not in the frame where the fire appears.
    for (TEffect& effect : *EffectList)
        if (auto* fire = dynamic_cast<TFireEffect*>(&effect)) fire->PrepareWarmUp();
    ++LoadCounter;
}
