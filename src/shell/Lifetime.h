#pragma once
// The engine's start-up and tear-down, shared by the program and the tools that drive the demo
// window (capture, benchmarks).
#include <memory>
#include <string>

#include "engine/Clock.h"

// Starts the engine in its order: the GL and GLU bindings (masking floating-point exceptions),
// the clock (the performance counter unless a source is given), the console with its banner,
// the error hook.
void StartEngine(std::unique_ptr<TClockSource> clock = nullptr);

// Releases what the scene script made: the timeline, the music and the loader, whose temporary
// files go with it. The audio output must already be gone (it lives with the demo window), since
// its thread mixes from the music.
void ReleaseDemoData();

// Releases the demo data, then stops the engine in reverse order of StartEngine.
void StopEngine();

// One line for standard error when the loader could not load some assets: how many and the first
// few names ("tarvex: 3 assets could not be loaded: a.jpg, b.jpg, c.jpg (...)"); empty when every
// asset loaded. The console keeps the full list. Call before StopEngine, which ends the loader.
std::string UnloadedAssetsLine(const std::string& program);
