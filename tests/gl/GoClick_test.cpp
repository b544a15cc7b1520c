// The setup dialog's two buttons, end to end on the offscreen driver: Quit before Go, Go through a
// whole (short) run, and the way out after an exception in the frame loop.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "assets/Loader.h"
#include "common/Exceptions.h"
#include "effects/Effect.h"
#include "engine/Console.h"
#include "engine/ErrorLog.h"
#include "engine/Clock.h"
#include "engine/GLBinding.h"
#include "music/ModulePlayer.h"
#include "shell/DemoWindow.h"
#include "shell/SetupDialog.h"

namespace {

class TFailingEffect : public TEffect {
public:
    void Render(float time) override {
        if (time >= 0.5f) throw TException("effect failed on purpose");
    }
};

// A demo window whose timeline fails half a second in.
class TFailingDemoWindow : public TDemoWindow {
public:
    void LoadDemoData() override {
        TDemoWindow::LoadDemoData();
        EffectList = std::make_unique<TEffectList>();
        auto effect = std::make_unique<TFailingEffect>();
        effect->StartTime = 0;
        effect->EndTime = 100;
        EffectList->Add(std::move(effect));
    }
};

// Notes the window whose GL context is current when it is destroyed: the effects' textures and
// display lists must go while their context still exists.
SDL_Window* WindowCurrentAtRelease = nullptr;

class TContextProbeEffect : public TEffect {
public:
    ~TContextProbeEffect() override { WindowCurrentAtRelease = SDL_GL_GetCurrentWindow(); }
};

// A demo window whose loading fails after the timeline was made: the effects outlive the run.
class TFailingLoadWindow : public TDemoWindow {
public:
    void LoadDemoData() override {
        EffectList = std::make_unique<TEffectList>();
        EffectList->Add(std::make_unique<TContextProbeEffect>());
        throw TException("loading failed on purpose");
    }
};

template <typename DemoWindow>
class GoClickTest : public ::testing::Test {
protected:
    void SetUp() override {
        BindingsStartup();
        ConsoleStartup();
        ErrorStartup();
        SetClockSource(std::make_unique<TFixedStepClock>(20.0));
        application_ = std::make_unique<platform::TApplication>();
        dialog_ = std::make_unique<TSetupDialog>();
        demo_ = std::make_unique<DemoWindow>();
        dialog_->SetDemoWindow(demo_.get());
        dialog_->FullscreenChecked = false;
        // An empty data folder: every asset is reported missing and the timeline stays empty.
        folder_ = std::filesystem::temp_directory_path() / ("tarvex-go-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder_);
        demo_->Assets = TAssetSource::Folder(folder_.string() + "/");
        LoopFinished = false;
        LoadCounter = 0;
        dialog_->Show();
    }
    void TearDown() override {
        demo_.reset();
        dialog_.reset();
        application_.reset();
        EffectList.reset();
        Music.reset();
        Loader.reset();
        SetClockSource(nullptr);
        ErrorShutdown();
        BindingsShutdown();
        std::filesystem::remove_all(folder_);
    }

    std::unique_ptr<platform::TApplication> application_;
    std::unique_ptr<TSetupDialog> dialog_;
    std::unique_ptr<DemoWindow> demo_;
    std::filesystem::path folder_;
};

using NormalRun = GoClickTest<TDemoWindow>;
using FailingRun = GoClickTest<TFailingDemoWindow>;
using FailingLoad = GoClickTest<TFailingLoadWindow>;

}  // namespace

TEST_F(NormalRun, QuitBeforeGoLoadsNothingAndNeverShowsTheDemo) {
    dialog_->Button2Click();
    EXPECT_TRUE(dialog_->Closed());
    EXPECT_FALSE(demo_->Visible());
    EXPECT_EQ(Loader, nullptr);
    EXPECT_EQ(EffectList, nullptr);
    EXPECT_EQ(dialog_->ExitStatus, 0);
}

TEST_F(NormalRun, GoLoadsPlaysAndClosesTheDialog) {
    demo_->QuitAfterSeconds = 1.0f;
    dialog_->Button1Click();
    EXPECT_TRUE(LoadingDone);
    EXPECT_EQ(LoadCounter.load(), 68);
    EXPECT_TRUE(LoopFinished);
    EXPECT_TRUE(dialog_->Closed());
    EXPECT_FALSE(dialog_->PanelVisible);
    EXPECT_EQ(dialog_->ExitStatus, 0);
    EXPECT_EQ(Console().Lines().back(), "mainloop leave");
    // Pressing Go again does nothing: the run is over.
    const size_t lines = Console().Count();
    dialog_->Button1Click();
    EXPECT_EQ(Console().Count(), lines);
}

TEST_F(FailingRun, AnExceptionInTheFrameLoopEndsTheRunWithTheErrorLog) {
    const std::string errorLog = ErrorLogPath();
    std::filesystem::remove(errorLog);
    dialog_->Button1Click();
    EXPECT_EQ(dialog_->ExitStatus, 1);
    EXPECT_TRUE(dialog_->Closed());
    EXPECT_EQ(Console().Lines().back(), "effect failed on purpose");
    ASSERT_TRUE(std::filesystem::exists(errorLog));
    std::ifstream file(errorLog, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    EXPECT_EQ(text.str().rfind("*** PLOSK DEMO ZOTPEL V1\r\n", 0), 0u);
    EXPECT_NE(text.str().find("effect failed on purpose\r\n"), std::string::npos);
    std::filesystem::remove(errorLog);
}

TEST_F(FailingLoad, TheEffectsGoWhileTheDemoWindowsContextIsCurrent) {
    dialog_->EndOnLoadingFailure = true;
    dialog_->Button1Click();
    EXPECT_EQ(dialog_->ExitStatus, 1);
    ASSERT_NE(EffectList, nullptr);
    SDL_Window* const demoWindow = demo_->Handle();
    WindowCurrentAtRelease = nullptr;
    demo_.reset();
    EXPECT_EQ(EffectList, nullptr);
    EXPECT_EQ(WindowCurrentAtRelease, demoWindow);
    if (const std::string log = WrittenErrorLogPath(); !log.empty()) std::filesystem::remove(log);
}
