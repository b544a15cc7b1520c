// The overlay's gestures against a stand-in edit session: what each one issues, and that a drag is
// one undo step.
#include "shell/OverlayActions.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "support/FakeEditSession.h"
#include "timeline/Track.h"

namespace {

// 10 to 20 s; Alpha (0 .. 1) has keys at 10 s (0) and 20 s (1), Height (-10 .. 10) one at 15 s (0).
std::unique_ptr<TTrackSet> Fade() {
    auto effect = std::make_unique<TTrackSet>();
    effect->Name = "Fade";
    effect->StartTime = 100;
    effect->EndTime = 200;
    auto alpha = std::make_unique<TEffectParameter>("Alpha", 0.0f, 1.0f);
    auto height = std::make_unique<TEffectParameter>("Height", -10.0f, 10.0f);
    for (TEffectParameter* track : {alpha.get(), height.get()}) {
        track->TrackStart = 100;
        track->TrackEnd = 200;
    }
    alpha->KeyCount = 2;
    alpha->Keys[1] = {0, 0};
    alpha->Keys[2] = {500, 100};
    height->KeyCount = 1;
    height->Keys[1] = {250, 50};
    effect->Parameters.Add(std::move(alpha));
    effect->Parameters.Add(std::move(height));
    return effect;
}

constexpr int kAlpha = 0;
constexpr int kHeight = 1;

class OverlayActionsTest : public ::testing::Test {
protected:
    std::unique_ptr<TTrackSet> effect_ = Fade();
    TFakeEditSession session_{{effect_.get()}};
    TOverlayActions actions_;
    void SetUp() override { actions_.Begin(&session_, effect_.get()); }
    const TEffectParameter& Track(int track) const { return effect_->Parameters.Items(track); }
};

using TCalls = std::vector<std::string>;

}  // namespace

TEST_F(OverlayActionsTest, AKeyDragIsOneUndoStepAndTheSelectionFollowsTheKey) {
    actions_.PressTrack(kAlpha, 0);
    EXPECT_TRUE(actions_.DraggingKey());
    actions_.DragKey(12.0, 0.25f);
    actions_.DragKey(12.0, 0.25f);  // the mouse held still
    actions_.DragKey(18.0, 0.5f);
    actions_.DragKey(21.0, 0.5f);   // past the effect's end: refused, the key stays
    actions_.ReleaseTrack();
    EXPECT_EQ(session_.Calls, (TCalls{"begin", "move", "move", "move", "end"}));
    EXPECT_EQ(session_.Refusals.size(), 1u);
    EXPECT_DOUBLE_EQ(session_.Model().KeySeconds(0, kAlpha, 0), 18.0);
    EXPECT_FLOAT_EQ(session_.Model().KeyValue(0, kAlpha, 0), 0.5f);
    EXPECT_EQ(actions_.Key(), 0);

    // Dragged past its neighbour, the key is the second one, and the selection goes with it.
    actions_.PressTrack(kAlpha, 1);
    actions_.DragKey(11.0, 0.75f);
    EXPECT_EQ(actions_.Key(), 0);
    actions_.ReleaseTrack();

    // Each drag is undone in one step.
    ASSERT_TRUE(session_.Edits().Undo().Ok);
    EXPECT_DOUBLE_EQ(session_.Model().KeySeconds(0, kAlpha, 1), 20.0);
    ASSERT_TRUE(session_.Edits().Undo().Ok);
    EXPECT_DOUBLE_EQ(session_.Model().KeySeconds(0, kAlpha, 0), 10.0);
    EXPECT_FALSE(session_.Model().CanUndo());

    // A press beside the keys selects the track and drags nothing.
    session_.Calls.clear();
    actions_.PressTrack(kHeight, -1);
    actions_.DragKey(12.0, 1.0f);
    actions_.ReleaseTrack();
    EXPECT_TRUE(session_.Calls.empty());
    EXPECT_EQ(actions_.Track(), kHeight);
}

