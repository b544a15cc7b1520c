// The overlay's picked keys against a stand-in session: which keys a click, Ctrl+click, Shift+click
// and a rubber band pick, that the picked keys are dragged and deleted together as one undo step,
// and that the selection still names the same keys after their numbers shift.
#include "shell/KeySelection.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/OverlayActions.h"
#include "support/FakeEditSession.h"
#include "support/TrackSetWriter.h"

namespace {

using TCalls = std::vector<std::string>;
using TKeys = std::vector<TSelectedKey>;

constexpr int kAlpha = 0;   // 0 .. 1
constexpr int kHeight = 1;  // -10 .. 10

// 10 to 20 s. Alpha has keys at 10, 12.5, 15, 17.5 and 20 s; Height at 11 and 15 s.
class KeySelectionTest : public ::testing::Test {
protected:
    std::unique_ptr<TTrackSet> effect_ =
        MakeTrackSet("Fade", 100, 200,
                     {{"Alpha", 0, 1, "", {{0, 0}, {125, 20}, {250, 40}, {375, 60}, {500, 80}}},
                      {"Height", -10, 10, "m", {{50, 50}, {250, 75}}}});
    TFakeEditSession session_{{effect_.get()}};
    TOverlayActions actions_;
    void SetUp() override { actions_.Begin(&session_, effect_.get()); }
    const TOverlaySelection& Selection() const { return actions_.Selection(); }
    double Seconds(int track, int key) const { return session_.Model().KeySeconds(0, track, key); }
    float Value(int track, int key) const { return session_.Model().KeyValue(0, track, key); }
    // The next frame's look at the tracks.
    void NextFrame() { actions_.Begin(&session_, effect_.get()); }
};

}  // namespace

TEST_F(KeySelectionTest, ClicksWithCtrlAndShiftAndTheBandPickKeys) {
    actions_.PressTrack(kAlpha, 1);
    actions_.ReleaseTrack();
    EXPECT_EQ(Selection().Keys(), (TKeys{{kAlpha, 1}}));
    actions_.ExtendToKey(kAlpha, 3);  // Shift: from the last clicked key to this one
    EXPECT_EQ(Selection().KeysOf(kAlpha), (std::vector<int>{1, 2, 3}));
    actions_.ToggleKey(kAlpha, 2);    // Ctrl: out again
    actions_.ToggleKey(kHeight, 0);   // and in, on another track
    EXPECT_EQ(Selection().Count(), 3);
    EXPECT_TRUE(Selection().Contains(kHeight, 0));
    EXPECT_FALSE(Selection().Contains(kAlpha, 2));
    EXPECT_EQ(actions_.Track(), kHeight);
    // Shift on another track than the last click's picks that key alone.
    actions_.ExtendToKey(kAlpha, 4);
    EXPECT_EQ(Selection().Keys(), (TKeys{{kAlpha, 4}}));

    // The band: its keys, over two tracks; with Ctrl or Shift the keys picked before stay; keys
    // that do not exist are not picked.
    actions_.BandKeys({}, {{kAlpha, 0}, {kHeight, 1}, {kHeight, 7}});
    EXPECT_EQ(Selection().Keys(), (TKeys{{kAlpha, 0}, {kHeight, 1}}));
    actions_.BandKeys({{kAlpha, 4}}, {{kAlpha, 4}, {kAlpha, 3}});
    EXPECT_EQ(Selection().Keys(), (TKeys{{kAlpha, 4}, {kAlpha, 3}}));
    EXPECT_EQ(Selection().Tracks(), std::vector<int>{kAlpha});
    EXPECT_TRUE(session_.Commands.empty());  // picking keys is no edit (a click on one is an empty drag)
    // A click on one of several picked keys (pressed and released without a move) picks it alone;
    // after a Shift+click's range the keys stay picked.
    actions_.PressTrack(kAlpha, 3);
    EXPECT_EQ(Selection().Count(), 2);  // kept while it may become a drag
    actions_.ReleaseTrack();
    EXPECT_EQ(Selection().Keys(), (TKeys{{kAlpha, 3}}));
    actions_.ExtendToKey(kAlpha, 1);
    actions_.PressTrack(kAlpha, 1, true);
    actions_.ReleaseTrack();
    EXPECT_EQ(Selection().KeysOf(kAlpha), (std::vector<int>{1, 2, 3}));

    // A press beside the keys picks the track and drops the keys.
    actions_.PressTrack(kHeight, -1);
    actions_.ReleaseTrack();
    EXPECT_EQ(Selection().Count(), 0);
    EXPECT_EQ(actions_.Track(), kHeight);
    EXPECT_TRUE(session_.Commands.empty());
}

