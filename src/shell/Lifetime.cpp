/*
 * Starts and stops the engine's process-wide services and drops the demo's data, held in the
 * globals EffectList, Music and Loader. StartEngine must come first, the scene script fills the
 * globals in between, and StopEngine undoes both.
 */
#include "shell/Lifetime.h"

#include "assets/Loader.h"
#include "effects/Effect.h"
#include "engine/Console.h"
#include "engine/ErrorLog.h"
#include "engine/GLBinding.h"
#include "music/ModulePlayer.h"
#include "shell/DemoWindow.h"

void StartEngine(std::unique_ptr<TClockSource> clock) {
    BindingsStartup();
    SetClockSource(std::move(clock));
    ConsoleStartup();
    ErrorStartup();
}

void ReleaseDemoData() {
    EffectList.reset();
    Music.reset();
    Loader.reset();
}

std::string UnloadedAssetsLine(const std::string& program) {
    // Enough names to recognise the pattern (a whole folder missing, one damaged picture), few
    // enough to stay one line.
    constexpr size_t kNamesShown = 5;
    // A null Loader means loading never began or the data is already released, so there is nothing
    // to report.
    if (!Loader || Loader->UnloadedAssets().empty()) return {};
    const std::vector<std::string>& names = Loader->UnloadedAssets();
    std::string line = program + ": " + std::to_string(names.size()) +
                       (names.size() == 1 ? " asset" : " assets") + " could not be loaded: ";
    for (size_t i = 0; i < names.size() && i < kNamesShown; ++i) line += (i ? ", " : "") + names[i];
    if (names.size() > kNamesShown) line += ", ...";
    return line + " (every one is on the console: --print-console)";
}

void StopEngine() {
    // Goes first, while the console, error hook and bindings still stand; if the data was released
    // earlier, this does nothing.
    ReleaseDemoData();
    ErrorShutdown();
    ConsoleShutdown();
    BindingsShutdown();
}
