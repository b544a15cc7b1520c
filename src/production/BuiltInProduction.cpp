#include "production/Production.h"

namespace {

// content/production.txt as the build found it.
constexpr std::string_view kBuiltInText =
#include "production/BuiltInProduction.inc"
    ;

}  // namespace

const TProduction& BuiltInProduction() {
    static const TProduction production = ReadProduction(kBuiltInText, "production.txt (built in)");
    return production;
}

const std::vector<TProductionEffect>& ProductionEffects() { return BuiltInProduction().Effects; }

int ProductionLoadStepCount(const TProduction& production) {
    int steps = 2;  // the music module, the sound output
    for (const TProductionEffect& effect : production.Effects) steps += effect.EndsLoadStep ? 1 : 0;
    return steps + 1;  // the parameter files
}

int ProductionLoadStepCount() { return ProductionLoadStepCount(BuiltInProduction()); }