TEST_F(KeySelectionTest, PickedKeysDragTogetherAsOneUndoStepKeepingTheirSpacing) {
    // Alpha's 12.5 and 15 s keys and Height's 15 s key; the drag holds Alpha's 12.5 s key.
    actions_.BandKeys({}, {{kAlpha, 1}, {kAlpha, 2}, {kHeight, 1}});
    actions_.PressTrack(kAlpha, 1);
    ASSERT_TRUE(actions_.DraggingKey());
    EXPECT_EQ(Selection().Count(), 3);  // the press on a picked key keeps the others
    // Later by 3 s, past Alpha's 17.5 s key, and up by a tenth of the range.
    actions_.DragKey(14.0, 0.3f);
    actions_.DragKey(15.5, 0.3f);
    actions_.ReleaseTrack();
    EXPECT_EQ(session_.Calls.front(), "begin");
    EXPECT_EQ(session_.Calls.back(), "end");
    EXPECT_TRUE(session_.Refusals.empty());
    // Alpha: 10, 15.5, 17.5, 18, 20 s; the picked ones are now keys 1 and 3.
    EXPECT_EQ(Selection().KeysOf(kAlpha), (std::vector<int>{1, 3}));
    EXPECT_NEAR(Seconds(kAlpha, 1), 15.5, 1e-4);
    EXPECT_NEAR(Seconds(kAlpha, 3), 18.0, 1e-4);
    EXPECT_NEAR(Seconds(kAlpha, 2), 17.5, 1e-4);  // not picked: stays
    EXPECT_NEAR(Value(kAlpha, 3), 0.5f, 1e-4f);   // 40 % + 10 %
    // Height moves with them, by a tenth of its own range (-10 .. 10): from 5 to 7.
    EXPECT_NEAR(Seconds(kHeight, 1), 18.0, 1e-4);
    EXPECT_NEAR(Value(kHeight, 1), 7.0f, 1e-4f);

    // Past the effect's end, the keys stop together when the latest reaches it.
    actions_.PressTrack(kAlpha, 1);
    actions_.DragKey(25.0, 0.3f);
    actions_.ReleaseTrack();
    EXPECT_NEAR(Seconds(kAlpha, 4), 20.0, 1e-4);
    EXPECT_NEAR(Seconds(kAlpha, 2), 17.5, 1e-4);  // the dragged one, 2.5 s before it as before
    EXPECT_TRUE(session_.Refusals.empty());
    // A value shift beyond one track's range holds that key at its end.
    actions_.PressTrack(kAlpha, 2);
    actions_.DragKey(17.5, 1.0f);  // Alpha's keys up by 70 %: Height's is at 85 %
    actions_.ReleaseTrack();
    EXPECT_NEAR(Value(kHeight, 1), 10.0f, 1e-4f);

    // Each drag is one undo step; undoing all three puts every key back.
    for (int step = 0; step < 3; ++step) ASSERT_TRUE(session_.Edits().Undo().Ok);
    EXPECT_FALSE(session_.Model().CanUndo());
    NextFrame();
    EXPECT_NEAR(Seconds(kAlpha, 1), 12.5, 1e-4);
    EXPECT_NEAR(Seconds(kAlpha, 2), 15.0, 1e-4);
    EXPECT_NEAR(Seconds(kHeight, 1), 15.0, 1e-4);
    EXPECT_EQ(Selection().Count(), 3);
}

TEST_F(KeySelectionTest, DeletingPickedKeysIsOneUndoStep) {
    actions_.BandKeys({}, {{kAlpha, 0}, {kAlpha, 3}, {kHeight, 0}});
    actions_.DeleteKey();
    EXPECT_EQ(session_.Calls, (TCalls{"begin", "delete", "delete", "delete", "end"}));
    EXPECT_EQ(session_.Model().KeyCount(0, kAlpha), 3);
    EXPECT_EQ(session_.Model().KeyCount(0, kHeight), 1);
    EXPECT_NEAR(Seconds(kAlpha, 2), 20.0, 1e-4);  // the right ones went
    EXPECT_EQ(Selection().Count(), 0);
    ASSERT_TRUE(session_.Edits().Undo().Ok);
    EXPECT_FALSE(session_.Model().CanUndo());
    EXPECT_EQ(session_.Model().KeyCount(0, kAlpha), 5);
}

// Numbers shift when keys come and go elsewhere: the picked keys are found again by their positions;
// one that is gone leaves the selection; keys moved without a key more or less keep their numbers.
TEST_F(KeySelectionTest, TheSelectionNamesTheSameKeysAfterTheirNumbersShift) {
    actions_.SelectKey(kAlpha, 3);  // the clicked key, which the band leaves as it is
    actions_.BandKeys({}, {{kAlpha, 1}, {kAlpha, 3}, {kHeight, 1}});
    // A key inserted before them from elsewhere (the socket), then undone.
    ASSERT_TRUE(session_.Apply(edit::TInsertKey{0, kAlpha, 11.0, 0.1f}).Ok);
    NextFrame();
    EXPECT_EQ(Selection().KeysOf(kAlpha), (std::vector<int>{2, 4}));
    EXPECT_EQ(actions_.Key(), 4);  // the clicked key too
    ASSERT_TRUE(session_.Edits().Undo().Ok);
    NextFrame();
    EXPECT_EQ(Selection().KeysOf(kAlpha), (std::vector<int>{1, 3}));
    // A picked key deleted from elsewhere leaves the selection; the others stay.
    ASSERT_TRUE(session_.Apply(edit::TDeleteKey{0, kAlpha, 1}).Ok);
    NextFrame();
    EXPECT_EQ(Selection().KeysOf(kAlpha), std::vector<int>{2});
    EXPECT_NEAR(Seconds(kAlpha, 2), 17.5, 1e-4);
    // Moved from elsewhere without a key more or less: still picked, also when undone.
    ASSERT_TRUE(session_.Apply(edit::TMoveKey{0, kHeight, 1, 16.0, std::nullopt}).Ok);
    NextFrame();
    EXPECT_TRUE(Selection().Contains(kHeight, 1));
    ASSERT_TRUE(session_.Edits().Undo().Ok);
    NextFrame();
    EXPECT_TRUE(Selection().Contains(kHeight, 1));
    EXPECT_NEAR(Seconds(kHeight, 1), 15.0, 1e-4);
    // The selection's own edits (a key typed into the list moved past its neighbour) are followed
    // exactly.
    actions_.SetKeyTime(kAlpha, 2, 11.0);
    NextFrame();
    EXPECT_EQ(Selection().KeysOf(kAlpha), std::vector<int>{1});
    EXPECT_NEAR(Seconds(kAlpha, 1), 11.0, 1e-4);
}
