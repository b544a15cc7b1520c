// The one way to run the demo, end to end on the offscreen driver: the settings reach the demo
// window, a run over an empty data folder plays to its quit-after time and names what it missed, a
// failure while loading or while making the windows gives exit status 1, and the asset source is
// chosen from the command line's folder or archive.
#include "shell/DemoRun.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "assets/Loader.h"
#include "common/Exceptions.h"
#include "effects/Effect.h"
#include "engine/Clock.h"
#include "engine/ErrorLog.h"

namespace {

namespace fs = std::filesystem;

// What a run's demo window looked like once the run was over.
struct TSeen {
    bool AfterRun = false;
    TAssetSource Assets;
    float QuitAfterSeconds = 0;
    float LastDemoTime = -1;
};

// Notes the last demo time drawn.
class TTimeProbe : public TEffect {
public:
    explicit TTimeProbe(float& last) : last_(last) {}
    void Render(float time) override { last_ = time; }

private:
    float& last_;
};

class TProbedWindow : public TDemoWindow {
public:
    explicit TProbedWindow(float& last) : last_(last) {}
    void LoadDemoData() override {
        TDemoWindow::LoadDemoData();
        auto probe = std::make_unique<TTimeProbe>(last_);
        probe->StartTime = 0;
        probe->EndTime = 1 << 30;
        EffectList->Add(std::move(probe));
    }

private:
    float& last_;
};

class TFailingLoadWindow : public TDemoWindow {
public:
    void LoadDemoData() override { throw TException("loading failed on purpose"); }
};

class DemoRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() / ("tarvex-run-" + std::to_string(::getpid()));
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    // Go at once over the empty folder, on a clock of 20 frames a second, for half a second.
    TDemoRunSettings EmptyFolderRun() {
        TDemoRunSettings settings;
        settings.Program = "demo_run_test";
        settings.Assets = TAssetSource::Folder(folder_.string() + "/");
        settings.Clock = std::make_unique<TFixedStepClock>(20.0);
        settings.QuitAfterSeconds = 0.5f;
        return settings;
    }

    fs::path folder_;
};

}  // namespace

TEST_F(DemoRunTest, PlaysToTheQuitTimeWithTheSettingsAndNamesTheMissingAssets) {
    TSeen seen;
    TDemoRunHooks hooks;
    hooks.MakeWindow = [&seen] { return std::make_unique<TProbedWindow>(seen.LastDemoTime); };
    hooks.AfterRun = [&seen](TDemoWindow& window) {
        seen.AfterRun = true;
        seen.Assets = window.Assets;
        seen.QuitAfterSeconds = window.QuitAfterSeconds;
    };
    const TDemoRunResult result = RunDemo(EmptyFolderRun(), hooks);

    EXPECT_EQ(result.Status, 0);
    ASSERT_TRUE(seen.AfterRun);
    EXPECT_TRUE(seen.Assets.IsFolder());
    EXPECT_EQ(seen.Assets.Path, folder_.string() + "/");
    EXPECT_EQ(seen.QuitAfterSeconds, 0.5f);
    // The frame loop ran on the settings' clock up to the quit time.
    EXPECT_NEAR(seen.LastDemoTime, 0.5f, 1e-4f);
    EXPECT_TRUE(LoopFinished);
    // Nothing was in the folder: the line names the run and the music first.
    EXPECT_EQ(result.UnloadedAssets.rfind("demo_run_test: ", 0), 0u) << result.UnloadedAssets;
    EXPECT_NE(result.UnloadedAssets.find("DO6DAZO.DMF"), std::string::npos) << result.UnloadedAssets;
    // The engine stopped: what the scene script made is gone.
    EXPECT_EQ(Loader, nullptr);
    EXPECT_EQ(EffectList, nullptr);
}

