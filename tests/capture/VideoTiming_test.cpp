// The export's arithmetic of time: frame rates and seconds read exactly, the frames of a range, and
// the sound samples of each frame, which must never drift however long the range.
#include "VideoTiming.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

TEST(VideoTiming, FrameRatesAreReadAsExactFractions) {
    struct TCase {
        const char* Text;
        std::optional<TFrameRate> Expected;
    };
    const TCase cases[] = {
        {"60", TFrameRate{60, 1}},
        {"25", TFrameRate{25, 1}},
        {"60000/1001", TFrameRate{60000, 1001}},
        {"30000/1001", TFrameRate{30000, 1001}},
        {"50/2", TFrameRate{25, 1}},
        {"59.94", TFrameRate{60000, 1001}},
        {"29.97", TFrameRate{30000, 1001}},
        {"23.976", TFrameRate{24000, 1001}},
        {"12.5", TFrameRate{25, 2}},
        {"24.0", TFrameRate{24, 1}},
        {"0", std::nullopt},
        {"0/1", std::nullopt},
        {"1/0", std::nullopt},
        {"-30", std::nullopt},
        {"1001", std::nullopt},
        {"30fps", std::nullopt},
        {"", std::nullopt},
        {"1.5/2", std::nullopt},
        {"nan", std::nullopt},
        {"1e3", std::nullopt},
    };
    for (const TCase& c : cases) {
        const auto rate = ParseFrameRate(c.Text);
        ASSERT_EQ(rate.has_value(), c.Expected.has_value()) << c.Text;
        if (!rate) continue;
        EXPECT_EQ(rate->Numerator, c.Expected->Numerator) << c.Text;
        EXPECT_EQ(rate->Denominator, c.Expected->Denominator) << c.Text;
    }
}

TEST(VideoTiming, SecondsAreReadExactlyAndSignsAreSeen) {
    bool negative = false;
    auto seconds = ParseSeconds("12.25", negative);
    ASSERT_TRUE(seconds);
    EXPECT_EQ(seconds->Numerator, 49);
    EXPECT_EQ(seconds->Denominator, 4);
    EXPECT_FALSE(negative);
    seconds = ParseSeconds("-1", negative);
    ASSERT_TRUE(seconds);
    EXPECT_TRUE(negative);
    for (const char* bad : {"", ".", "1.2.3", "inf", "1e2", "12s", "0.0000000001", "1000000"})
        EXPECT_FALSE(ParseSeconds(bad, negative)) << bad;
}

TEST(VideoTiming, AProductionsTimeIsTheDecimalItWasWrittenAs) {
    struct TCase {
        float Seconds;
        TFraction Expected;
    };
    for (const TCase& c : {TCase{224.0f, {224, 1}}, {30.5f, {61, 2}}, {0.1f, {1, 10}}, {-1.0f, {0, 1}}}) {
        const TFraction seconds = SecondsOfFloat(c.Seconds);
        EXPECT_EQ(seconds.Numerator, c.Expected.Numerator) << c.Seconds;
        EXPECT_EQ(seconds.Denominator, c.Expected.Denominator) << c.Seconds;
    }
}

TEST(VideoTiming, ARangeHoldsTheFramesWhoseTimesFallInside) {
    // At 60 fps, [1, 2) holds frames 60..119; at 59.94, frame n shows n * 1001 / 60000 s.
    TFrameRange range = FramesInRange({1, 1}, {2, 1}, {60, 1});
    EXPECT_EQ(range.FirstFrame, 60);
    EXPECT_EQ(range.EndFrame, 120);
    range = FramesInRange({1, 1}, {2, 1}, {60000, 1001});
    EXPECT_EQ(range.FirstFrame, 60);   // 59 * 1001 / 60000 < 1 <= 60 * 1001 / 60000
    EXPECT_EQ(range.EndFrame, 120);    // 119.88: frame 119 at 1.985 s is the last before 2 s
    range = FramesInRange({0, 1}, {224, 1}, {60, 1});
    EXPECT_EQ(range.FrameCount(), 13440);
    // A start between two frames begins at the next one.
    EXPECT_EQ(FramesInRange({1, 100}, {1, 1}, {25, 1}).FirstFrame, 1);
}

TEST(VideoTiming, SampleCountsStayExactOverLongRangesAtEveryRate) {
    const TFrameRate rates[] = {{24, 1}, {25, 1}, {30, 1}, {50, 1}, {60000, 1001}, {60, 1}, {30000, 1001}, {24000, 1001}};
    for (const TFrameRate& rate : rates) {
        // Ten hours of frames, split at uneven places: the pieces' sample counts add up to the
        // whole, and every frame holds floor or ceil of 44100 / rate samples.
        const int64_t frames = 10 * 3600 * rate.Numerator / rate.Denominator;
        const int64_t whole = FrameSampleStart(frames, rate) - FrameSampleStart(0, rate);
        int64_t sum = 0;
        int64_t shortest = INT64_MAX, longest = 0;
        for (int64_t n = 0; n < frames; ++n) {
            const int64_t count = FrameSampleStart(n + 1, rate) - FrameSampleStart(n, rate);
            shortest = std::min(shortest, count);
            longest = std::max(longest, count);
            sum += count;
        }
        EXPECT_EQ(sum, whole) << FrameRateText(rate);
        EXPECT_LE(longest - shortest, 1) << FrameRateText(rate);
        // After whole seconds that are a whole number of frames, the sound is exactly that long.
        const int64_t period = rate.Denominator;  // seconds after which frames and seconds meet
        EXPECT_EQ(FrameSampleStart(rate.Numerator, rate), 44100 * period) << FrameRateText(rate);
        // Two renders split at any frame b cut the sound where one render does.
        for (const int64_t b : {int64_t(1), int64_t(7), frames / 3, frames - 1}) {
            const int64_t first = FrameSampleStart(b, rate) - FrameSampleStart(0, rate);
            const int64_t second = FrameSampleStart(frames, rate) - FrameSampleStart(b, rate);
            EXPECT_EQ(first + second, whole);
        }
    }
    // 59.94: 735.735 samples a frame; the first 1001 frames end inside sample 736,470, and any
    // 1000 frames that start on a whole second hold exactly 735,735.
    EXPECT_EQ(FrameSampleStart(1001, {60000, 1001}), 736470);
    EXPECT_EQ(FrameSampleStart(60000, {60000, 1001}) - FrameSampleStart(59000, {60000, 1001}), 735735);
}

}  // namespace

TEST(VideoTiming, PictureSizesAreHeldToTheLargestSide) {
    struct TCase {
        const char* Text;
        int Width, Height;  // 0: refused
    };
    const TCase cases[] = {{"1x1", 1, 1},       {"8192x8192", 8192, 8192}, {"640x384", 640, 384},
                           {"8193x10", 0, 0},   {"0x10", 0, 0},            {"10x", 0, 0},
                           {"x10", 0, 0},       {"10x10x", 0, 0},          {"1234567x1", 0, 0},
                           {" 10x10", 0, 0},    {"10X10", 0, 0},           {"-1x5", 0, 0}};
    for (const TCase& c : cases) {
        int width = -1, height = -1;
        const std::string problem = ParsePictureSize(c.Text, width, height);
        EXPECT_EQ(problem.empty(), c.Width != 0) << c.Text << ": " << problem;
        EXPECT_EQ(width, c.Width ? c.Width : -1) << c.Text;
        EXPECT_EQ(height, c.Height ? c.Height : -1) << c.Text;
    }
}
