// The production's table as the scene script and the tools rely on it: names that can name files,
// parents only where there is a scene, the files each kind reads, the greetings in their place.
#include "production/Production.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

const std::vector<TProductionEffect>& Table() { return ProductionEffects(); }

}  // namespace

TEST(ProductionTable, NamesAreUniqueAndEveryInSceneEffectHasAScene) {
    ASSERT_EQ(Table().size(), 83u);
    std::set<std::string> names;
    bool sceneMade = false;
    for (const TProductionEffect& effect : Table()) {
        SCOPED_TRACE(effect.Name);
        EXPECT_FALSE(effect.Name.empty());
        EXPECT_TRUE(names.insert(effect.Name).second) << "named twice";
        if (effect.InScene) {
            EXPECT_TRUE(sceneMade);
        }
        // Cameras set the view and overlays draw in eye space: neither belongs to a scene.
        if (effect.Kind == TEffectKind::Camera || effect.Kind == TEffectKind::Picture) {
            EXPECT_FALSE(effect.InScene);
        }
        sceneMade = sceneMade || effect.Kind == TEffectKind::Scenery;
    }
    // Each scene's cameras come before its scenery.
    EXPECT_EQ(Table()[1].Kind, TEffectKind::Camera);
    EXPECT_EQ(Table()[4].Kind, TEffectKind::Scenery);
}

TEST(ProductionTable, GreetingsArePicturesOfTheirOwnLoadedAsOneStep) {
    const std::vector<TProductionEffect>& table = Table();
    const std::vector<std::string>& greetings = BuiltInProduction().Greetings;
    ASSERT_EQ(greetings.size(), 19u);
    const size_t first = BuiltInProduction().GreetingsAt;
    ASSERT_EQ(first, 49u);  // after the backdrop and its smears
    for (size_t g = 0; g < greetings.size(); ++g) {
        const TProductionEffect& effect = table[first + g];
        EXPECT_EQ(effect.Name, greetings[g]);
        EXPECT_EQ(effect.Kind, TEffectKind::Picture);
        EXPECT_EQ(effect.Picture, greetings[g] + "_s.jpg");
        EXPECT_EQ(effect.Mask, greetings[g] + "_m.jpg");
        EXPECT_EQ(effect.EndsLoadStep, g + 1 == greetings.size()) << g;
    }
    // Every other effect is a step of its own: 2 for the music, 64 effects and the greetings, 1
    // for the parameter files.
    EXPECT_EQ(ProductionLoadStepCount(), 68);
}

TEST(EffectKind, EveryKindHasOneNameThatFindsItAgain) {
    std::set<std::string> names;
    for (int k = 0; k < kEffectKindCount; ++k) {
        const auto kind = TEffectKind(k);
        const char* name = EffectKindName(kind);
        EXPECT_TRUE(names.insert(name).second) << name;
        EXPECT_EQ(FindEffectKind(name), kind) << name;
    }
    EXPECT_EQ(FindEffectKind("Camera"), std::nullopt);
    EXPECT_EQ(FindEffectKind(""), std::nullopt);
}