TEST_F(OverlayActionsTest, ABarEndDraggedRetimesTheEffectInOneStepAndAClickPicksIt) {
    actions_.PressBar(effect_.get(), TBarEnd::End);
    actions_.DragBar(25.04);  // whole tenths
    EXPECT_EQ(effect_->EndTime, 250);
    actions_.DragBar(5.0);    // before the start: the end stays a tenth after it
    EXPECT_EQ(effect_->EndTime, 101);
    EXPECT_FALSE(actions_.ReleaseBar());
    actions_.PressBar(effect_.get(), TBarEnd::Start);
    actions_.DragBar(8.0);
    EXPECT_EQ(effect_->StartTime, 80);
    EXPECT_EQ(Track(kAlpha).TrackStart, 80.0f);  // the tracks' span goes with it
    EXPECT_FALSE(actions_.ReleaseBar());
    EXPECT_EQ(session_.Calls, (TCalls{"begin", "retime", "retime", "end", "begin", "retime", "end"}));
    ASSERT_TRUE(session_.Edits().Undo().Ok);
    EXPECT_EQ(effect_->StartTime, 100);
    EXPECT_EQ(effect_->EndTime, 101);
    ASSERT_TRUE(session_.Edits().Undo().Ok);
    EXPECT_EQ(effect_->EndTime, 200);

    // The bar's middle: a click, no command.
    session_.Calls.clear();
    actions_.PressBar(effect_.get(), TBarEnd::None);
    actions_.DragBar(30.0);
    EXPECT_TRUE(actions_.ReleaseBar());
    EXPECT_TRUE(session_.Calls.empty());
}

TEST_F(OverlayActionsTest, InsertPutsTheTracksValueAtThePlayheadAndDeleteTakesTheSelectedKey) {
    actions_.PressTrack(kAlpha, -1);
    actions_.ReleaseTrack();
    actions_.InsertKey(15.0);
    ASSERT_EQ(session_.Model().KeyCount(0, kAlpha), 3);
    EXPECT_EQ(actions_.Key(), 1);
    EXPECT_FLOAT_EQ(session_.Model().KeyValue(0, kAlpha, 1), 0.5f);  // on the line between the keys
    EXPECT_DOUBLE_EQ(session_.Model().KeySeconds(0, kAlpha, 1), 15.0);

    // Outside the span there is no value and no key; the session is told and says why.
    actions_.InsertKey(25.0);
    ASSERT_EQ(session_.Refusals.size(), 1u);
    EXPECT_NE(session_.Refusals[0].find("outside \"Fade\"'s span"), std::string::npos) << session_.Refusals[0];
    EXPECT_EQ(session_.Model().KeyCount(0, kAlpha), 3);

    actions_.DeleteKey();
    EXPECT_EQ(session_.Model().KeyCount(0, kAlpha), 2);
    EXPECT_EQ(actions_.Key(), -1);
    actions_.DeleteKey();  // nothing selected: refused by the model, nothing deleted
    EXPECT_EQ(session_.Refusals.back(), "no such key");
    EXPECT_EQ(session_.Model().KeyCount(0, kAlpha), 2);
    EXPECT_EQ(session_.Calls, (TCalls{"insert", "insert", "delete", "delete"}));
}

