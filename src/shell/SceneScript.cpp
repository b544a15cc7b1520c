// The scene script: the production's timeline (production/ProductionTable), built once in drawing
// order while the setup dialog's gauge counts the load steps.
#include <algorithm>
#include <optional>
#include <string>
#include <utility>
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
#include "platform/WorkerThreads.h"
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

TSceneLoad::TSceneLoad(const TAssetSource& assets, std::unique_ptr<TModulePlayer>& music,
                       std::function<void()> musicLoaded)
    : assets_(assets), music_(music), musicLoaded_(std::move(musicLoaded)) {}

TSceneLoad::~TSceneLoad() {
    if (TextureBatch == textures_.get()) TextureBatch = nullptr;
}

bool TSceneLoad::Step() {
    switch (stage_) {
    case TStage::Song: {
        Loader = std::make_unique<TLoader>(assets_);
        LoadCounter = 0;
        production_ = &ChooseProduction(*Loader);
        LoadStepTotal = ProductionLoadStepCount(*production_);
        music_ = LoadSong(*Loader, production_->MusicModule);
        ++LoadCounter;
        stage_ = TStage::SoundOutput;
        return true;
    }
    case TStage::SoundOutput:
        if (musicLoaded_) musicLoaded_();
        ++LoadCounter;
        // Pictures are decoded on worker threads while this thread reads the next ones and uploads
        // the finished ones after every step; a system without threads decodes them at the upload.
        textures_ = std::make_unique<TTextureBatch>(platform::WorkerThreadCount());
        TextureBatch = textures_.get();
        EffectList = std::make_unique<TEffectList>();
        stage_ = TStage::Effects;
        return true;
    case TStage::Effects:
        // The rows up to the next that ends a load step.
        while (nextRow_ < production_->Effects.size()) {
            const TProductionEffect& row = production_->Effects[nextRow_++];
            std::unique_ptr<TEffect> effect = MakeEffect(row, row.InScene ? sceneRoot_ : nullptr);
            if (row.Kind == TEffectKind::Scenery) sceneRoot_ = effect.get();
            EffectList->Add(std::move(effect));
            if (row.EndsLoadStep) {
                textures_->UploadFinished();
                ++LoadCounter;
                return true;
            }
        }
        // The rows are all made: the parameter files are this call's step.
        stage_ = TStage::Parameters;
        [[fallthrough]];
    case TStage::Parameters:
        for (TEffect& effect : *EffectList) Loader->LoadStream(effect.Name + ".dat", ParameterFileReader(effect));
        textures_->Finish();
        // The fire's warm-up is done here, not in the frame where the fire appears.
        for (TEffect& effect : *EffectList)
            if (auto* fire = dynamic_cast<TFireEffect*>(&effect)) fire->PrepareWarmUp();
        TextureBatch = nullptr;
        textures_.reset();
        ++LoadCounter;
        stage_ = TStage::Done;
        return false;
    case TStage::Done:
        break;
    }
    return false;
}

void LoadSceneScript(const TAssetSource& assets, std::unique_ptr<TModulePlayer>& music,
                     const std::function<void()>& musicLoaded) {
    TSceneLoad load(assets, music, musicLoaded);
    while (load.Step()) {
    }
}
