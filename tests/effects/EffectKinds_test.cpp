// The effect kinds' registry: each kind's row makes its class with the row's settings, and each
// class creates exactly the tracks of its layout.
#include "effects/EffectKinds.h"

#include <gtest/gtest.h>

#include "effects/CharacterEffect.h"
#include "effects/FlipBookEffect.h"
#include "effects/MotionBlurEffect.h"
#include "effects/SceneryEffect.h"
#include "support/GLRecorder.h"

TEST(EffectKinds, EveryKindMakesItsClassWithTheRowsSettingsAndItsLayoutsTracks) {
    TGLRecorder recorder;
    TSceneryEffect parent;
    ASSERT_EQ(int(EffectKinds().size()), kEffectKindCount);
    for (const TEffectKindEntry& entry : EffectKinds()) {
        SCOPED_TRACE(EffectKindName(entry.Kind));
        // No asset source: pictures and models are missing, which every class survives.
        const TProductionEffect row{.Name = "probe", .Kind = entry.Kind, .FlipBookFrameCount = 3,
                                    .Placement = {{1, 2, 3}, {-90, 0, 0}, {2, 2, 2}}};
        const std::unique_ptr<TEffect> effect = MakeEffect(row, &parent);
        ASSERT_NE(effect, nullptr);
        EXPECT_EQ(effect->Name, "probe");
        EXPECT_EQ(effect->Parent, &parent);
        EXPECT_EQ(effect->StartTime, 0);
        EXPECT_EQ(effect->EndTime, 100);
        EXPECT_EQ(effect->Position.Z, 3);
        EXPECT_EQ(effect->Rotation.X, -90);
        EXPECT_EQ(effect->Scale.Y, 2);
        // The tracks of the layout, in its order; a track whose range comes from the content is
        // added once the content has been looked for (an absent model or pictures give range 0).
        const std::span<const TTrackLayout> layout = TrackLayoutOf(entry.Kind);
        ASSERT_EQ(size_t(effect->Parameters.Count()), layout.size());
        for (size_t t = 0; t < layout.size(); ++t) {
            const TEffectParameter& track = effect->Parameters.Items(int(t));
            EXPECT_EQ(track.Name, layout[t].Name);
            EXPECT_EQ(track.MinValue, layout[t].MinValue) << track.Name;
            if (!layout[t].RangeFromContent) {
                EXPECT_EQ(track.MaxValue, layout[t].MaxValue) << track.Name;
            }
            EXPECT_EQ(track.ValueUnit, layout[t].ValueUnit) << track.Name;
        }
    }
}

TEST(EffectKinds, RowFieldsReachTheirClass) {
    TGLRecorder recorder;
    const auto scenery = MakeEffect({.Name = "s", .Kind = TEffectKind::Scenery, .Mesh = "none", .FogDensity = 0.25f}, nullptr);
    EXPECT_EQ(dynamic_cast<TSceneryEffect&>(*scenery).FogDensity, 0.25f);
    const auto blur = MakeEffect({.Name = "b", .Kind = TEffectKind::MotionBlur, .Texture = "paper.jpg"}, nullptr);
    EXPECT_EQ(dynamic_cast<TMotionBlurEffect&>(*blur).TextureOverride, "paper.jpg");
    EXPECT_FALSE(dynamic_cast<TMotionBlurEffect&>(*blur).Additive);
    const auto book = MakeEffect({.Name = "f", .Kind = TEffectKind::FlipBook, .Picture = "a", .Mask = "m",
                                  .FlipBookFrameCount = 4}, nullptr);
    EXPECT_EQ(dynamic_cast<TFlipBookEffect&>(*book).FrameTotal, 4);
    EXPECT_EQ(book->Parameters.Items(book->Parameters.Count() - 1).MaxValue, 3);
    const auto loop = MakeEffect({.Name = "l", .Kind = TEffectKind::Character, .Model = kLoopModelFileName}, nullptr);
    EXPECT_TRUE(dynamic_cast<TCharacterEffect&>(*loop).LoopModel);
}
