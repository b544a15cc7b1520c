#pragma once
// The scene script: how the production's timeline (production/ProductionTable) is loaded.
#include <functional>
#include <memory>

#include "assets/AssetSource.h"

class TModulePlayer;

// The load steps a full load counts.
int LoadStepCount();
// The effects of the timeline, greetings included.
int TimelineEffectCount();

// Builds the timeline from `assets`: the program-wide Loader, the music module into `music`, then
// every effect with its pictures, meshes and parameter file into EffectList, counting the load
// steps in LoadCounter for the setup dialog's gauge. `musicLoaded` runs once the module is in
// `music` (the demo window starts its sound output there), as a load step of its own. Assets that
// are missing or damaged are logged and listed by the loader; the timeline is built whole anyway.
void LoadSceneScript(const TAssetSource& assets, std::unique_ptr<TModulePlayer>& music,
                     const std::function<void()>& musicLoaded);
