#pragma once
// The program: the command line, the asset source checked before any window opens, then the run
// (shell/DemoRun) with the options as its settings. Edit mode is handed in by the entry point, so
// a player-only build (tarvex-player) links no edit code.
#include <functional>
#include <memory>

#include "shell/CommandLine.h"
#include "shell/FrameHooks.h"

class TDemoWindow;

// Makes edit mode's frame hooks for the window from the command line's edit options.
using TEditModeFactory = std::function<std::unique_ptr<TFrameHooks>(TDemoWindow& window, const TCommandLine& options)>;

// The program's whole run; `editMode` empty: --edit is refused (exit 2). Returns the exit status.
int RunProgram(int argc, char** argv, const TEditModeFactory& editMode);
