/*
 * Hands out the built-in production's effect list and counts load steps.
 */
#include "production/ProductionTable.h"

#include "production/Production.h"

const std::vector<TProductionEffect>& ProductionEffects() { return BuiltInProduction().Effects; }

int ProductionLoadStepCount(const TProduction& production) {
    int steps = 2;  // the music module, the sound output
    for (const TProductionEffect& effect : production.Effects) steps += effect.EndsLoadStep ? 1 : 0;
    // With 5 effects of which 4 end a step, the count is 2 + 4 + 1 = 7.
    return steps + 1;  // the parameter files
}

int ProductionLoadStepCount() { return ProductionLoadStepCount(BuiltInProduction()); }
