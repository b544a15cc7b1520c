// The scene script over a data folder: the generated pictures, models and music, and parameter
// files written here, one per effect, each carrying a start time that says which effect read it.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <fstream>
#include <set>
#include <typeinfo>
#include <unistd.h>
#include <vector>

#include "assets/Loader.h"
#include "common/ByteWriter.h"
#include "effects/FireEffect.h"
#include "effects/CharacterEffect.h"
#include "effects/FlipBookEffect.h"
#include "effects/PictureEffect.h"
#include "effects/CameraEffect.h"
#include "effects/Effect.h"
#include "effects/JetEffect.h"
#include "effects/MotionBlurEffect.h"
#include "effects/SceneryEffect.h"
#include "effects/WaterEffect.h"
#include "effects/meshes/MeshData.h"
#include "effects/ShotEffect.h"
#include "engine/Console.h"
#include "engine/GLBinding.h"
#include "music/DeviceOutput.h"
#include "music/ModulePlayer.h"
#include "production/Production.h"
#include "shell/DemoWindow.h"
#include "shell/ProgressThread.h"
#include "shell/SceneScript.h"
#include "support/DemoWindowTest.h"

namespace fs = std::filesystem;

namespace {

// A parameter file with no track records: name, start and end only.
void WriteParameterStub(const fs::path& path, const std::string& name, int32_t start, int32_t end) {
    fs::remove(path);  // never write through a link into the generated content
    TByteWriter writer;
    writer.I32le(int32_t(name.size()));
    writer.Text(name);
    writer.I32le(start);
    writer.I32le(end);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(writer.Bytes().data()),
                                                std::streamsize(writer.Size()));
}

// The class the scene script makes for each kind of the production's table.
const std::type_info& ClassOf(TEffectKind kind) {
    switch (kind) {
        case TEffectKind::Camera: return typeid(TCameraEffect);
        case TEffectKind::Scenery: return typeid(TSceneryEffect);
        case TEffectKind::Water: return typeid(TWaterEffect);
        case TEffectKind::MotionBlur: return typeid(TMotionBlurEffect);
        case TEffectKind::Jet: return typeid(TJetEffect);
        case TEffectKind::Shot: return typeid(TShotEffect);
        case TEffectKind::Character: return typeid(TCharacterEffect);
        case TEffectKind::Picture: return typeid(TPictureEffect);
        case TEffectKind::FlipBook: return typeid(TFlipBookEffect);
        case TEffectKind::Fire: return typeid(TFireEffect);
    }
    return typeid(void);
}

// A demo window drawing for real, its assets from a data folder of the test's own.
class SceneScriptTest : public DemoWindowTest {
protected:
    void SetUp() override {
        BindingsStartup();
        DemoWindowTest::SetUp();
        form_->InitDemo(false);
        folder_ = fs::temp_directory_path() / ("tarvex-scene-" + std::to_string(::getpid()));
        fs::create_directories(folder_);
        form_->Assets = TAssetSource::Folder(folder_.string() + "/");
    }
    void TearDown() override {
        DemoWindowTest::TearDown();
        BindingsShutdown();
        fs::remove_all(folder_);
    }

    // Links every generated picture, model and the music into the folder, but none of the
    // choreography's parameter files: the test writes its own.
    void LinkContent() {
        for (const auto& entry : fs::directory_iterator(TARVEX_CONTENT_DIR))
            if (entry.is_regular_file() && entry.path().extension() != ".dat")
                fs::create_symlink(entry.path(), folder_ / entry.path().filename());
    }

    fs::path folder_;
};

}  // namespace

