// The overlay's arithmetic (key and value to pixel and back, hitting keys and bar ends, snapping to
// the music's rows) and the song strip's rows and peaks, without a window.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>
#include <unistd.h>

#include "music/ModulePlayer.h"
#include "music/ModuleWriter.h"
#include "music/MusicFixtures.h"
#include "shell/DemoRun.h"
#include "shell/OverlayGeometry.h"
#include "shell/SongStrip.h"
#include "timeline/Track.h"

namespace {

// A box 500 pixels wide from x 100, 104 high from y 50 with a margin of 2: one pixel a key time
// unit, one pixel a percent.
const TTrackBox kBox{100, 50, 500, 104, 2};

// A track from 10 s to 30 s of demo time with keys at positions 0, 250, 500.
TEffectParameter ThreeKeyTrack() {
    TEffectParameter track("height", -10.0f, 10.0f, "m");
    track.TrackStart = 100;
    track.TrackEnd = 300;
    track.KeyCount = 3;
    track.Keys[1] = {0, 0};
    track.Keys[2] = {250, 50};
    track.Keys[3] = {500, 100};
    track.Keys[0] = track.Keys[1];
    track.Keys[4] = track.Keys[3];
    return track;
}

TEST(OverlayGeometry, KeyTimeAndPercentMapToPixelsAndBack) {
    struct TCase {
        float KeyTime, Percent, X, Y;
    };
    const TCase cases[] = {{0, 0, 100, 152}, {500, 100, 600, 52}, {250, 50, 350, 102}, {125, 25, 225, 127}};
    for (const TCase& c : cases) {
        EXPECT_FLOAT_EQ(KeyTimeToX(kBox, c.KeyTime), c.X) << c.KeyTime;
        EXPECT_FLOAT_EQ(PercentToY(kBox, c.Percent), c.Y) << c.Percent;
        EXPECT_FLOAT_EQ(XToKeyTime(kBox, c.X), c.KeyTime) << c.X;
        EXPECT_FLOAT_EQ(YToPercent(kBox, c.Y), c.Percent) << c.Y;
    }
    // A drag beyond the box holds the key to the track's span and the parameter's range.
    EXPECT_FLOAT_EQ(XToKeyTime(kBox, 20), 0);
    EXPECT_FLOAT_EQ(XToKeyTime(kBox, 900), 500);
    EXPECT_FLOAT_EQ(YToPercent(kBox, 0), 100);
    EXPECT_FLOAT_EQ(YToPercent(kBox, 400), 0);
    // A box with no room maps everything to the start, never to a division by zero.
    const TTrackBox flat{0, 0, 0, 4, 2};
    EXPECT_FLOAT_EQ(XToKeyTime(flat, 10), 0);
    EXPECT_FLOAT_EQ(YToPercent(flat, 1), 0);
}

// A track over 0..10 s whose keys hold the given percentages, evenly spread, straight lines.
TEffectParameter TrackOf(std::vector<float> percents, bool smooth = false) {
    TEffectParameter track("p", 0.0f, 200.0f);
    track.TrackStart = 0;
    track.TrackEnd = 100;
    track.Smooth = smooth;
    track.KeyCount = int32_t(percents.size());
    for (size_t i = 0; i < percents.size(); ++i)
        track.Keys[i + 1] = {percents.size() == 1 ? 0.0f : 500.0f * float(i) / float(percents.size() - 1), percents[i]};
    if (!percents.empty()) {
        track.Keys[0] = track.Keys[1];
        track.Keys[percents.size() + 1] = track.Keys[percents.size()];
    }
    return track;
}

TEST(OverlayGeometry, ZoomedAndPannedViewsMapTimeToPixelsAndBack) {
    // The time axis: 1000 pixels from x 100. Each row: the span shown, a time, its pixel.
    struct TCase {
        TAxisSpan Shown;
        double Seconds;
        float X;
    };
    const TCase cases[] = {
        {{0, 200}, 0, 100}, {{0, 200}, 200, 1100}, {{0, 200}, 50, 350},
        {{40, 60}, 50, 600}, {{40, 60}, 40.1, 105},  // zoomed: 50 pixels a second
        {{49.9, 50.1}, 50, 600}, {{49.9, 50.1}, 50.05, 850},
    };
    for (const TCase& c : cases) {
        const TTimeAxis axis{100, 1000, c.Shown};
        EXPECT_NEAR(SecondsToX(axis, c.Seconds), c.X, 1e-3) << c.Seconds;
        EXPECT_NEAR(XToSeconds(axis, c.X), c.Seconds, 1e-6) << c.X;
    }
    // A click beyond the axis is held to what it shows.
    EXPECT_DOUBLE_EQ(XToSeconds({100, 1000, {40, 60}}, 0), 40);
    EXPECT_DOUBLE_EQ(XToSeconds({100, 1000, {40, 60}}, 5000), 60);

    // The curve box: key positions 200..300 across its 500 pixels, five pixels a position.
    TTrackBox box = kBox;
    box.FromTime = 200;
    box.ToTime = 300;
    EXPECT_FLOAT_EQ(KeyTimeToX(box, 250), 350);
    EXPECT_FLOAT_EQ(KeyTimeToX(box, 200), 100);
    EXPECT_FLOAT_EQ(KeyTimeToX(box, 0), -900);  // off the box to the left
    EXPECT_FLOAT_EQ(XToKeyTime(box, 355), 251);
    EXPECT_FLOAT_EQ(XToKeyTime(box, -5000), 0);  // a drag off the view is still held to the track
}

TEST(OverlayGeometry, ZoomKeepsThePointUnderThePointerAndPanAndFitStayInside) {
    struct TCase {
        const char* Name;
        TAxisSpan Span;
        double Anchor, Factor;
        TAxisSpan Expected;
    } cases[] = {
        {"twice as close about the middle", {0, 200}, 100, 2, {50, 150}},
        {"twice as close about a quarter", {0, 200}, 50, 2, {25, 125}},
        {"out again, held to the start", {25, 125}, 50, 0.25, {0, 200}},
        {"out past everything: all of it", {50, 150}, 100, 0.1, {0, 200}},
        {"no closer than the narrowest", {99, 101}, 100, 100, {99.9, 100.1}},
        {"at the end, the end stays", {100, 200}, 200, 4, {175, 200}},
    };
    for (const TCase& c : cases) {
        const TAxisSpan zoomed = ZoomAbout(c.Span, c.Anchor, c.Factor, 0, 200, 0.2);
        EXPECT_NEAR(zoomed.From, c.Expected.From, 1e-9) << c.Name;
        EXPECT_NEAR(zoomed.To, c.Expected.To, 1e-9) << c.Name;
    }
    // The anchor keeps its pixel through a zoom in and out.
    const TTimeAxis before{0, 800, {10, 90}};
    const TTimeAxis after{0, 800, ZoomAbout(before.Shown, 30, 8, 0, 200, 0.2)};
    EXPECT_NEAR(SecondsToX(after, 30), SecondsToX(before, 30), 1e-3);

    EXPECT_NEAR(PanBy({10, 20}, 5, 0, 200).From, 15, 1e-9);
    EXPECT_NEAR(PanBy({10, 20}, -50, 0, 200).From, 0, 1e-9);
    EXPECT_NEAR(PanBy({10, 20}, 500, 0, 200).To, 200, 1e-9);
    EXPECT_NEAR(PanBy({10, 20}, 500, 0, 200).From, 190, 1e-9);
    // Fit: the range with a twentieth on either side, held inside, at least the narrowest.
    EXPECT_NEAR(FitSpan(40, 60, 0, 200, 0.2).From, 39, 1e-9);
    EXPECT_NEAR(FitSpan(40, 60, 0, 200, 0.2).To, 61, 1e-9);
    EXPECT_NEAR(FitSpan(0, 20, 0, 200, 0.2).From, 0, 1e-9);
    EXPECT_NEAR(FitSpan(0, 20, 0, 200, 0.2).To, 22, 1e-9);
    EXPECT_NEAR(FitSpan(5, 5, 0, 200, 0.2).To - FitSpan(5, 5, 0, 200, 0.2).From, 0.2, 1e-9);
    EXPECT_NEAR(FitSpan(0, 200, 0, 200, 0.2).To, 200, 1e-9);

    // The axis's marks: the finest step with room between them.
    EXPECT_DOUBLE_EQ(MarkStepSeconds(0.2, 40), 10);   // 224 s over about 1100 pixels
    EXPECT_DOUBLE_EQ(MarkStepSeconds(0.2, 120), 30);
    EXPECT_DOUBLE_EQ(MarkStepSeconds(0.001, 40), 0.05);
}

TEST(OverlayGeometry, TwoKeysATenthOfASecondApartArePickedApartOnceZoomedIn) {
    // A 100 s track with keys at 50.0 s and 50.1 s (positions 250 and 250.5), halfway up.
    TEffectParameter track("height", -10.0f, 10.0f, "m");
    track.TrackStart = 0;
    track.TrackEnd = 1000;
    track.KeyCount = 2;
    track.Keys[1] = {250, 50};
    track.Keys[2] = {250.5f, 50};
    track.Keys[0] = track.Keys[1];
    track.Keys[3] = track.Keys[2];
    const float y = PercentToY(kBox, 50);
    // The whole track over 500 pixels: half a pixel apart, so a pointer one pixel off the first
    // key's dot picks the second.
    EXPECT_EQ(HitKey(track, kBox, KeyTimeToX(kBox, 250) + 1, y, 6), 1);
    // Zoomed about the first key, 256 times over (eight Ctrl+wheel notches of a factor of two).
    TAxisSpan shown{0, 500};
    for (int notch = 0; notch < 8; ++notch) shown = ZoomAbout(shown, 250, 2, 0, 500, 1);
    TTrackBox zoomed = kBox;
    zoomed.FromTime = float(shown.From);
    zoomed.ToTime = float(shown.To);
    const float first = KeyTimeToX(zoomed, 250), second = KeyTimeToX(zoomed, 250.5f);
    EXPECT_NEAR(first, KeyTimeToX(kBox, 250), 1e-3);  // the anchor stayed under the pointer
    EXPECT_NEAR(second - first, 128, 1e-2);
    EXPECT_EQ(HitKey(track, zoomed, first + 3, y, 6), 0);
    EXPECT_EQ(HitKey(track, zoomed, second - 3, y, 6), 1);
    EXPECT_EQ(HitKey(track, zoomed, (first + second) / 2, y, 6), -1);
}

TEST(OverlayGeometry, ACurveBoxShowsThePartOfTheRangeItsKeysUse) {
    const struct {
        const char* Label;
        TEffectParameter Track;
        float Low, High;
    } cases[] = {
        {"keys from 40 to 60: a tenth more on either side", TrackOf({40, 60, 50}), 38, 62},
        {"the whole range", TrackOf({0, 100}), 0, 100},
        {"a flat track: at least 10 percent tall", TrackOf({30, 30}), 25, 35},
        {"a single key near the top: moved inside the range", TrackOf({99}), 90, 100},
        {"near the bottom", TrackOf({0, 2}), 0, 10},
        {"no keys: all of it", TrackOf({}), 0, 100},
    };
    for (const auto& c : cases) {
        float low = -1, high = -1;
        FitPercentSpan(c.Track, low, high);
        EXPECT_NEAR(low, c.Low, 1e-4) << c.Label;
        EXPECT_NEAR(high, c.High, 1e-4) << c.Label;
    }
    // A smooth curve swings past its keys: the box holds the swing too.
    const TEffectParameter smooth = TrackOf({50, 60, 40, 50}, true);
    float low = 0, high = 0;
    FitPercentSpan(smooth, low, high);
    for (float T = 0; T <= 100; T += 0.5f) {
        const float percent = smooth.ValueAt(T) / 2.0f;
        EXPECT_GE(percent, low) << T;
        EXPECT_LE(percent, high) << T;
    }

    // In a box fitted so, keys are drawn, hit and dragged over its whole height, and back.
    TTrackBox box = kBox;
    box.LowPercent = 38;
    box.HighPercent = 62;
    EXPECT_FLOAT_EQ(PercentToY(box, 38), 152);
    EXPECT_FLOAT_EQ(PercentToY(box, 62), 52);
    EXPECT_FLOAT_EQ(YToPercent(box, 102), 50);
    EXPECT_FLOAT_EQ(YToPercent(box, 0), 74.48f);  // above the box: further up the range, not its top
    const TEffectParameter middle = TrackOf({40, 60, 50});
    EXPECT_EQ(HitKey(middle, box, KeyTimeToX(box, 250), PercentToY(box, 60), 3), 1);
    EXPECT_EQ(HitKey(middle, box, KeyTimeToX(box, 250), PercentToY(box, 50), 3), -1);
}

TEST(OverlayGeometry, EditModeGetsTheRoomItsOverlayNeedsWhereTheScreenHasIt) {
    const struct {
        int ScreenWidth, ScreenHeight, Width, Height;
    } cases[] = {{1920, 1080, 1280, 800}, {2000, 1200, 1280, 800}, {1280, 800, 1216, 736},
                 {1024, 768, 960, 704},   {800, 600, 736, 536},    {640, 480, 640, 416},
                 {320, 240, 640, 384}};
    for (const auto& c : cases) {
        int width = 0, height = 0;
        EditWindowSize(c.ScreenWidth, c.ScreenHeight, 640, 384, width, height);
        EXPECT_EQ(width, c.Width) << c.ScreenWidth << "x" << c.ScreenHeight;
        EXPECT_EQ(height, c.Height) << c.ScreenWidth << "x" << c.ScreenHeight;
    }
}

TEST(OverlayGeometry, AClickHitsTheNearestKeyWithinItsRadius) {
    const TEffectParameter track = ThreeKeyTrack();
    // Key dots: (100, 152), (350, 102), (600, 52).
    EXPECT_EQ(HitKey(track, kBox, 352, 104, 6), 1);
    EXPECT_EQ(HitKey(track, kBox, 101, 150, 6), 0);
    EXPECT_EQ(HitKey(track, kBox, 597, 55, 6), 2);
    EXPECT_EQ(HitKey(track, kBox, 357, 102, 6), -1);  // seven pixels off
    EXPECT_EQ(HitKey(track, kBox, 225, 127, 6), -1);  // on the curve between keys
    // Two keys under the same point: the later one, drawn on top, is taken.
    TEffectParameter same = track;
    same.Keys[2] = {0, 0};
    same.Keys[1] = {0, 0};
    EXPECT_EQ(HitKey(same, kBox, 100, 152, 6), 1);
    TEffectParameter empty = track;
    empty.KeyCount = 0;
    EXPECT_EQ(HitKey(empty, kBox, 100, 152, 6), -1);
}

TEST(OverlayGeometry, APressNearABarsEndGrabsThatEnd) {
    struct TCase {
        float Left, Right, X;
        TBarEnd End;
    };
    const TCase cases[] = {
        {100, 200, 98, TBarEnd::Start}, {100, 200, 103, TBarEnd::Start}, {100, 200, 197, TBarEnd::End},
        {100, 200, 204, TBarEnd::End},  {100, 200, 150, TBarEnd::None},  {100, 200, 95, TBarEnd::None},
        {100, 200, 205, TBarEnd::None},
        // A bar narrower than two grabs: its halves.
        {100, 104, 101, TBarEnd::Start}, {100, 104, 103, TBarEnd::End},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(HitBarEnd(c.Left, c.Right, c.X, 4), c.End) << c.Left << ".." << c.Right << " at " << c.X;
}

TEST(OverlayGeometry, ShiftSnapsToTheNearestRowStart) {
    const std::vector<TRowMark> rows{{1.0, true}, {1.5, false}, {2.0, false}, {2.5, true}};
    struct TCase {
        double Seconds, Snapped;
    };
    const TCase cases[] = {{0.2, 1.0}, {1.2, 1.0}, {1.3, 1.5}, {1.75, 1.5}, {2.4, 2.5}, {9.0, 2.5}, {2.0, 2.0}};
    for (const TCase& c : cases) EXPECT_DOUBLE_EQ(SnapToRow(rows, c.Seconds), c.Snapped) << c.Seconds;
    EXPECT_DOUBLE_EQ(SnapToRow({}, 3.21), 3.21);  // no music: nothing to snap to
    EXPECT_EQ(SecondsToTenths(12.34), 123);
    EXPECT_EQ(SecondsToTenths(12.36), 124);
}

TEST(SongStrip, PeaksAreTheLargestMagnitudeOfEachRun) {
    // Three frames a run, stereo: the largest of either channel; a short last run counts.
    const std::vector<int16_t> samples{0, 100, -200, 50, 0, 0,  // run 1: 200
                                       16384, 0, 0, 0, 0, -32768,  // run 2: 32768
                                       0, 0};                       // run 3, one frame: 0
    const std::vector<float> peaks = PeaksOf(samples.data(), samples.size() / 2, 3);
    ASSERT_EQ(peaks.size(), 3u);
    EXPECT_FLOAT_EQ(peaks[0], 200.0f / 32768.0f);
    EXPECT_FLOAT_EQ(peaks[1], 1.0f);
    EXPECT_FLOAT_EQ(peaks[2], 0.0f);
    EXPECT_TRUE(PeaksOf(samples.data(), 7, 0).empty());
}

class SongStripFile : public ::testing::Test {
protected:
    void SetUp() override {
        path_ = (std::filesystem::temp_directory_path() / ("songstrip-" + std::to_string(getpid()) + ".dmf")).string();
        const std::vector<uint8_t> bytes = OneNoteSong(32);
        std::ofstream(path_, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
    }
    void TearDown() override { std::remove(path_.c_str()); }
    std::string path_;
};

TEST_F(SongStripFile, RowMarksFollowThePlayersRowsWithTheirBeats) {
    TModulePlayer music;
    music.LoadFromFile(path_);
    ASSERT_TRUE(music.Loaded);
    music.PlaySong();
    const std::vector<TRowMark> marks = SongRowMarks(music);
    ASSERT_GE(marks.size(), 64u);
    EXPECT_DOUBLE_EQ(marks[0].Seconds, double(music.RowStarts()[0].Frame) / kDmfOutputRate);
    for (size_t i = 0; i < 64; ++i) {
        EXPECT_NEAR(marks[i].Seconds - marks[0].Seconds, double(i) / 15.0, 1e-3) << i;
        EXPECT_EQ(marks[i].Beat, i % 4 == 0) << i;
        EXPECT_EQ(marks[i].Pattern, i == 0) << i;
    }
    music.StopSong();
}

TEST_F(SongStripFile, TheWorkerRendersTheSongsPeaksOnce) {
    TSongPeaks peaks(path_, 4.0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!peaks.Ready() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(peaks.Ready());
    // The song is 64/15 s long: it ends before the four seconds asked for.
    const std::vector<float>& values = peaks.Peaks();
    ASSERT_GE(values.size(), size_t(2.2 * kPeaksPerSecond));
    ASSERT_LE(values.size(), size_t(4.0 * kPeaksPerSecond));
    // Silent until row 32 (2.13 s), sounding after.
    for (size_t i = 0; i < size_t(2.0 * kPeaksPerSecond); ++i) EXPECT_EQ(values[i], 0.0f) << i;
    float loudest = 0;
    for (size_t i = size_t(2.2 * kPeaksPerSecond); i < values.size(); ++i) loudest = std::max(loudest, values[i]);
    EXPECT_GT(loudest, 0.01f);
}

TEST(SongStrip, AModuleThatCannotBeReadGivesNoPeaks) {
    TSongPeaks peaks("/nonexistent/song.dmf", 10.0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!peaks.Ready() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(peaks.Ready());
    EXPECT_TRUE(peaks.Peaks().empty());
}

}  // namespace
