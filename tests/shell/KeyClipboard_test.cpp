// Copy, cut and paste of picked keys against a stand-in session: the spacing kept, values carried in
// the parameter's units onto a track of another range or another effect, one undo step, and every
// paste that cannot be made refused with its reason and nothing changed.
#include "shell/KeyClipboard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/OverlayActions.h"
#include "support/FakeEditSession.h"
#include "support/TrackSetWriter.h"

namespace {

using TCalls = std::vector<std::string>;

constexpr int kAlpha = 0, kHeight = 1, kDepth = 2, kAngle = 3, kReach = 4;

std::vector<TKeySlot> ManyKeys(int count) {
    std::vector<TKeySlot> keys;
    for (int k = 0; k < count; ++k) keys.push_back({float(k) * 2.0f + 1.0f, 50});
    return keys;
}

// Fade runs 10 to 20 s: Alpha (0 .. 1) with keys at 10 and 20 s, Height (-10 .. 10 m) at 11 s (0 m)
// and 15 s (5 m), Depth (-100 .. 100 m) and Angle (0 .. 360 degrees) without keys, Reach (-100 .. 100 m)
// with a key at 15 s (50 m). Blink runs 30 to 40 s with an Alpha of another range (0 .. 2) and a
// Height holding 199 keys.
class KeyClipboardTest : public ::testing::Test {
protected:
    std::unique_ptr<TTrackSet> fade_ = MakeTrackSet("Fade", 100, 200,
                                                    {{"Alpha", 0, 1, "", {{0, 0}, {500, 100}}},
                                                     {"Height", -10, 10, "m", {{50, 50}, {250, 75}}},
                                                     {"Depth", -100, 100, "m", {}},
                                                     {"Angle", 0, 360, kDegreeUnit, {}},
                                                     {"Reach", -100, 100, "m", {{250, 75}}}});
    std::unique_ptr<TTrackSet> blink_ =
        MakeTrackSet("Blink", 300, 400, {{"Alpha", 0, 2, "", {}}, {"Height", -10, 10, "m", ManyKeys(199)}});
    TFakeEditSession session_{{fade_.get(), blink_.get()}};
    TOverlayActions actions_;
    void SetUp() override { actions_.Begin(&session_, fade_.get()); }
    void Show(const TTrackSet& effect) { actions_.Begin(&session_, &effect); }
    const TTimelineEdit& Model() const { return session_.Model(); }
};

}  // namespace

TEST_F(KeyClipboardTest, APasteKeepsTheSpacingAndTheValuesOnATrackOfAnotherRange) {
    actions_.BandKeys({}, {{kHeight, 0}, {kHeight, 1}});
    actions_.CopyKeys();
    ASSERT_EQ(actions_.Clipboard().Tracks.size(), 1u);
    const TKeyClipboard::TTrack& copied = actions_.Clipboard().Tracks[0];
    EXPECT_EQ(copied.Name, "Height");
    EXPECT_EQ(copied.ValueUnit, "m");
    EXPECT_EQ(copied.MinValue, -10);
    EXPECT_EQ(copied.MaxValue, 10);
    EXPECT_TRUE(session_.Calls.empty());  // copying is no edit

    // Onto Depth at the playhead, 16 s: the keys 4 s apart, 0 m and 5 m, which are 50 % and 52.5 %
    // of Depth's range.
    actions_.PressTrack(kDepth, -1);
    actions_.ReleaseTrack();
    EXPECT_EQ(actions_.PasteKeys(16.0), "");
    EXPECT_EQ(session_.Calls, (TCalls{"begin", "insert", "insert", "end"}));
    ASSERT_EQ(Model().KeyCount(0, kDepth), 2);
    EXPECT_NEAR(Model().KeySeconds(0, kDepth, 0), 16.0, 1e-4);
    EXPECT_NEAR(Model().KeySeconds(0, kDepth, 1), 20.0, 1e-4);
    EXPECT_NEAR(Model().KeyValue(0, kDepth, 1), 5.0f, 1e-4f);
    EXPECT_NEAR(fade_->Parameters.Items(kDepth).Keys[2].Value, 52.5f, 1e-4f);
    // The pasted keys are the picked ones, ready to be dragged into place.
    EXPECT_EQ(actions_.Selection().KeysOf(kDepth), (std::vector<int>{0, 1}));
    EXPECT_EQ(actions_.Selection().Count(), 2);
    ASSERT_TRUE(session_.Edits().Undo().Ok);
    EXPECT_EQ(Model().KeyCount(0, kDepth), 0);

    // Cut: copied and deleted in one step; pasted back where they were.
    session_.Calls.clear();
    actions_.BandKeys({}, {{kHeight, 0}, {kHeight, 1}});
    actions_.CutKeys();
    EXPECT_EQ(session_.Calls, (TCalls{"begin", "delete", "delete", "end"}));
    EXPECT_EQ(Model().KeyCount(0, kHeight), 0);
    actions_.PressTrack(kHeight, -1);
    EXPECT_EQ(actions_.PasteKeys(11.0), "");
    EXPECT_NEAR(Model().KeySeconds(0, kHeight, 1), 15.0, 1e-4);
    EXPECT_NEAR(Model().KeyValue(0, kHeight, 1), 5.0f, 1e-4f);
}

