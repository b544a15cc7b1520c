#include "shell/Lifetime.h"

#include "assets/Loader.h"
#include "effects/effects.h"
#include "engine/EConsole.h"
#include "engine/EError.h"
#include "engine/GLBinding.h"
#include "music/xt32play.h"
#include "shell/Main.h"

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
