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

void StopEngine() {
    ReleaseDemoData();
    ErrorShutdown();
    ConsoleShutdown();
    BindingsShutdown();
}
