#pragma once
// The scene script: how the production's timeline (production/ProductionTable) is loaded.
#include <functional>
#include <memory>

#include "assets/AssetSource.h"

class TModulePlayer;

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
