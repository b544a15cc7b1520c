// The choreography as the demo meets it: every effect of the timeline finds its parameter file in
// the built content folder, the file fills exactly the tracks its class creates, the windows cover
// the whole show, and the committed texts are what the generator writes today.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>

#include "Choreography.h"
#include "assets/Loader.h"
#include "common/Stream.h"
#include "effects/EffectKinds.h"
#include "production/Production.h"
#include "support/GLRecorder.h"
#include "timeline/ParameterFile.h"
#include "timeline/ParameterFileText.h"

namespace {

const std::string kContentFolder = TARVEX_CONTENT_DIR;

using TRow = TProductionEffect;

const std::vector<TProductionEffect>& Timeline() { return ProductionEffects(); }

// A real instance of the row's class, made by the registry as the scene script makes it (the models
// are read, since their frame count sets a range).
std::unique_ptr<TEffect> MakeRealEffect(const TRow& row) { return MakeEffect(row, nullptr); }

// A file that cannot be opened gives a default TParameterFile, not an error of its own. The caller
// notices it through its own checks, such as the track count or the effect name.
TParameterFile ReadBuiltFile(const std::string& name) {
    // Folder and name are joined with nothing between them, so kContentFolder has to end in a
    // separator.
    TFileStream stream(kContentFolder + name + ".dat", TFileStream::TMode::OpenRead);
    if (!stream.IsOpen()) return {};
    return ReadParameterFile(stream, name + ".dat");
}

// Reads the bytes as they are, since binary mode keeps line endings from being translated. A
// missing file yields an empty string, which the caller has to tell apart from a real text.
std::string ReadText(const std::filesystem::path& path) {
    std::ifstream input(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(input)), std::istreambuf_iterator<char>());
}

// The recorder is a member, so it is built before SetUp and destroyed after TearDown. The Loader
// is therefore created and released while the recorder exists, and effects local to a test body
// are gone before the Loader is.
class ChoreographyTest : public ::testing::Test {
protected:
    void SetUp() override { Loader = std::make_unique<TLoader>(TAssetSource::Folder(kContentFolder)); }
    void TearDown() override { Loader.reset(); }
    TGLRecorder recorder_;
};

TEST_F(ChoreographyTest, EveryEffectReadsItsFileIntoExactlyTheTracksOfItsClass) {
    const std::vector<TRow>& rows = Timeline();
    ASSERT_EQ(rows.size(), 83u);
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        ASSERT_TRUE(std::filesystem::exists(kContentFolder + row.Name + ".dat"));
        const std::unique_ptr<TEffect> effect = MakeRealEffect(row);
        const TParameterFile file = ReadBuiltFile(row.Name);
        ASSERT_EQ(int(file.Tracks.size()), effect->Parameters.Count());

        TFileStream stream(kContentFolder + row.Name + ".dat", TFileStream::TMode::OpenRead);
        LoadParameters(*effect, stream, row.Name);
        EXPECT_EQ(effect->Name, row.Name);
        for (int i = 0; i < effect->Parameters.Count(); ++i) {
            const TEffectParameter& parameter = effect->Parameters.Items(i);
            const TParameterTrack& track = file.Tracks[size_t(i)];
            EXPECT_EQ(track.Name, parameter.Name) << "track " << i;
            ASSERT_FALSE(track.Keys.empty()) << parameter.Name;
            // A track's first key at 0: before it the track would fall to its minimum.
            EXPECT_EQ(track.Keys.front().Time, 0.0f) << parameter.Name;
            for (size_t k = 0; k < track.Keys.size(); ++k) {
                EXPECT_GE(track.Keys[k].Value, 0.0f) << parameter.Name << " key " << k;
                EXPECT_LE(track.Keys[k].Value, 100.0f) << parameter.Name << " key " << k;
                EXPECT_LE(track.Keys[k].Time, 500.0f) << parameter.Name << " key " << k;
                if (k > 0) {
                    EXPECT_GE(track.Keys[k].Time, track.Keys[k - 1].Time) << parameter.Name << " key " << k;
                }
            }
        }
    }
}

