// The effect base, the effect list and the keyframe tracks.
#include "effects/Effect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "common/Exceptions.h"
#include "effects/Interpolation.h"
#include "engine/Console.h"

namespace {

const float kNaN = std::numeric_limits<float>::quiet_NaN();

// Records its Start, Stop, Render and destruction into a shared log.
class TRecordingEffect : public TEffect {
public:
    TRecordingEffect(std::string tag, std::vector<std::string>& log) : tag_(std::move(tag)), log_(log) {}
    ~TRecordingEffect() override { log_.push_back(tag_ + ".destroy"); }
    void Start(float time) override { log_.push_back(tag_ + ".start " + std::to_string(time)); }
    void Stop() override { log_.push_back(tag_ + ".stop"); }
    void Render(float time) override { log_.push_back(tag_ + ".render " + std::to_string(time)); }

private:
    std::string tag_;
    std::vector<std::string>& log_;
};

std::vector<std::string> ConsoleSince(size_t mark) {
    const std::vector<std::string> lines = Console().Lines();
    return {lines.begin() + long(mark), lines.end()};
}

struct TActivityCase {
    const char* Label;
    int32_t StartTime;
    int32_t EndTime;
    float Time;  // demo seconds
    bool Active;
};

TEST(TEffect, UpdateActive_SwitchesOnExactlyInsideTheWindow) {
    const TActivityCase cases[] = {
        {"start equals end", 50, 50, 5.0f, false},
        {"creation defaults at 0", -1, -1, 0.0f, false},
        {"creation defaults at -0.1 s", -1, -1, -0.1f, false},
        {"0..100 at 0", 0, 100, 0.0f, true},
        {"0..100 just below 10 s", 0, 100, std::nextafter(10.0f, 0.0f), true},
        {"0..100 at 10 s is over", 0, 100, 10.0f, false},
        {"123 at 12.3 (a float just above 12.3)", 123, 200, 12.3f, true},
        {"123 at the float below 12.3", 123, 200, std::nextafter(12.3f, 0.0f), false},
        // 0.7 as a float is just below 0.7; times ten in float arithmetic rounds up to exactly 7.
        {"7 at 0.7: extended precision stays below 7", 7, 100, 0.7f, false},
        {"7 at the float above 0.7", 7, 100, std::nextafter(0.7f, 1.0f), true},
        {"not-a-number time", -100, 100, kNaN, false},
    };
    for (const TActivityCase& c : cases) {
        std::vector<std::string> log;
        TRecordingEffect effect("e", log);
        effect.StartTime = c.StartTime;
        effect.EndTime = c.EndTime;
        effect.UpdateActive(c.Time);
        EXPECT_EQ(effect.Active, c.Active) << c.Label;
        EXPECT_EQ(log.size(), c.Active ? 1u : 0u) << c.Label;
    }
}

TEST(TEffect, UpdateActive_StartsAndStopsOnceAndHonoursEnabled) {
    std::vector<std::string> log;
    TRecordingEffect effect("e", log);
    effect.StartTime = 0;
    effect.EndTime = 100;
    for (const float t : {0.5f, 5.0f, 10.0f, 10.5f}) effect.UpdateActive(t);
    EXPECT_EQ(log, (std::vector<std::string>{"e.start 0.500000", "e.stop"}));

    // A not-a-number time stops a running effect.
    log.clear();
    effect.UpdateActive(1.0f);
    effect.UpdateActive(kNaN);
    EXPECT_FALSE(effect.Active);
    EXPECT_EQ(log, (std::vector<std::string>{"e.start 1.000000", "e.stop"}));

    // Disabling switches it off without a Stop; it cannot start while disabled.
    log.clear();
    effect.UpdateActive(1.0f);
    effect.Enabled = false;
    effect.UpdateActive(2.0f);
    EXPECT_FALSE(effect.Active);
    effect.UpdateActive(3.0f);
    EXPECT_FALSE(effect.Active);
    EXPECT_EQ(log, (std::vector<std::string>{"e.start 1.000000"}));
}

TEST(TEffectList, FrameWalkStartsRightBeforeFirstRenderInListOrder) {
    std::vector<std::string> log;
    {
        TEffectList list;
        for (const char* tag : {"a", "b", "c"}) {
            auto effect = std::make_unique<TRecordingEffect>(tag, log);
            effect->StartTime = tag[0] == 'b' ? 10 : 0;
            effect->EndTime = tag[0] == 'c' ? 5 : 100;
            EXPECT_EQ(list.Add(std::move(effect)), tag[0] - 'a');
        }
        EXPECT_EQ(list.Count(), 3);
        UpdateAndRenderEffects(list, 0.0f);
        UpdateAndRenderEffects(list, 1.0f);
        EXPECT_EQ(log, (std::vector<std::string>{"a.start 0.000000", "a.render 0.000000", "c.start 0.000000",
                                                 "c.render 0.000000", "a.render 1.000000", "b.start 1.000000",
                                                 "b.render 1.000000", "c.stop"}));
        EXPECT_THROW(list.Items(3), TException);
        EXPECT_THROW(list.Items(-1), TException);
        log.clear();
    }
    // Still-active effects get no Stop when the list goes; each is destroyed once, in list order.
    EXPECT_EQ(log, (std::vector<std::string>{"a.destroy", "b.destroy", "c.destroy"}));
}

// A concrete effect in the shape the effect units take: its Create adds its parameters.
class TTwoTrackEffect : public TEffect {
public:
    TTwoTrackEffect() { Create(); }
    void Create() override {
        TEffect::Create();
        Parameters.Add(std::make_unique<TEffectParameter>("X-Position", -10.0f, 10.0f));
        Parameters.Add(std::make_unique<TEffectParameter>("X-Rotation", -180.0f, 180.0f, "\xC2\xB0"));
    }
};

TEST(TEffect, CreateResetsTheFieldsAndRebuildsParameters) {
    TTwoTrackEffect effect;
    effect.Active = true;
    effect.Name = "scene";
    effect.StartTime = 5;
    effect.Enabled = false;
    effect.Scale = {2, 2, 2};
    effect.Create();
    EXPECT_FALSE(effect.Active);
    EXPECT_EQ(effect.Name, "");
    EXPECT_EQ(effect.StartTime, -1);
    EXPECT_EQ(effect.EndTime, -1);
    EXPECT_TRUE(effect.Enabled);
    EXPECT_EQ(effect.Scale.X, 1.0f);
    ASSERT_EQ(effect.Parameters.Count(), 2);
    EXPECT_EQ(effect.Parameters.Items(1).MaxValue, 180.0f);
}

TEST(TEffectParameterList, FindMatchesTheFirstExactName) {
    TEffectParameterList list;
    list.Add(std::make_unique<TEffectParameter>("Light", 0.0f, 1.0f));
    list.Add(std::make_unique<TEffectParameter>("Frame", 0.0f, 2.0f));
    list.Add(std::make_unique<TEffectParameter>("Frame", 0.0f, 3.0f));
    ASSERT_NE(list.Find("Frame"), nullptr);
    EXPECT_EQ(list.Find("Frame")->MaxValue, 2.0f);
    EXPECT_EQ(list.Find("frame"), nullptr);
    EXPECT_EQ(list.Find("Frame "), nullptr);
    EXPECT_EQ(list.Find(""), nullptr);
    EXPECT_THROW(list.Items(3), TException);
}

// A track as its file would leave it: range, time range, keys in slots 1..n and the two end copies.
TEffectParameter MakeTrack(float minValue, float maxValue, float trackStart, float trackEnd,
                           std::vector<TKeySlot> keys, bool smooth = false) {
    TEffectParameter parameter("p", minValue, maxValue);
    parameter.TrackStart = trackStart;
    parameter.TrackEnd = trackEnd;
    parameter.Smooth = smooth;
    parameter.KeyCount = int32_t(keys.size());
    for (size_t i = 0; i < keys.size(); ++i) parameter.Keys[i + 1] = keys[i];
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
    float Tolerance;
    bool OutOfRangeMessage;
};

TEST(TEffectParameter, ValueAt_FollowsTheKeys) {
    const std::vector<TKeySlot> ramp = {{0, 0}, {500, 100}};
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
        const size_t mark = Console().Count();
        const float value = c.Parameter.ValueAt(c.T);
        if (c.Tolerance == 0)
            EXPECT_EQ(value, c.Expected) << c.Label;
        else
            EXPECT_NEAR(value, c.Expected, c.Tolerance) << c.Label;
        EXPECT_EQ(ConsoleSince(mark), c.OutOfRangeMessage ? std::vector<std::string>{"DEBUG: valueatxlimit exceeded!"}
                                                          : std::vector<std::string>{})
            << c.Label;
    }
}