TEST_F(OverlayActionsTest, TheValueFieldSetsTheKeyExactlyAndStaysOpenWhenRefused) {
    actions_.OpenValue(kHeight, 0);
    ASSERT_TRUE(actions_.ValueOpen());
    EXPECT_FLOAT_EQ(actions_.TypedValue, 0.0f);
    actions_.TypedValue = 12.0f;  // above the range
    actions_.CommitValue();
    EXPECT_TRUE(actions_.ValueOpen());
    ASSERT_EQ(session_.Refusals.size(), 1u);
    EXPECT_NE(session_.Refusals[0].find("range"), std::string::npos);
    actions_.TypedValue = -7.25f;
    actions_.CommitValue();
    EXPECT_FALSE(actions_.ValueOpen());
    EXPECT_FLOAT_EQ(session_.Model().KeyValue(0, kHeight, 0), -7.25f);
    ASSERT_TRUE(std::holds_alternative<edit::TSetKeyValue>(session_.Commands.back()));

    // A key that went away (undone from elsewhere) closes its field; Escape closes it first.
    actions_.OpenValue(kAlpha, 1);
    ASSERT_TRUE(actions_.ValueOpen());
    session_.Edits().Apply(edit::TDeleteKey{0, kAlpha, 1});
    actions_.Begin(&session_, effect_.get());
    EXPECT_FALSE(actions_.ValueOpen());
    actions_.OpenValue(kAlpha, 0);
    EXPECT_TRUE(actions_.AskBeforeClosing());
    EXPECT_FALSE(actions_.ValueOpen());
    EXPECT_FALSE(actions_.Asking());
}

TEST_F(OverlayActionsTest, QuittingWithUnsavedChangesAsksSaveDiscardOrGoBack) {
    // Nothing unsaved: nothing to ask, and S means nothing.
    EXPECT_FALSE(actions_.AskBeforeClosing());
    actions_.Choose(TPromptChoice::Save);
    EXPECT_FALSE(actions_.TakeChoice());

    actions_.InsertKey(15.0);
    ASSERT_EQ(session_.Model().UnsavedCount(), 1);
    EXPECT_TRUE(actions_.AskBeforeClosing());
    EXPECT_TRUE(actions_.Asking());
    EXPECT_TRUE(actions_.AskBeforeClosing());  // Escape again: go back
    EXPECT_FALSE(actions_.Asking());

    EXPECT_TRUE(actions_.AskBeforeClosing());
    actions_.Choose(TPromptChoice::Discard);
    EXPECT_EQ(actions_.TakeChoice(), TPromptChoice::Discard);
    EXPECT_FALSE(actions_.Asking());

    // Saved while the prompt is open (the socket): the prompt and its pending answer go.
    EXPECT_TRUE(actions_.AskBeforeClosing());
    actions_.Choose(TPromptChoice::Save);
    session_.Edits().MarkSaved(0);
    actions_.Begin(&session_, effect_.get());
    EXPECT_FALSE(actions_.Asking());
    EXPECT_FALSE(actions_.TakeChoice());
}

TEST_F(OverlayActionsTest, AnotherEffectShownEndsTheDragAndClearsTheSelection) {
    auto other = Fade();
    actions_.PressTrack(kHeight, 0);
    actions_.Begin(&session_, other.get());
    EXPECT_EQ(session_.Calls, (TCalls{"begin", "end"}));
    EXPECT_FALSE(actions_.DraggingKey());
    EXPECT_EQ(actions_.Track(), 0);
    EXPECT_EQ(actions_.Key(), -1);
    // Not an effect of the model: shown, never edited.
    actions_.PressTrack(kAlpha, 0);
    actions_.InsertKey(15.0);
    actions_.OpenValue(kAlpha, 0);
    EXPECT_FALSE(actions_.ValueOpen());
    EXPECT_EQ(session_.Calls, (TCalls{"begin", "end"}));
    // No session: only shown.
    actions_.Begin(nullptr, effect_.get());
    actions_.PressTrack(kAlpha, 0);
    actions_.InsertKey(15.0);
    EXPECT_FALSE(actions_.AskBeforeClosing());
    EXPECT_EQ(session_.Calls, (TCalls{"begin", "end"}));
}