TEST_F(DemoRunTest, FailuresEndTheRunWithStatusOne) {
    {
        // Loading fails: the dialog reports it and the run ends.
        TDemoRunHooks hooks;
        hooks.MakeWindow = [] { return std::make_unique<TFailingLoadWindow>(); };
        bool afterRun = false;
        hooks.AfterRun = [&afterRun](TDemoWindow&) { afterRun = true; };
        EXPECT_EQ(RunDemo(EmptyFolderRun(), hooks).Status, 1);
        EXPECT_TRUE(afterRun);
        if (const std::string log = WrittenErrorLogPath(); !log.empty()) fs::remove(log);
    }
    {
        // No window could be made: the failure goes to the hook, and nothing runs after.
        TDemoRunHooks hooks;
        hooks.MakeWindow = []() -> std::unique_ptr<TDemoWindow> { throw std::runtime_error("no display"); };
        std::string message;
        bool withException = false;
        hooks.OnFailure = [&](const std::string& text, const std::exception* failure) {
            message = text;
            withException = failure != nullptr;
        };
        bool afterRun = false;
        hooks.AfterRun = [&afterRun](TDemoWindow&) { afterRun = true; };
        EXPECT_EQ(RunDemo(EmptyFolderRun(), hooks).Status, 1);
        EXPECT_EQ(message, "no display");
        EXPECT_TRUE(withException);
        EXPECT_FALSE(afterRun);
    }
}

TEST_F(DemoRunTest, ChoosesTheFolderOrTheArchive) {
    const std::string folder = folder_.string();
    const std::string archive = folder + "/data.plk";
    std::ofstream(archive) << "placeholder";
    struct TCase {
        const char* Name;
        std::optional<std::string> DataFolder;
        std::string ArchiveFile;
        bool Chosen;
        TAssetSource::TKind Kind;
        std::string Path;   // when chosen
        std::string Error;  // the start of the error otherwise
    };
    const TCase cases[] = {
        {"folder, '/' added", folder, "", true, TAssetSource::TKind::Folder, folder + "/", ""},
        {"folder with '/'", folder + "/", "ignored.plk", true, TAssetSource::TKind::Folder, folder + "/", ""},
        {"missing folder", folder + "/nothing", "", false, {}, "", folder + "/nothing: no such folder"},
        {"archive named", std::nullopt, archive, true, TAssetSource::TKind::Archive, archive, ""},
        {"archive named but missing", std::nullopt, folder + "/other.plk", false, {}, "", "no archive found"},
    };
    for (const TCase& c : cases) {
        TAssetSource source;
        std::string error;
        const bool chosen = ChooseAssetSource(c.DataFolder, c.ArchiveFile, folder + "/", source, error);
        ASSERT_EQ(chosen, c.Chosen) << c.Name << ": " << error;
        if (chosen) {
            EXPECT_EQ(source.Kind, c.Kind) << c.Name;
            EXPECT_EQ(source.Path, c.Path) << c.Name;
        } else {
            EXPECT_EQ(error.rfind(c.Error, 0), 0u) << c.Name << ": " << error;
        }
    }
}

TEST_F(DemoRunTest, WithoutFolderOrArchiveLooksForTheArchiveBesideTheExecutable) {
    // An empty working directory, so the search goes on to the executable's folder.
    const fs::path work = folder_ / "work", executable = folder_ / "bin";
    fs::create_directories(work);
    fs::create_directories(executable);
    std::ofstream(executable / "data.plk") << "placeholder";
    const fs::path previous = fs::current_path();
    fs::current_path(work);
    TAssetSource source;
    std::string error;
    const bool chosen = ChooseAssetSource(std::nullopt, "", executable.string() + "/", source, error);
    fs::current_path(previous);
    ASSERT_TRUE(chosen) << error;
    EXPECT_TRUE(source.IsArchive());
    EXPECT_EQ(fs::path(source.Path).lexically_normal(), (executable / "data.plk").lexically_normal());
    // Nowhere: the message names the places looked at.
    fs::remove(executable / "data.plk");
    fs::current_path(work);
    EXPECT_FALSE(ChooseAssetSource(std::nullopt, "", executable.string() + "/", source, error));
    fs::current_path(previous);
    EXPECT_NE(error.find((executable / "data.plk").string()), std::string::npos) << error;
}
