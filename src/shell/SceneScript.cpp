// The scene script: the production's timeline (production/ProductionTable), built once in drawing
// order while the setup dialog's gauge counts the load steps.
#include <algorithm>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "assets/Archive.h"
#include "assets/Loader.h"
#include "shell/Song.h"
#include "assets/TextureBatch.h"
#include "effects/Effect.h"
#include "effects/EffectKinds.h"
#include "effects/FireEffect.h"
#include "engine/Console.h"
#include "music/ModulePlayer.h"
#include "production/Production.h"
#include "shell/SceneScript.h"
#include "shell/ProgressThread.h"

namespace {

// The production of the last load: the asset source's own production.txt, or the built-in one.
std::optional<TProduction> loadedProduction;

// The production the asset source carries, or the built-in one when it carries none (an archive
// made before productions were files). A file that does not read ends the load.
const TProduction& ChooseProduction(TLoader& loader) {
    std::vector<uint8_t> bytes;
    if (!loader.ReadOptionalAsset(kProductionFileName, kMaxProductionFileBytes, bytes)) {
        loadedProduction.reset();
        return BuiltInProduction();
    }
    Log(std::string("Production from ") + kProductionFileName);
    loadedProduction = ReadProduction(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                                      kProductionFileName);
    return *loadedProduction;
}

}  // namespace

TProduction SourceProduction(const TAssetSource& assets) {
    std::unique_ptr<TArchive> archive;
    if (assets.IsArchive()) {
        archive = std::make_unique<TArchive>();
        archive->LoadFromFile(assets.Path);
    }
    std::vector<uint8_t> bytes;
    if (!ReadOptionalAsset(archive.get(), assets.Path, kProductionFileName, kMaxProductionFileBytes, bytes))
        return BuiltInProduction();
    return ReadProduction(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), kProductionFileName);
}

const TProduction& CurrentProduction() { return loadedProduction ? *loadedProduction : BuiltInProduction(); }

int TimelineEffectCount() { return int(CurrentProduction().Effects.size()); }

int LoadStepCount() { return ProductionLoadStepCount(CurrentProduction()); }

void LoadSceneScript(const TAssetSource& assets, std::unique_ptr<TModulePlayer>& music,
                     const std::function<void()>& musicLoaded) {
    Loader = std::make_unique<TLoader>(assets);
    LoadCounter = 0;
    const TProduction& production = ChooseProduction(*Loader);
    LoadStepTotal = ProductionLoadStepCount(production);

    music = LoadSong(*Loader, production.MusicModule);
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
    for (const TProductionEffect& row : production.Effects) {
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
