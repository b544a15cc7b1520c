// The overlay's effect list gestures against a stand-in session over a small production: the pick
// follows its effect while others move, and each button is one command of the session.
#include "shell/EffectListActions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "production/Production.h"
#include "support/FakeEditSession.h"
#include "support/FakeLiveEffects.h"

namespace {

using TNames = std::vector<std::string>;
using TCalls = std::vector<std::string>;

class EffectListActionsTest : public ::testing::Test {
protected:
    TProduction production_ = ReadProduction(
        "module song.dmf\nfade 25\nend 30\n"
        "effect View camera\n"
        "effect Ground scenery mesh=strand\n"
        "effect Walker character in-scene model=walker.md3 texture=walker.jpg\n"
        "effect Title picture picture=title.jpg\n",
        "test.txt");
    TFakeLiveEffects live_;
    TFakeEditSession session_{MakeLive(live_, production_.Effects), production_, &live_};
    TEffectListActions actions_;

    void SetUp() override { actions_.Begin(&session_); }
    TNames Names() const {
        TNames names;
        for (int e = 0; e < session_.Model().EffectCount(); ++e) names.push_back(session_.Model().Effect(e).Name);
        return names;
    }
    std::string PickedName() const {
        return actions_.Picked() < 0 ? "" : session_.Model().Effect(actions_.Picked()).Name;
    }
};

TEST_F(EffectListActionsTest, ThePickStaysOnItsEffectWhileTheListChangesAroundIt) {
    actions_.Pick(3);  // Title
    ASSERT_TRUE(session_.Apply(edit::TMoveEffect{3, -1}).Ok);  // from elsewhere (the socket)
    EXPECT_EQ(PickedName(), "Title");
    ASSERT_TRUE(session_.Apply(edit::TDeleteEffect{0}).Ok);
    EXPECT_EQ(PickedName(), "Title");
    EXPECT_EQ(actions_.Picked(), 1);
    session_.Edits().Undo();
    session_.Edits().Undo();
    EXPECT_EQ(actions_.Picked(), 3);
    // Deleted: no pick, and the buttons issue nothing.
    ASSERT_TRUE(session_.Apply(edit::TDeleteEffect{3}).Ok);
    EXPECT_EQ(actions_.Picked(), -1);
    const size_t calls = session_.Calls.size();
    actions_.Move(-1);
    actions_.Delete();
    actions_.Duplicate();
    EXPECT_EQ(session_.Calls.size(), calls);
}

TEST_F(EffectListActionsTest, MoveDuplicateAndDeleteAreOneCommandEachAndThePickFollows) {
    actions_.PickNext(1);  // the first
    EXPECT_EQ(PickedName(), "View");
    actions_.Duplicate();
    actions_.Pick(0);
    actions_.Duplicate();
    EXPECT_EQ(PickedName(), "View 3");  // "View 2" is taken
    actions_.Move(1);
    EXPECT_EQ(Names(), (TNames{"View", "View 2", "View 3", "Ground", "Walker", "Title"}));
    actions_.Move(1);
    EXPECT_EQ(Names(), (TNames{"View", "View 2", "Ground", "View 3", "Walker", "Title"}));
    actions_.Delete();
    EXPECT_EQ(PickedName(), "Walker");  // the one after it
    actions_.PickNext(1);
    actions_.Delete();
    EXPECT_EQ(PickedName(), "Walker");  // the last gone: the one before it
    // Ground cannot go below the character in its scene: the session says why, nothing changes.
    actions_.Pick(2);
    actions_.Move(1);
    EXPECT_EQ(session_.Refusals.size(), 1u);
    EXPECT_EQ(session_.Calls, (TCalls{"duplicate-effect", "duplicate-effect", "move-effect", "move-effect",
                                      "delete-effect", "delete-effect", "move-effect"}));
}

TEST_F(EffectListActionsTest, ANewEffectStartsAtThePlayheadAfterThePickAndFieldsChangeThePickedOne) {
    actions_.Pick(1);  // Ground
    actions_.New.Kind = TEffectKind::Picture;
    actions_.New.Name = "Logo";
    EXPECT_FALSE(actions_.Add(12.34, 30));  // a picture needs its picture
    EXPECT_EQ(session_.Refusals.back(), "picture: missing (a picture effect needs it)");
    actions_.New.Files.Picture = "logo.jpg";
    ASSERT_TRUE(actions_.Add(25.0, 30));
    EXPECT_EQ(PickedName(), "Logo");
    EXPECT_EQ(actions_.Picked(), 2);
    const TTrackSet& logo = session_.Model().Effect(2);
    EXPECT_EQ(logo.StartTime, 250);
    EXPECT_EQ(logo.EndTime, 300);  // held to the production's end

    actions_.Pick(1);
    actions_.Begin(&session_);
    EXPECT_EQ(actions_.Edited.Files.Mesh, "strand");
    actions_.Edited.Fog = 0.25f;
    actions_.ApplyFog();
    actions_.Edited.Placement.Scale = {2, 2, 2};
    actions_.ApplyPlacement();
    actions_.Edited.Files.Mesh = "sc2";
    actions_.ApplyFiles();
    const TProductionEffect& ground = session_.Model().Row(1);
    EXPECT_EQ(ground.FogDensity, 0.25f);
    EXPECT_EQ(ground.Placement.Scale.X, 2.0f);
    EXPECT_EQ(ground.Mesh, "sc2");
    EXPECT_EQ(session_.Calls, (TCalls{"add-effect", "add-effect", "set-fog", "set-placement", "set-files"}));
}

}  // namespace
