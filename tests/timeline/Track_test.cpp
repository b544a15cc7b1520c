// The keyframe tracks, the track list and the curves between keys.
#include "timeline/Track.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "common/Exceptions.h"
#include "timeline/Interpolation.h"
#include "timeline/TimelineLogCapture.h"

namespace {

// Stands for a time that is neither inside nor outside the track, since every ordered comparison
// with it is false.
const float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST(TEffectParameterList, FindMatchesTheFirstExactName) {
    TEffectParameterList list;
    list.Add(std::make_unique<TEffectParameter>("Light", 0.0f, 1.0f));
    list.Add(std::make_unique<TEffectParameter>("Frame", 0.0f, 2.0f));
    // The maximum values 2 and 3 tell the two tracks of the same name apart.
    list.Add(std::make_unique<TEffectParameter>("Frame", 0.0f, 3.0f));
    ASSERT_NE(list.Find("Frame"), nullptr);
    EXPECT_EQ(list.Find("Frame")->MaxValue, 2.0f);
    // Names must match exactly: another case, a trailing space or an empty name finds nothing, and
    // the answer is null without an exception.
    EXPECT_EQ(list.Find("frame"), nullptr);
    EXPECT_EQ(list.Find("Frame "), nullptr);
    EXPECT_EQ(list.Find(""), nullptr);
    // Three tracks have the indexes 0 to 2, so 3 is the first one past the end.
    EXPECT_THROW(list.Items(3), TException);
    EXPECT_THROW(list.Items(-1), TException);
}

TEST(TEffectParameterList, RangeForWalksTheTracksInOrderByReference) {
    TEffectParameterList list;
    for (const char* name : {"a", "b", "c"}) list.Add(std::make_unique<TEffectParameter>(name, 0.0f, 1.0f));
    std::string names;
    for (TEffectParameter& parameter : list) {
        names += parameter.Name;
        // Written through the loop variable and read back through Items below. A loop that handed
        // out copies would leave the tracks unchanged.
        parameter.Smooth = 1;
    }
    EXPECT_EQ(names, "abc");
    for (int i = 0; i < list.Count(); ++i) EXPECT_EQ(list.Items(i).Smooth, 1) << i;
    list.Clear();
    EXPECT_EQ(list.begin(), list.end());
}

// A track as its file would leave it: range, time range, keys in slots 1..n and the two end copies.
TEffectParameter MakeTrack(float minValue, float maxValue, float trackStart, float trackEnd,
                           std::vector<TKeySlot> keys, bool smooth = false) {
    // The keys must come in time order and number at most kMaxKeyCount, because they are put into
    // the slots just as given.
    TEffectParameter parameter("p", minValue, maxValue);
    parameter.TrackStart = trackStart;
    parameter.TrackEnd = trackEnd;
    parameter.Smooth = smooth;
    parameter.KeyCount = int32_t(keys.size());
    for (size_t i = 0; i < keys.size(); ++i) parameter.Keys[i + 1] = keys[i];
    // An empty vector has no front or back to copy, so a keyless track keeps the slots it was made
    // with.
    if (!keys.empty()) {
        parameter.Keys[0] = keys.front();
        parameter.Keys[keys.size() + 1] = keys.back();
    }
    return parameter;
}

struct TValueCase {
    const char* Label;
    TEffectParameter Parameter;
    float T;  // tenths of a second
    float Expected;
    // Zero asks for exact equality. The smooth cases at a quarter need a small tolerance for the
    // rounding of the curve.
    float Tolerance;
    bool OutOfRangeMessage;
};

TEST(TEffectParameter, ValueAt_FollowsTheKeys) {
    const std::vector<TKeySlot> ramp = {{0, 0}, {500, 100}};
    // T is first turned into 0 .. 500 across the track, then the percent found there into the
    // range. Linear at 25 of 0 .. 100: key time 125, 25 percent, -5 in -10 .. 10. On the track 100
    // .. 300, T = 150 is also 125 and gives 50 of 200. Outside the track the answer is 0 with a
    // log line, even where MinValue is -10. Before the first key, without keys or at not-a-number
    // it is MinValue, with no line.
    const TValueCase cases[] = {
        {"linear, middle", MakeTrack(-10, 10, 0, 100, ramp), 50, 0.0f, 0, false},
        {"linear, quarter", MakeTrack(-10, 10, 0, 100, ramp), 25, -5.0f, 0, false},
        {"smooth, middle", MakeTrack(-10, 10, 0, 100, ramp, true), 50, 0.0f, 0, false},
        // 25 + sin(pi / 4) x (-100 + 50) / 8 = 20.5806 percent of -10..10.
        {"smooth, quarter", MakeTrack(-10, 10, 0, 100, ramp, true), 25, -5.88388f, 2e-5f, false},
        // F = 0.5 with P0..P3 = 0, 0, 100, 0: 50 + ((0 - 0 - 100) + (0 - 0 + 300 - 0) x 0.5) / 8.
        {"smooth with a falling neighbour", MakeTrack(0, 100, 0, 100, {{0, 0}, {250, 100}, {500, 0}}, true), 25,
         56.25f, 2e-5f, false},
        {"linear on a track not starting at 0", MakeTrack(0, 200, 100, 300, ramp), 150, 50.0f, 0, false},
        {"before the first key gives MinValue", MakeTrack(-10, 10, 0, 100, {{100, 30}, {500, 100}}), 10, -10.0f, 0,
         false},
        {"on an inner key", MakeTrack(0, 100, 0, 100, {{0, 0}, {250, 50}, {500, 0}}), 50, 50.0f, 0, false},
        {"before TrackStart", MakeTrack(-10, 10, 0, 100, ramp), -0.5f, 0.0f, 0, true},
        {"after TrackEnd", MakeTrack(-10, 10, 0, 100, ramp), 100.5f, 0.0f, 0, true},
        {"new parameter outside 0..1", TEffectParameter(), 1.5f, 0.0f, 0, true},
        {"new parameter inside 0..1: keyless track", TEffectParameter(), 0.5f, -1.0f, 0, false},
        {"not-a-number time finds no segment", MakeTrack(-10, 10, 0, 100, ramp), kNaN, -10.0f, 0, false},
        // Zero-length segments give their first key's value, never an infinity or not-a-number.
        {"two keys at one time", MakeTrack(0, 100, 0, 100, {{0, 0}, {250, 40}, {250, 80}, {500, 100}}), 50, 40.0f, 0,
         false},
        {"after the last key", MakeTrack(0, 100, 0, 100, {{0, 0}, {400, 60}}), 90, 60.0f, 0, false},
        {"at TrackEnd on the last key", MakeTrack(-10, 10, 0, 100, ramp), 100, 10.0f, 0, false},
        {"a single key", MakeTrack(0, 100, 0, 100, {{100, 30}}), 80, 30.0f, 0, false},
    };
    for (const TValueCase& c : cases) {
        // Made anew for each case: its constructor clears the collected lines, so one case's
        // message cannot count for the next.
        const TTimelineLogCapture log;
        const float value = c.Parameter.ValueAt(c.T);
        if (c.Tolerance == 0)
            EXPECT_EQ(value, c.Expected) << c.Label;
        else
            EXPECT_NEAR(value, c.Expected, c.Tolerance) << c.Label;
        EXPECT_EQ(log.Lines(), c.OutOfRangeMessage ? std::vector<std::string>{"DEBUG: valueatxlimit exceeded!"}
                                                          : std::vector<std::string>{})
            << c.Label;
    }
}

// Two keys at one time are a jump: the pair holds only at its own moment, and the curve goes on from
// the second key. The walk cycles are authored as saw-tooths (100 % and 0 % at one time, then the next
// cycle), so a pair taken for every later time would freeze the walk after its first cycle.
TEST(TEffectParameter, ValueAt_ZeroLengthSegmentsHoldOnlyAtTheirOwnTime) {
    // Track 0..100 tenths, so U = 5 T.
    const std::vector<TKeySlot> sawTooth = {{0, 0}, {100, 100}, {100, 0}, {200, 100}, {200, 0}, {300, 100}};
    const std::vector<TKeySlot> pairAtStart = {{0, 80}, {0, 0}, {500, 100}};
    const std::vector<TKeySlot> pairInMiddle = {{0, 0}, {250, 40}, {250, 80}, {500, 100}};
    const std::vector<TKeySlot> pairAtEnd = {{0, 0}, {500, 100}, {500, 20}};
    const struct {
        const char* Label;
        std::vector<TKeySlot> Keys;
        float T;
        float Expected;  // percent, range 0..100
    } cases[] = {
        {"saw-tooth, first cycle", sawTooth, 10, 50},
        {"saw-tooth, at the first jump", sawTooth, 20, 100},
        {"saw-tooth, just after the first jump", sawTooth, 21, 5},
        {"saw-tooth, second cycle", sawTooth, 30, 50},
        {"saw-tooth, at the second jump", sawTooth, 40, 100},
        {"saw-tooth, third cycle", sawTooth, 50, 50},
        {"saw-tooth, on the last key", sawTooth, 60, 100},
        {"saw-tooth, the copy holds the last key beyond it", sawTooth, 80, 100},
        {"pair at the start, at its time", pairAtStart, 0, 80},
        {"pair at the start, after it", pairAtStart, 50, 50},
        {"pair in the middle, at its time", pairInMiddle, 50, 40},
        {"pair in the middle, after it", pairInMiddle, 75, 90},
        {"pair in the middle, before it", pairInMiddle, 25, 20},
        {"pair at the end, at its time", pairAtEnd, 100, 100},
        {"pair at the end, before it", pairAtEnd, 50, 50},
        {"a single key holds after it", {{100, 30}}, 100, 30},
        {"a single key, before it", {{100, 30}}, 10, 0},
        {"no keys", {}, 50, 0},
        {"no keys, at 0", {}, 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MakeTrack(0, 100, 0, 100, c.Keys).ValueAt(c.T), c.Expected) << c.Label;
        // The smooth curve passes the same keys and stays finite around the jumps.
        const float smooth = MakeTrack(0, 100, 0, 100, c.Keys, true).ValueAt(c.T);
        EXPECT_TRUE(std::isfinite(smooth)) << c.Label;
        if (c.T == 0 || c.T == 20 || c.T == 40 || c.T == 60 || c.T == 80) {
            EXPECT_EQ(smooth, c.Expected) << c.Label;
        }
    }

    // Between jumps the nearest key is one of the segment's own keys, not the pair behind it.
    const TEffectParameter walk = MakeTrack(0, 100, 0, 100, sawTooth);
    const struct {
        float T;
        int Expected;
    } nearest[] = {{20, 1}, {22, 2}, {30, 2}, {38, 3}, {42, 4}, {58, 5}, {90, 6}};
    for (const auto& c : nearest) EXPECT_EQ(walk.NearestKey(c.T), c.Expected) << "T = " << c.T;
}

TEST(TEffectParameter, ValueAt_SmoothTrackStaysOnItsKeysAndBendsBetween) {
    const TEffectParameter linear = MakeTrack(0, 100, 0, 100, {{0, 0}, {250, 100}, {500, 0}});
    const TEffectParameter smooth = MakeTrack(0, 100, 0, 100, {{0, 0}, {250, 100}, {500, 0}}, true);
    // These times fall on the keys at 0, 250 and 500, where both kinds of track must agree
    // exactly.
    for (const float t : {0.0f, 50.0f, 100.0f}) EXPECT_EQ(smooth.ValueAt(t), linear.ValueAt(t)) << t;
    // Halfway up, the linear track gives 50 and the smooth one 56.25, because the falling key
    // beyond the peak bends the curve upwards. T = 75 mirrors this.
    EXPECT_GT(smooth.ValueAt(25), linear.ValueAt(25));
    EXPECT_GT(smooth.ValueAt(75), linear.ValueAt(75));
}

TEST(TEffectParameter, NearestKey_PicksTheCloserKeyAndTheEarlierOnATie) {
    // Keys at 0, 100 and 500 of the track, i.e. T = 0, 20 and 100 tenths.
    const TEffectParameter track = MakeTrack(0, 100, 0, 100, {{0, 10}, {100, 20}, {500, 30}});
    const struct {
        float T;
        int Expected;
    } cases[] = {{0, 0}, {10, 0}, {10.5f, 1}, {20, 1}, {60, 1}, {61, 2}, {100, 2}, {-1, 0}, {101, 0}, {kNaN, 0}};
    // T = 10 is key time 50, as far from 0 as from 100, and the earlier key wins. T = 60 is 300,
    // again a tie. T = 61 is 305, which is 205 from key 1 and 195 from key 2. Times outside the
    // track and not-a-number give key 0.
    for (const auto& c : cases) EXPECT_EQ(track.NearestKey(c.T), c.Expected) << "T = " << c.T;

    // Beyond the last key the nearest "key" is the copy after it, numbered KeyCount.
    const TEffectParameter early = MakeTrack(0, 100, 0, 100, {{0, 10}, {400, 20}});
    // T = 90 is key time 450, past the last key at 400. Key k lives in slot k + 1, so the copy in
    // slot 3 is number 2.
    EXPECT_EQ(early.NearestKey(90), 2);
}

TEST(TEffectParameter, SetKeyValue_LeavesTheEndCopiesAlone) {
    TEffectParameter track = MakeTrack(-10, 10, 0, 100, {{0, 0}, {500, 100}}, true);
    // The same track built with 50 percent from the start, so that its front copy is 50 too. It
    // shows what the curve would be if the copy followed the edit.
    const TEffectParameter authored = MakeTrack(-10, 10, 0, 100, {{0, 50}, {500, 100}}, true);

    track.SetKeyValue(0, 0.0f);
    // 0.0 is the middle of -10 .. 10 and is stored as 50 percent.
    EXPECT_EQ(track.Keys[1].Value, 50.0f);
    EXPECT_EQ(track.KeyValue(0), 0.0f);
    EXPECT_EQ(track.Keys[0].Value, 0.0f);
    // Number -1 is slot 0, the front copy. It still holds 0 percent, which reads as -10.
    EXPECT_EQ(track.KeyValue(-1), -10.0f);
    // The smooth curve of the first segment still bends towards the old copy.
    EXPECT_NE(track.ValueAt(25), authored.ValueAt(25));

    // Beyond the last key, the nearest key is the copy: an edit there changes only the copy.
    TEffectParameter early = MakeTrack(0, 100, 0, 100, {{0, 10}, {400, 20}});
    const int K = early.NearestKey(90);
    early.SetKeyValue(K, 70.0f);
    EXPECT_EQ(early.KeyValue(K), 70.0f);
    EXPECT_EQ(early.KeyValue(1), 20.0f);
    // Past the last key the curve holds that key's value, 20. The 70 now in the copy does not
    // show.
    EXPECT_EQ(early.ValueAt(90), 20.0f);

    // Numbers with no slot read as MinValue and change nothing.
    const auto before = early.Keys;
    early.SetKeyValue(-2, 1.0f);
    // Slots end at number kMaxKeyCount, the copy after the last key of a full track. The numbers
    // on either side, -2 and kMaxKeyCount + 1, have no slot.
    early.SetKeyValue(kMaxKeyCount + 1, 1.0f);
    EXPECT_EQ(std::memcmp(before.data(), early.Keys.data(), sizeof before), 0);
    EXPECT_EQ(early.KeyValue(-2), 0.0f);
    EXPECT_EQ(early.KeyValue(kMaxKeyCount + 1), 0.0f);
    early.SetKeyValue(kMaxKeyCount, 50.0f);
    EXPECT_EQ(early.Keys[kKeySlotCount - 1].Value, 50.0f);
}

TEST(Interpolation, CurvesPassThroughBothKeys) {
    const struct {
        double P0, P1, P2, P3;
    } cases[] = {{0, 0, 100, 100}, {-30, 10, -70, 5}, {100, 0, 0, 100}};
    for (const auto& c : cases) {
        // The linear curve must hit both keys exactly. The smooth one is allowed a rounding error
        // of 1e-12.
        EXPECT_EQ(LinearInterpolate(0, c.P1, c.P2), c.P1);
        EXPECT_EQ(LinearInterpolate(1, c.P1, c.P2), c.P2);
        EXPECT_NEAR(SmoothInterpolate(0, c.P0, c.P1, c.P2, c.P3), c.P1, 1e-12);
        EXPECT_NEAR(SmoothInterpolate(1, c.P0, c.P1, c.P2, c.P3), c.P2, 1e-12);
    }
    // A quarter of the way from 20 to 60 is 20 + 0.25 x 40 = 30.
    EXPECT_EQ(LinearInterpolate(0.25, 20, 60), 30.0);
    // Equal neighbours around a flat segment bend it by (2 P1 - P0 - P2) / 8 at the middle.
    EXPECT_NEAR(SmoothInterpolate(0.5, 100, 0, 0, 100), -12.5, 1e-12);
}

}  // namespace

