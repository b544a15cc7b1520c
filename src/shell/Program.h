#pragma once
// The program: the command line, the asset source checked before any window opens, then the run
// (shell/DemoRun) with the options as its settings. Edit mode is handed in by the entry point, so
// a player-only build (tarvex-player) links no edit code.
#include <functional>
#include <memory>
#include <string>

#include "shell/CommandLine.h"
#include "shell/FrameHooks.h"

class TDemoWindow;

// Makes edit mode's frame hooks for the window from the command line's edit options.
using TEditModeFactory = std::function<std::unique_ptr<TFrameHooks>(TDemoWindow& window, const TCommandLine& options)>;

// Why the command line's edit options cannot be carried out (checked before any window opens, a run
// refused with status 1); empty when they can.
using TEditModeCheck = std::function<std::string(const TCommandLine& options)>;

// The program's whole run; `editMode` empty: --edit is refused (exit 2). Returns the exit status.
int RunProgram(int argc, char** argv, const TEditModeFactory& editMode, const TEditModeCheck& editCheck = {});
