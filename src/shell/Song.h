#pragma once
// The production's song, loaded one way for everything that plays or mixes it: the scene script
// (the demo's music), the join of an export's parts (the sound made once) and the overlay's
// waveform (a copy of its own on a worker thread).
#include <memory>
#include <string>

class TLoader;
class TModulePlayer;

// The module file at `path` in a fresh player: playing from its start exactly as dmfplay's does.
// Loaded stays false for a missing or damaged file. Any thread.
std::unique_ptr<TModulePlayer> LoadSongFile(const std::string& path);

// The production's module, the asset `moduleName`, from `loader`. A missing one the loader has
// already listed; a damaged one gets a console line and is listed as unusable, and the demo plays on
// in silence. Main thread.
std::unique_ptr<TModulePlayer> LoadSong(TLoader& loader, const std::string& moduleName);
