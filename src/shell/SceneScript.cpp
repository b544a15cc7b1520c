// The scene script: the production's timeline (production/ProductionTable), built once in drawing
// order while the setup dialog's gauge counts the load steps.
#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "assets/Loader.h"
#include "assets/TextureBatch.h"
#include "effects/Effect.h"
#include "effects/EffectKinds.h"
#include "effects/FireEffect.h"
#include "engine/Console.h"
#include "music/ModulePlayer.h"
#include "production/Production.h"
#include "shell/SceneScript.h"
#include "shell/ProgressThread.h"

int TimelineEffectCount() { return int(ProductionEffects().size()); }

int LoadStepCount() { return ProductionLoadStepCount(); }

void LoadSceneScript(const TAssetSource& assets, std::unique_ptr<TModulePlayer>& music,
                     const std::function<void()>& musicLoaded) {
    Loader = std::make_unique<TLoader>(assets);
    LoadCounter = 0;

    const std::string& moduleName = BuiltInProduction().MusicModule;
    music = std::make_unique<TModulePlayer>();
    music->LoadFromFile(Loader->ExtractToTemp(moduleName, ".dmf"));
    const std::vector<std::string>& unloaded = Loader->UnloadedAssets();
    if (!music->Loaded && std::find(unloaded.begin(), unloaded.end(), moduleName) == unloaded.end()) {
        // The demo plays on in silence; without this line nobody learns why.
        Log(moduleName + ": damaged music module (no end chunk: not a module, or cut short)");
        Loader->ReportUnusable(moduleName);
    }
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
    for (const TProductionEffect& row : ProductionEffects()) {
        std::unique_ptr<TEffect> effect = MakeEffect(row, row.InScene ? sceneRoot : nullptr);
        if (row.Kind == TEffectKind::Scenery) sceneRoot = effect.get();
        EffectList->Add(std::move(effect));
        if (row.EndsLoadStep) {
            textures.UploadFinished();
            ++LoadCounter;
        }
    }

    for (TEffect& effect : *EffectList) Loader->LoadStream(effect.Name + ".dat", ParameterFileReader(effect));
    textures.Finish();
    // The fire's warm-up is done here, not in the frame where the fire appears.
    for (TEffect& effect : *EffectList)
        if (auto* fire = dynamic_cast<TFireEffect*>(&effect)) fire->PrepareWarmUp();
    ++LoadCounter;
}
