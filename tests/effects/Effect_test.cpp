// The effect base and the effect list; the tracks are tested with the timeline library.
#include "effects/Effect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "common/Exceptions.h"
#include "engine/Console.h"

namespace {

const float kNaN = std::numeric_limits<float>::quiet_NaN();

// Records its Start, Stop, Render and destruction into a shared log.
class TRecordingEffect : public TEffect {
public:
    // The log is held by reference and written to even by the destructor, so it must be declared
    // before the effect and outlive it.
    TRecordingEffect(std::string tag, std::vector<std::string>& log) : tag_(std::move(tag)), log_(log) {}
    ~TRecordingEffect() override { log_.push_back(tag_ + ".destroy"); }
    // std::to_string prints six decimals, which is why the expected entries read like 0.500000.
    void Start(float time) override { log_.push_back(tag_ + ".start " + std::to_string(time)); }
    void Stop() override { log_.push_back(tag_ + ".stop"); }
    void Render(float time) override { log_.push_back(tag_ + ".render " + std::to_string(time)); }

private:
    std::string tag_;
    std::vector<std::string>& log_;
};

// mark is the Console().Count() from before the step under test; lines from earlier tests are left
// out.
std::vector<std::string> ConsoleSince(size_t mark) {
    const std::vector<std::string> lines = Console().Lines();
    return {lines.begin() + long(mark), lines.end()};
}

// The window is given in tenths of a second but the time in seconds, so an EndTime of 100 means 10
// s.
struct TActivityCase {
    const char* Label;
    int32_t StartTime;
    int32_t EndTime;
    float Time;  // demo seconds
    bool Active;
};

TEST(TEffect, UpdateActive_SwitchesOnExactlyInsideTheWindow) {
    // The start belongs to the window and the end does not, so equal limits, as in the creation
    // defaults of -1, are never active. 12.3 as a float is slightly above 12.3 and reaches 123,
    // but only if the product is not rounded back to float first. Comparisons with not-a-number
    // are false, which leaves the effect off.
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
        // IsActiveAt is asked before UpdateActive and must give the same answer without logging
        // anything. An effect that was never on gets no Stop, hence an empty log for the inactive
        // cases.
        EXPECT_EQ(effect.IsActiveAt(c.Time), c.Active) << c.Label;  // what the overlay highlights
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
    // Starts at 0.5 s, stays on at 5 s and stops at 10 s, where the window ends. The update at
    // 10.5 s must not stop it again.
    for (const float t : {0.5f, 5.0f, 10.0f, 10.5f}) effect.UpdateActive(t);
    EXPECT_EQ(log, (std::vector<std::string>{"e.start 0.500000", "e.stop"}));

    // A not-a-number time stops a running effect.
    log.clear();
    // An effect that was stopped can start again when the time goes back into its window.
    effect.UpdateActive(1.0f);
    effect.UpdateActive(kNaN);
    EXPECT_FALSE(effect.Active);
    EXPECT_EQ(log, (std::vector<std::string>{"e.start 1.000000", "e.stop"}));

    // Disabling switches it off without a Stop; it cannot start while disabled.
    log.clear();
    effect.UpdateActive(1.0f);
    // Clearing Enabled takes effect at the next UpdateActive.
    effect.Enabled = false;
    effect.UpdateActive(2.0f);
    EXPECT_FALSE(effect.Active);
    effect.UpdateActive(3.0f);
    EXPECT_FALSE(effect.Active);
    EXPECT_EQ(log, (std::vector<std::string>{"e.start 1.000000"}));
}

// The list works through one effect at a time, so each Start comes directly before that effect's
// first Render and not in a separate pass.
TEST(TEffectList, FrameWalkStartsRightBeforeFirstRenderInListOrder) {
    std::vector<std::string> log;
    {
        TEffectList list;
        for (const char* tag : {"a", "b", "c"}) {
            auto effect = std::make_unique<TRecordingEffect>(tag, log);
            // a runs from 0 to 10 s, b from 1 s to 10 s and c from 0 to 0.5 s. At 0 s, a and c
            // start; at 1 s, b starts and c is stopped without being rendered.
            effect->StartTime = tag[0] == 'b' ? 10 : 0;
            effect->EndTime = tag[0] == 'c' ? 5 : 100;
            // Add returns the index of the new entry, here 0, 1 and 2, and takes over the effect.
            EXPECT_EQ(list.Add(std::move(effect)), tag[0] - 'a');
        }
        EXPECT_EQ(list.Count(), 3);
        UpdateAndRenderEffects(list, 0.0f);
        UpdateAndRenderEffects(list, 1.0f);
        EXPECT_EQ(log, (std::vector<std::string>{"a.start 0.000000", "a.render 0.000000", "c.start 0.000000",
                                                 "c.render 0.000000", "a.render 1.000000", "b.start 1.000000",
                                                 "b.render 1.000000", "c.stop"}));
        // An index equal to the count and a negative one both throw.
        EXPECT_THROW(list.Items(3), TException);
        EXPECT_THROW(list.Items(-1), TException);
        std::vector<int32_t> startTimes;
        for (const TEffect& effect : list) startTimes.push_back(effect.StartTime);
        EXPECT_EQ(startTimes, (std::vector<int32_t>{0, 10, 0}));
        // Cleared as the last step in the block, so that only what the list's destruction logs is
        // left.
        log.clear();
    }
    // Still-active effects get no Stop when the list goes; each is destroyed once, in list order.
    EXPECT_EQ(log, (std::vector<std::string>{"a.destroy", "b.destroy", "c.destroy"}));
}

// A concrete effect in the shape the effect units take: its Create adds its parameters.
class TTwoTrackEffect : public TEffect {
public:
    // A virtual call in a constructor reaches the version of the class being constructed, so this
    // runs the Create below. A class derived from this one would have to call its own Create.
    TTwoTrackEffect() { Create(); }
    void Create() override {
        // The base must come first: it resets the fields and empties Parameters. Without it a
        // second Create would add the two tracks again.
        TEffect::Create();
        Parameters.Add(std::make_unique<TEffectParameter>("X-Position", -10.0f, 10.0f));
        Parameters.Add(std::make_unique<TEffectParameter>("X-Rotation", -180.0f, 180.0f, "\xC2\xB0"));
    }
};

TEST(TEffect, CreateResetsTheFieldsAndRebuildsParameters) {
    TTwoTrackEffect effect;
    // Gives the fields values other than their defaults, so that the checks after Create prove a
    // reset.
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

// The track library has no console; with the effects linked, its lines reach the program's.
TEST(TEffect, TrackLinesReachTheConsole) {
    TTwoTrackEffect effect;
    effect.Name = "fx";
    const size_t mark = Console().Count();
    // The time lies outside the track, yet a value still comes back: 0, the middle of -10 to 10.
    // The only sign is the debug line.
    EXPECT_EQ(effect.Parameters.Items(0).ValueAt(5.0f), 0.0f);  // outside the track's 0..1
    // Writes the effect's own parameters and loads them back, so both tracks are found and the
    // reported count is 2.
    TMemoryStream stream(WriteParameterFile(effect));
    LoadParameters(effect, stream, "fx.dat");
    EXPECT_EQ(ConsoleSince(mark), (std::vector<std::string>{"DEBUG: valueatxlimit exceeded!", "Loading Parameters for fx",
                                                            "  - 2 Parameters"}));
}

}  // namespace