TEST_F(OverlayActionsTest, NudgesMoveTheSelectedKeyByShareOfItsRangeOrByARowEachOneUndoStep) {
    // Height runs -10 .. 10: a small nudge is 0.02, a medium 0.2, a large 2; held to the range.
    struct TCase {
        int Steps;
        TNudgeSize Size;
        float Value;  // the key's value after the nudge, from 0
    };
    const TCase cases[] = {
        {1, TNudgeSize::Small, 0.02f}, {-3, TNudgeSize::Medium, -0.6f}, {2, TNudgeSize::Large, 4.0f},
        {-1, TNudgeSize::Large, -2.0f}, {9, TNudgeSize::Large, 10.0f},  // stops at the top
    };
    for (const TCase& c : cases) {
        ASSERT_TRUE(session_.Apply(edit::TSetKeyValue{0, kHeight, 0, 0.0f}).Ok);
        actions_.SelectKey(kHeight, 0);
        session_.Calls.clear();
        actions_.NudgeValue(c.Steps, c.Size);
        EXPECT_EQ(session_.Calls, TCalls{"set"}) << c.Steps;  // no group: one command, one step
        EXPECT_NEAR(session_.Model().KeyValue(0, kHeight, 0), c.Value, 1e-4f) << c.Steps;
    }

    // In time, by the music's rows: from 15 s to the next row start, back over two, and a key
    // that sits on a row (as read back) goes to the neighbouring row, not to its own.
    const std::vector<TRowMark> rows = {{14.5}, {14.9}, {15.25}, {15.6}, {20.5}};
    actions_.SelectKey(kHeight, 0);
    actions_.NudgeTime(1, rows);
    EXPECT_NEAR(session_.Model().KeySeconds(0, kHeight, 0), 15.25, 1e-4);
    actions_.NudgeTime(1, rows);
    EXPECT_NEAR(session_.Model().KeySeconds(0, kHeight, 0), 15.6, 1e-4);
    actions_.NudgeTime(-1, rows);
    actions_.NudgeTime(-1, rows);
    actions_.NudgeTime(-1, rows);
    EXPECT_NEAR(session_.Model().KeySeconds(0, kHeight, 0), 14.5, 1e-4);
    // Past the effect's end (20 s): refused by the model, the key stays; past the last row nothing
    // happens.
    session_.Refusals.clear();
    actions_.SelectKey(kHeight, 0);
    actions_.NudgeTime(1, {{20.5}});
    EXPECT_EQ(session_.Refusals.size(), 1u);
    EXPECT_NEAR(session_.Model().KeySeconds(0, kHeight, 0), 14.5, 1e-4);
    actions_.SelectKey(kAlpha, 0);
    actions_.NudgeTime(1, {{19.0}, {19.95}});
    actions_.NudgeTime(1, {{19.0}, {19.95}});
    actions_.NudgeTime(1, {{19.0}, {19.95}});  // past the last row: nothing
    EXPECT_NEAR(session_.Model().KeySeconds(0, kAlpha, 0), 19.95, 1e-4);
    EXPECT_EQ(actions_.Key(), 0);
    // Each nudge is an undo step of its own.
    ASSERT_TRUE(session_.Edits().Undo().Ok);
    EXPECT_NEAR(session_.Model().KeySeconds(0, kAlpha, 0), 19.0, 1e-4);
}

TEST_F(OverlayActionsTest, TheInterpolationSwitchIsOneCommandUndoneInOneStep) {
    ASSERT_EQ(Track(kHeight).Smooth, 0);
    actions_.SetInterpolation(kHeight, true);
    EXPECT_EQ(session_.Calls, TCalls{"interpolation"});
    EXPECT_EQ(Track(kHeight).Smooth, 1);
    EXPECT_EQ(actions_.Track(), kHeight);
    EXPECT_EQ(session_.Model().UnsavedCount(), 1);
    ASSERT_TRUE(session_.Edits().Undo().Ok);
    EXPECT_EQ(Track(kHeight).Smooth, 0);
    EXPECT_EQ(session_.Model().UnsavedCount(), 0);
}