TEST_F(SceneScriptTest, BuildsTheWholeTimelineInOrderAndEachEffectReadsItsOwnFile) {
    if (!fs::exists(fs::path(TARVEX_CONTENT_DIR) / "DO6DAZO.DMF")) GTEST_SKIP() << "generated content missing";
    LinkContent();
    // The start time written into each file is the effect's position, so a file read by the
    // wrong effect shows.
    const std::vector<TProductionEffect>& table = ProductionEffects();
    std::vector<std::string> names;
    // First pass without parameter files: the effects of the table, in its order.
    form_->LoadDemoData();
    ASSERT_EQ(EffectList->Count(), 83);
    ASSERT_EQ(TimelineEffectCount(), 83);
    const TEffect* sceneRoot = nullptr;
    for (int i = 0; i < EffectList->Count(); ++i) {
        const TEffect& effect = EffectList->Items(i);
        const TProductionEffect& row = table[size_t(i)];
        SCOPED_TRACE(row.Name);
        names.push_back(effect.Name);
        EXPECT_EQ(effect.Name, row.Name);
        EXPECT_EQ(typeid(effect), ClassOf(row.Kind));
        // The parents: objects belong to the scene root made last; cameras and pictures to none.
        EXPECT_EQ(effect.Parent, row.InScene ? sceneRoot : nullptr);
        if (row.Kind == TEffectKind::Scenery) sceneRoot = &effect;
        EXPECT_EQ(effect.Position.X, row.Placement.Position.X);
        EXPECT_EQ(effect.Rotation.X, row.Placement.Rotation.X);
        EXPECT_EQ(effect.Scale.Z, row.Placement.Scale.Z);
        // Without parameter files every effect keeps the script's window: the first ten seconds.
        EXPECT_EQ(effect.StartTime, 0);
        EXPECT_EQ(effect.EndTime, 100);
    }
    // The greetings come as pictures of their own, in their table's order, after the backdrop.
    const std::vector<std::string>& greetings = BuiltInProduction().Greetings;
    ASSERT_EQ(greetings.size(), 19u);
    for (size_t g = 0; g < greetings.size(); ++g) EXPECT_EQ(names[49 + g], greetings[g]);
    // Two steps for the music, one per effect up to the greetings, which load as one, and one
    // for the parameter files.
    EXPECT_EQ(LoadStepCount(), 68);
    EXPECT_EQ(LoadCounter.load(), 68);

    // Second pass with a parameter file for each.
    for (size_t i = 0; i < names.size(); ++i)
        WriteParameterStub(folder_ / (table[i].Name + ".dat"), table[i].Name, int32_t(i), 2240);
    form_->AudioOut.reset();
    EffectList.reset();
    form_->LoadDemoData();
    ASSERT_EQ(EffectList->Count(), 83);
    for (int i = 0; i < EffectList->Count(); ++i) {
        EXPECT_EQ(EffectList->Items(i).StartTime, i) << names[size_t(i)];
        EXPECT_EQ(EffectList->Items(i).EndTime, 2240);
    }
    EXPECT_EQ(LoadCounter.load(), 68);
    EXPECT_GT(Music->LengthMs, 200000);

    // The newspapers (the motion-blur meshes with a picture of their own) share a mesh but not
    // their pictures; sceneries that share a mesh compile lists of their own.
    std::set<uint32_t> newspaperTextures;
    std::set<const TMeshData*> newspaperMeshes;
    std::map<const TMeshData*, std::set<uint32_t>> listsOfMesh;
    for (size_t i = 0; i < table.size(); ++i) {
        TEffect& effect = EffectList->Items(int(i));
        if (table[i].Kind == TEffectKind::MotionBlur && !table[i].Texture.empty()) {
            auto& newspaper = dynamic_cast<TMotionBlurEffect&>(effect);
            ASSERT_NE(newspaper.Images[0], nullptr) << table[i].Name;
            newspaperTextures.insert(newspaper.Images[0]->TextureId);
            newspaperMeshes.insert(FindMesh(table[i].Mesh));
        }
        if (table[i].Kind == TEffectKind::Scenery) {
            auto& scenery = dynamic_cast<TSceneryEffect&>(effect);
            EXPECT_NE(scenery.DisplayList, 0u) << table[i].Name;
            listsOfMesh[FindMesh(table[i].Mesh)].insert(scenery.DisplayList);
        }
    }
    EXPECT_EQ(newspaperTextures.size(), 3u);
    EXPECT_EQ(newspaperMeshes.size(), 1u);
    EXPECT_FALSE(newspaperMeshes.contains(nullptr));
    EXPECT_FALSE(listsOfMesh.contains(nullptr));
    size_t sceneries = 0, lists = 0;
    for (const auto& [mesh, meshLists] : listsOfMesh) lists += meshLists.size();
    for (const TProductionEffect& row : table) sceneries += row.Kind == TEffectKind::Scenery;
    EXPECT_LT(listsOfMesh.size(), sceneries);  // two sceneries share a mesh
    EXPECT_EQ(lists, sceneries);
}

