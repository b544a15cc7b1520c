/*
 * Turns a module file into a player; for an asset, the loader first extracts it to a temporary
 * file, and a failed load is then reported here.
 */
#include "shell/Song.h"

#include <algorithm>
#include <vector>

#include "assets/Loader.h"
#include "engine/Console.h"
#include "music/ModulePlayer.h"

std::unique_ptr<TModulePlayer> LoadSongFile(const std::string& path) {
    auto music = std::make_unique<TModulePlayer>();
    music->LoadFromFile(path);
    return music;
}

std::unique_ptr<TModulePlayer> LoadSong(TLoader& loader, const std::string& moduleName) {
    std::unique_ptr<TModulePlayer> music = LoadSongFile(loader.ExtractToTemp(moduleName, ".dmf"));
    const std::vector<std::string>& unloaded = loader.UnloadedAssets();
    // A name already in the unloaded list is skipped, so a missing module is not reported a second
    // time as damaged.
    if (!music->Loaded && std::find(unloaded.begin(), unloaded.end(), moduleName) == unloaded.end()) {
        // The demo plays on in silence; without this line nobody learns why.
        Log(std::string(moduleName) + ": damaged music module (no end chunk: not a module, or cut short)");
        loader.ReportUnusable(moduleName);
    }
    return music;
}