TEST(TEffectParameter, KeyPositionsAndPercentagesTurnIntoSecondsAndUnitsAndBack) {
    const TEffectParameter track = MakeTrack(-10, 30, 100, 300, {{0, 0}, {500, 100}});
    struct TCase {
        double Seconds;
        float Position;
    };
    for (const TCase& c : std::vector<TCase>{{10.0, 0}, {15.0, 125}, {20.0, 250}, {30.0, 500}, {5.0, -125}, {31.0, 525}}) {
        EXPECT_FLOAT_EQ(track.PositionAt(c.Seconds), c.Position) << c.Seconds;
        EXPECT_DOUBLE_EQ(track.SecondsAt(c.Position), c.Seconds) << c.Position;
    }
    struct TUnitCase {
        float Value;
        float Percent;
    };
    for (const TUnitCase& c : std::vector<TUnitCase>{{-10, 0}, {10, 50}, {30, 100}, {0, 25}, {-14, -10}}) {
        EXPECT_FLOAT_EQ(track.PercentOf(c.Value), c.Percent) << c.Value;
        EXPECT_FLOAT_EQ(track.ValueOfPercent(c.Percent), c.Value) << c.Percent;
    }
    // A key put at an awkward time with PositionAt is hit there exactly by the playback's own
    // arithmetic: the value at that time is the key's, not a neighbour's blend.
    TEffectParameter keyed = MakeTrack(0, 100, 100, 300, {{0, 0}, {500, 100}});
    const double seconds = 13.37;
    keyed.Keys[2] = {keyed.PositionAt(seconds), 80};
    keyed.Keys[3] = {500, 100};
    keyed.Keys[4] = keyed.Keys[3];
    keyed.KeyCount = 3;
    EXPECT_FLOAT_EQ(keyed.ValueAt(float(seconds * 10.0)), 80.0f);
}