TEST_F(SceneScriptTest, AFolderWithAProductionFileOfItsOwnPlaysThatOne) {
    std::ofstream(folder_ / "production.txt") << "# a short production\n"
                                                 "module DO6DAZO.DMF\nfade 25\nend 30\n"
                                                 "effect \"View\" camera\n"
                                                 "effect \"Ground\" scenery mesh=strand fog=0.1\n"
                                                 "effect \"Walker\" character in-scene model=sc1-vy.md3 texture=vytextur.jpg\n"
                                                 "effect \"Title\" picture picture=july.jpg\n";
    form_->LoadDemoData();
    ASSERT_EQ(EffectList->Count(), 4);
    EXPECT_EQ(TimelineEffectCount(), 4);
    EXPECT_EQ(EffectList->Items(0).Name, "View");
    EXPECT_EQ(typeid(EffectList->Items(1)), typeid(TSceneryEffect));
    EXPECT_EQ(dynamic_cast<TSceneryEffect&>(EffectList->Items(1)).FogDensity, 0.1f);
    EXPECT_EQ(EffectList->Items(2).Parent, &EffectList->Items(1));
    // The steps follow the file: the music's two, one per effect, the parameter files.
    EXPECT_EQ(LoadStepCount(), 7);
    EXPECT_EQ(LoadCounter.load(), 7);
    EXPECT_EQ(LoadStepTotal.load(), 7);  // the gauge's scale

    // A folder without one plays the built-in production again.
    fs::remove(folder_ / "production.txt");
    form_->AudioOut.reset();
    EffectList.reset();
    form_->LoadDemoData();
    EXPECT_EQ(EffectList->Count(), 83);
    EXPECT_EQ(LoadCounter.load(), 68);
    EXPECT_EQ(LoadStepTotal.load(), 68);
}

TEST_F(SceneScriptTest, AProductionFileThatDoesNotReadEndsTheLoadNamingTheLineAndTheField) {
    std::ofstream(folder_ / "production.txt") << "module DO6DAZO.DMF\nfade 25\nend 30\neffect \"View\" camra\n";
    try {
        form_->LoadDemoData();
        ADD_FAILURE() << "loaded";
    } catch (const TProductionError& error) {
        EXPECT_STREQ(error.what(), "production.txt:4: kind: unknown kind \"camra\"");
    }
}

TEST_F(SceneScriptTest, AnEmptyDataFolderStillBuildsEveryEffect) {
    form_->LoadDemoData();
    EXPECT_EQ(EffectList->Count(), 83);
    EXPECT_EQ(LoadCounter.load(), 68);
    bool reported = false;
    for (const std::string& line : Console().Lines())
        reported = reported || line == "Unable to load " + form_->Assets.Path + ProductionEffects().front().Name + ".dat";
    EXPECT_TRUE(reported);
}

// The load one step per call, as a browser page runs it between its frames: every call counts one
// load step, the sound output starts with the second, and the last builds what the whole load builds.
TEST_F(SceneScriptTest, StepByStepEachCallCountsOneLoadStep) {
    std::vector<int32_t> counts;
    bool outputAfterSecond = false;
    while (true) {
        const bool more = form_->LoadDemoDataStep();
        counts.push_back(LoadCounter.load());
        if (counts.size() == 2) outputAfterSecond = form_->AudioOut != nullptr;
        if (!more) break;
        ASSERT_LT(counts.size(), 1000u) << "the load never ends";
    }
    std::vector<int32_t> expected(68);
    for (size_t i = 0; i < expected.size(); ++i) expected[i] = int32_t(i + 1);
    EXPECT_EQ(counts, expected);
    EXPECT_EQ(LoadStepTotal.load(), 68);
    EXPECT_TRUE(outputAfterSecond);
    EXPECT_EQ(EffectList->Count(), 83);
    // A second load by steps starts again from the first step.
    form_->AudioOut.reset();
    EXPECT_TRUE(form_->LoadDemoDataStep());
    EXPECT_EQ(LoadCounter.load(), 1);
}