TEST_F(KeyClipboardTest, KeysOfSeveralTracksGoOntoTheTracksOfTheirNamesInAnotherEffect) {
    // Alpha's key at 20 s (1) and Height's at 15 s (5 m): the earliest lands on the playhead.
    actions_.BandKeys({}, {{kAlpha, 1}, {kHeight, 1}});
    actions_.CopyKeys();
    ASSERT_EQ(actions_.Clipboard().Tracks.size(), 2u);
    EXPECT_EQ(actions_.Clipboard().Effect, "Fade");
    Show(*blink_);
    EXPECT_EQ(actions_.Selection().Count(), 0);  // another effect: a fresh selection
    ASSERT_TRUE(session_.Edits().Apply(edit::TDeleteKey{1, kHeight, 198}).Ok);  // room for one more
    EXPECT_EQ(actions_.PasteKeys(31.0), "");
    ASSERT_EQ(Model().KeyCount(1, kAlpha), 1);
    EXPECT_NEAR(Model().KeySeconds(1, kAlpha, 0), 36.0, 1e-4);
    EXPECT_NEAR(Model().KeyValue(1, kAlpha, 0), 1.0f, 1e-5f);  // the same value, half of Blink's Alpha range
    EXPECT_NEAR(blink_->Parameters.Items(kAlpha).Keys[1].Value, 50.0f, 1e-4f);
    EXPECT_EQ(Model().KeyCount(1, kHeight), 199);
    EXPECT_GE(Model().FindKey(1, kHeight, 31.0), 0);
    EXPECT_EQ(Model().UnsavedCount(), 1);  // Blink only: Fade was read, not changed
}

TEST_F(KeyClipboardTest, APasteThatCannotBeMadeSaysWhyAndChangesNothing) {
    struct TCase {
        const char* What;
        std::vector<TSelectedKey> Copied;  // of Fade
        bool IntoBlink;
        int Track;       // the selected track pasted onto (one copied track)
        double Seconds;  // the playhead
        const char* Reason;
    };
    const TCase cases[] = {
        {"another unit", {{kHeight, 0}}, false, kAngle, 12.0, "\"Angle\" counts in \"\xC2\xB0\", the keys copied from \"Height\" in \"m\""},
        {"a value outside the range", {{kReach, 0}}, false, kHeight, 12.0, "value 50 is outside \"Height\"'s range -10 .. 10"},
        {"beyond the effect's end", {{kHeight, 0}, {kHeight, 1}}, false, kDepth, 17.0, "a key at 21 s would be outside \"Fade\"'s span 10 .. 20 s"},
        {"before its start", {{kHeight, 0}}, true, kHeight, 29.5, "outside \"Blink\"'s span 30 .. 40 s"},
        {"a key already there", {{kHeight, 0}, {kHeight, 1}}, false, kHeight, 11.0, "\"Height\" already has a key at 11 s"},
        {"too many keys", {{kHeight, 0}, {kHeight, 1}}, true, kHeight, 30.5, "\"Height\" would hold 201 keys, at most 200 fit"},
        {"a track name the effect lacks", {{kReach, 0}, {kHeight, 0}}, true, kAlpha, 31.0, "\"Blink\" has no track \"Reach\" for the copied keys"},
    };
    TOverlayActions fresh;
    fresh.Begin(&session_, fade_.get());
    EXPECT_EQ(fresh.PasteKeys(12.0), "nothing copied");
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        Show(*fade_);
        actions_.BandKeys({}, c.Copied);
        actions_.CopyKeys();
        Show(c.IntoBlink ? *blink_ : *fade_);
        actions_.PressTrack(c.Track, -1);
        const TEffectTracksState before = Model().Snapshot(c.IntoBlink ? 1 : 0);
        session_.Calls.clear();
        const std::string why = actions_.PasteKeys(c.Seconds);
        EXPECT_NE(why, "");
        EXPECT_NE(why.find(c.Reason), std::string::npos) << why;
        EXPECT_TRUE(session_.Calls.empty());
        EXPECT_EQ(Model().Snapshot(c.IntoBlink ? 1 : 0), before);
        Show(*blink_);  // a fresh selection for the next case
    }
}