TEST(TEffectParameter, ValueAt_SmoothTrackStaysOnItsKeysAndBendsBetween) {
    const TEffectParameter linear = MakeTrack(0, 100, 0, 100, {{0, 0}, {250, 100}, {500, 0}});
    const TEffectParameter smooth = MakeTrack(0, 100, 0, 100, {{0, 0}, {250, 100}, {500, 0}}, true);
    for (const float t : {0.0f, 50.0f, 100.0f}) EXPECT_EQ(smooth.ValueAt(t), linear.ValueAt(t)) << t;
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
    for (const auto& c : cases) EXPECT_EQ(track.NearestKey(c.T), c.Expected) << "T = " << c.T;

    // Beyond the last key the nearest "key" is the copy after it, numbered KeyCount.
    const TEffectParameter early = MakeTrack(0, 100, 0, 100, {{0, 10}, {400, 20}});
    EXPECT_EQ(early.NearestKey(90), 2);
}

TEST(TEffectParameter, SetKeyValue_LeavesTheEndCopiesAlone) {
    TEffectParameter track = MakeTrack(-10, 10, 0, 100, {{0, 0}, {500, 100}}, true);
    const TEffectParameter authored = MakeTrack(-10, 10, 0, 100, {{0, 50}, {500, 100}}, true);

    track.SetKeyValue(0, 0.0f);
    EXPECT_EQ(track.Keys[1].Value, 50.0f);
    EXPECT_EQ(track.KeyValue(0), 0.0f);
    EXPECT_EQ(track.Keys[0].Value, 0.0f);
    EXPECT_EQ(track.KeyValue(-1), -10.0f);
    // The smooth curve of the first segment still bends towards the old copy.
    EXPECT_NE(track.ValueAt(25), authored.ValueAt(25));

    // Beyond the last key, the nearest key is the copy: an edit there changes only the copy.
    TEffectParameter early = MakeTrack(0, 100, 0, 100, {{0, 10}, {400, 20}});
    const int K = early.NearestKey(90);
    early.SetKeyValue(K, 70.0f);
    EXPECT_EQ(early.KeyValue(K), 70.0f);
    EXPECT_EQ(early.KeyValue(1), 20.0f);
    EXPECT_EQ(early.ValueAt(90), 20.0f);

    // Numbers with no slot read as MinValue and change nothing.
    const auto before = early.Keys;
    early.SetKeyValue(-2, 1.0f);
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
        EXPECT_EQ(LinearInterpolate(0, c.P1, c.P2), c.P1);
        EXPECT_EQ(LinearInterpolate(1, c.P1, c.P2), c.P2);
        EXPECT_NEAR(SmoothInterpolate(0, c.P0, c.P1, c.P2, c.P3), c.P1, 1e-12);
        EXPECT_NEAR(SmoothInterpolate(1, c.P0, c.P1, c.P2, c.P3), c.P2, 1e-12);
    }
    EXPECT_EQ(LinearInterpolate(0.25, 20, 60), 30.0);
    // Equal neighbours around a flat segment bend it by (2 P1 - P0 - P2) / 8 at the middle.
    EXPECT_NEAR(SmoothInterpolate(0.5, 100, 0, 0, 100), -12.5, 1e-12);
}

}  // namespace