TEST_F(ChoreographyTest, GeneratorLayoutsMatchTheRealClasses) {
    const std::vector<TRow>& rows = Timeline();
    const std::vector<TEffectPlan> plans = BuildChoreography();
    ASSERT_EQ(plans.size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].Name);
        EXPECT_EQ(plans[i].Name, rows[i].Name);
        EXPECT_EQ(plans[i].Kind, rows[i].Kind);
        const std::unique_ptr<TEffect> effect = MakeRealEffect(rows[i]);
        ASSERT_EQ(int(plans[i].Tracks.size()), effect->Parameters.Count());
        for (int p = 0; p < effect->Parameters.Count(); ++p) {
            const TTrackLayout& layout = plans[i].Tracks[size_t(p)].Layout;
            const TEffectParameter& parameter = effect->Parameters.Items(p);
            EXPECT_EQ(layout.Name, parameter.Name);
            EXPECT_EQ(layout.MinValue, parameter.MinValue) << parameter.Name;
            EXPECT_EQ(layout.MaxValue, parameter.MaxValue) << parameter.Name;
        }
    }
}

TEST_F(ChoreographyTest, WindowsCoverTheWholeShowAndEveryScenePlaysThroughACamera) {
    const std::vector<TRow>& rows = Timeline();
    std::vector<TParameterFile> files;
    for (const TRow& row : rows) files.push_back(ReadBuiltFile(row.Name));
    int lastEnd = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].Name);
        EXPECT_EQ(files[i].EffectName, rows[i].Name);
        EXPECT_GE(files[i].StartTime, 0);
        EXPECT_LT(files[i].StartTime, files[i].EndTime);
        EXPECT_LE(files[i].EndTime, 2240);
        lastEnd = std::max(lastEnd, files[i].EndTime);
    }
    EXPECT_EQ(lastEnd, 2240);

    // Each scene's cameras are the ones listed between the previous scene and it.
    std::map<size_t, std::vector<size_t>> camerasOfScene;
    std::vector<size_t> pendingCameras;
    for (size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].Kind == TEffectKind::Camera) pendingCameras.push_back(i);
        if (rows[i].Kind == TEffectKind::Scenery) camerasOfScene[i] = std::exchange(pendingCameras, {});
    }
    ASSERT_EQ(camerasOfScene.size(), 4u);

    const auto active = [&](size_t i, int tenth) { return files[i].StartTime <= tenth && tenth < files[i].EndTime; };
    for (int tenth = 0; tenth < 2240; ++tenth) {
        bool drawn = false;
        for (size_t i = 0; i < rows.size(); ++i) drawn = drawn || (rows[i].Kind != TEffectKind::Camera && active(i, tenth));
        EXPECT_TRUE(drawn) << "nothing drawn at " << tenth / 10.0 << " s";
        for (const auto& [scene, cameras] : camerasOfScene) {
            if (!active(scene, tenth)) continue;
            int running = 0;
            for (size_t camera : cameras) running += active(camera, tenth) ? 1 : 0;
            EXPECT_EQ(running, 1) << rows[scene].Name << " at " << tenth / 10.0 << " s";
        }
    }
}

