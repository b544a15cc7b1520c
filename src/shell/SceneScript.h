#pragma once
// The scene script: how the production's timeline (production/ProductionTable) is loaded.
#include <functional>
#include <memory>

#include "assets/AssetSource.h"

class TModulePlayer;
class TTextureBatch;
class TEffect;

struct TProduction;

// The production the last load built (the built-in one before any load).
const TProduction& CurrentProduction();
// The load steps a full load of it counts.
int LoadStepCount();
// Its effects, greetings included.
int TimelineEffectCount();

// The production `assets` plays, read as the load reads it but without loading anything else: its
// own production.txt, or the built-in production. For the bounds that the command line's times are
// held to before any window opens. Raises what the load would raise for the file (TProductionError,
// TReadError).
TProduction SourceProduction(const TAssetSource& assets);

// Builds the timeline from `assets`: the program-wide Loader, the production (the asset source's
// production.txt when it carries one, else the built-in production; one that does not read raises
// TProductionError naming the line and the field), the music module into `music`, then every
// effect with its pictures, meshes and parameter file into EffectList, counting the load
// steps in LoadCounter for the setup dialog's gauge. `musicLoaded` runs once the module is in
// `music` (the demo window starts its sound output there), as a load step of its own. Assets that
// are missing or damaged are logged and listed by the loader; the timeline is built whole anyway.
void LoadSceneScript(const TAssetSource& assets, std::unique_ptr<TModulePlayer>& music,
                     const std::function<void()>& musicLoaded);

// The same load one step at a time, for a host that must get control back between the steps (a
// browser shows the gauge's progress only then): every Step runs what LoadSceneScript runs up to
// the next count of LoadCounter. Step raises what the load raises; the load is not to be stepped on
// after that.
class TSceneLoad {
public:
    TSceneLoad(const TAssetSource& assets, std::unique_ptr<TModulePlayer>& music, std::function<void()> musicLoaded);
    ~TSceneLoad();
    TSceneLoad(const TSceneLoad&) = delete;
    TSceneLoad& operator=(const TSceneLoad&) = delete;

    // Runs the next step; false once the last one has run.
    bool Step();

private:
    enum class TStage { Song, SoundOutput, Effects, Parameters, Done };
    TAssetSource assets_;
    std::unique_ptr<TModulePlayer>& music_;
    std::function<void()> musicLoaded_;
    TStage stage_ = TStage::Song;
    const TProduction* production_ = nullptr;
    size_t nextRow_ = 0;
    TEffect* sceneRoot_ = nullptr;
    std::unique_ptr<TTextureBatch> textures_;
};
