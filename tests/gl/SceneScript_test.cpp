// The scene script over a data folder: the generated pictures, models and music, and parameter
// files written here, one per effect, each carrying a start time that says which effect read it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <typeinfo>
#include <unistd.h>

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
#include "effects/ShotEffect.h"
#include "engine/Console.h"
#include "engine/GLBinding.h"
#include "music/DeviceOutput.h"
#include "music/ModulePlayer.h"
#include "shell/Greetings.h"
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

struct TExpected {
    const char* Name;
    const std::type_info& Class;
};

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
    // The effects' names as the table gives them; the start time written into each file is the
    // effect's position, so a file read by the wrong effect shows.
    std::vector<std::string> names;
    const std::vector<TExpected> head = {
        {"pklogo", typeid(TMotionBlurEffect)},     {"Camera 1 Szene 1", typeid(TCameraEffect)},
        {"Camera 2 Szene 1", typeid(TCameraEffect)}, {"Camera 3 Szene 1", typeid(TCameraEffect)},
        {"strand", typeid(TSceneryEffect)},              {"sc1_wasser", typeid(TWaterEffect)},
        {"sc1_wasser2", typeid(TWaterEffect)},   {"Skool_szene1", typeid(TCharacterEffect)},
        {"VY_szene1", typeid(TCharacterEffect)}, {"Dicker_szene1", typeid(TCharacterEffect)},
        {"Explosion", typeid(TFlipBookEffect)},     {"Fire1", typeid(TFireEffect)},
    };
    // First pass without parameter files, to learn the names in list order.
    form_->LoadDemoData();
    ASSERT_EQ(EffectList->Count(), 83);
    EXPECT_EQ(TimelineEffectCount(), 83);
    for (int i = 0; i < EffectList->Count(); ++i) names.push_back(EffectList->Items(i).Name);
    for (size_t i = 0; i < head.size(); ++i) {
        EXPECT_EQ(names[i], head[i].Name);
        EXPECT_EQ(typeid(EffectList->Items(int(i))), head[i].Class) << head[i].Name;
    }
    EXPECT_EQ(names[34], "Jet");
    EXPECT_EQ(typeid(EffectList->Items(34)), typeid(TJetEffect));
    EXPECT_EQ(names[35], "Filter scc");
    for (int g = 0; g < 19; ++g) EXPECT_EQ(names[size_t(49 + g)], kGreetings[g]);
    EXPECT_EQ(names[68], "Text Respect");
    EXPECT_EQ(names[82], "Fader sc4");
    EXPECT_EQ(typeid(EffectList->Items(23)), typeid(TShotEffect));
    // Without parameter files every effect keeps the script's window: the first ten seconds.
    EXPECT_EQ(EffectList->Items(0).StartTime, 0);
    EXPECT_EQ(EffectList->Items(0).EndTime, 100);
    // The parents: objects belong to the scene root made last; cameras and pictures to none.
    EXPECT_EQ(EffectList->Items(5).Parent, &EffectList->Items(4));
    EXPECT_EQ(EffectList->Items(1).Parent, nullptr);
    EXPECT_EQ(EffectList->Items(12).Parent, nullptr);
    EXPECT_EQ(EffectList->Items(33).Parent, &EffectList->Items(32));
    EXPECT_EQ(LoadCounter.load(), kLoadStepCount);

    // Second pass with a parameter file for each.
    for (size_t i = 0; i < names.size(); ++i)
        WriteParameterStub(folder_ / (names[i] + ".dat"), names[i], int32_t(i), 2240);
    form_->AudioOut.reset();
    EffectList.reset();
    form_->LoadDemoData();
    ASSERT_EQ(EffectList->Count(), 83);
    for (int i = 0; i < EffectList->Count(); ++i) {
        EXPECT_EQ(EffectList->Items(i).StartTime, i) << names[size_t(i)];
        EXPECT_EQ(EffectList->Items(i).EndTime, 2240);
    }
    EXPECT_EQ(LoadCounter.load(), kLoadStepCount);
    EXPECT_GT(Music->LengthMs, 200000);

    // The newspapers share a mesh but not their pictures; sc3 and sc4 compile lists of their own.
    std::set<uint32_t> newspaperTextures;
    for (const int index : {15, 28, 37}) {
        auto& newspaper = dynamic_cast<TMotionBlurEffect&>(EffectList->Items(index));
        ASSERT_NE(newspaper.Images[0], nullptr) << index;
        newspaperTextures.insert(newspaper.Images[0]->TextureId);
    }
    EXPECT_EQ(newspaperTextures.size(), 3u);
    auto& sc3 = dynamic_cast<TSceneryEffect&>(EffectList->Items(32));
    auto& sc4 = dynamic_cast<TSceneryEffect&>(EffectList->Items(75));
    EXPECT_NE(sc3.DisplayList, 0u);
    EXPECT_NE(sc4.DisplayList, 0u);
    EXPECT_NE(sc3.DisplayList, sc4.DisplayList);
}

TEST_F(SceneScriptTest, AnEmptyDataFolderStillBuildsEveryEffect) {
    form_->LoadDemoData();
    EXPECT_EQ(EffectList->Count(), 83);
    EXPECT_EQ(LoadCounter.load(), kLoadStepCount);
    bool reported = false;
    for (const std::string& line : Console().Lines())
        reported = reported || line == "Unable to load " + form_->Assets.Path + "strand.dat";
    EXPECT_TRUE(reported);
}