// Reads the texts from the source tree, found through an environment variable when the test runs,
// and not from the built folder the fixture uses.
TEST(Choreography, CommittedTextsHoldTheEffectsAndTracksTheGeneratorWrote) {
    const char* source = std::getenv("TARVEX_SOURCE_DIR");
    // Fatal, because a path cannot be built from a null pointer.
    ASSERT_NE(source, nullptr);
    const std::filesystem::path folder = std::filesystem::path(source) / "content" / "timeline";
    size_t committed = 0;
    // Adds 1 for each .txt and 0 for other entries. With the lookup of each plan's text below, and
    // plan names that differ, an equal count leaves no text without a plan.
    for (const auto& entry : std::filesystem::directory_iterator(folder)) committed += entry.path().extension() == ".txt";
    const std::vector<TEffectPlan> plans = BuildChoreography();
    EXPECT_EQ(committed, plans.size());
    for (const TEffectPlan& plan : plans) {
        SCOPED_TRACE(plan.Name);
        const std::string text = ReadText(folder / (plan.Name + ".txt"));
        ASSERT_FALSE(text.empty());
        // The committed texts are the production's source: their keys and timing are the makers'
        // (edited by hand or saved by the editor), so only what the effect's class reads by position
        // has to stay as the generator first wrote it: the effect, its tracks' names and flags.
        const TParameterFile fromText = ParameterFileFromText(text, plan.Name + ".txt");
        const TParameterFile generated = plan.ToFile();
        EXPECT_EQ(fromText.EffectName, generated.EffectName);
        EXPECT_LT(fromText.StartTime, fromText.EndTime);
        ASSERT_EQ(fromText.Tracks.size(), generated.Tracks.size());
        for (size_t t = 0; t < generated.Tracks.size(); ++t) {
            const TParameterTrack& a = fromText.Tracks[t];
            const TParameterTrack& b = generated.Tracks[t];
            EXPECT_EQ(a.Name, b.Name);
            EXPECT_EQ(a.Flag1, b.Flag1);
            EXPECT_EQ(a.Flag2, b.Flag2);
            EXPECT_EQ(a.Flag3, b.Flag3);
            EXPECT_EQ(a.Smooth, b.Smooth);
            // Hand-edited keys may differ in number from the generated ones, but they still have
            // to fit the limit.
            EXPECT_LE(a.Keys.size(), size_t(kMaxKeyCount)) << a.Name;
        }
    }
}

TEST(Choreography, PlanConvertsRealUnitsIntoTheNormalisedTrack) {
    // Window 10..20 s, camera X-Position range -10..10: 5 units at 15 s is key (250, 75).
    TEffectPlan plan("probe", TEffectKind::Camera, 10, 20);
    // By the same rule as for the second key, 12.5 s is 2.5 of 10 s, so time 125 of 500, and -5
    // lies a quarter up the range, so value 25.
    plan.Key("X-Position", 12.5f, -5).Key("X-Position", 15, 5);
    const TParameterFile file = plan.ToFile();
    // The plan takes seconds and the file holds tenths, so 10 s becomes 100.
    EXPECT_EQ(file.StartTime, 100);
    EXPECT_EQ(file.EndTime, 200);
    const TParameterTrack& track = file.Tracks[0];
    // The first key comes forward to the window's start, so the track starts at its value.
    ASSERT_EQ(track.Keys.size(), 3u);
    EXPECT_FLOAT_EQ(track.Keys[0].Time, 0);
    EXPECT_FLOAT_EQ(track.Keys[0].Value, 25);
    EXPECT_FLOAT_EQ(track.Keys[1].Time, 125);
    EXPECT_FLOAT_EQ(track.Keys[2].Time, 250);
    EXPECT_FLOAT_EQ(track.Keys[2].Value, 75);
    // An unkeyed rotation rests at 0 degrees, the middle of its range.
    EXPECT_FLOAT_EQ(file.Tracks[3].Keys.at(0).Value, 50);
    // Each call breaks one rule. 11 lies outside -10..10; 14 s comes before the last key at 15 s;
    // "Frame" is no track of a camera; 25 s is past the window's end at 20 s. The first and third
    // use 16 s, which is in order and inside the window, so time is not what gets them refused.
    EXPECT_THROW(plan.Key("X-Position", 16, 11), std::runtime_error);
    EXPECT_THROW(plan.Key("X-Position", 14, 0), std::runtime_error);
    EXPECT_THROW(plan.Key("Frame", 16, 0), std::runtime_error);
    EXPECT_THROW(plan.Key("X-Position", 25, 0), std::runtime_error);
}

}  // namespace
