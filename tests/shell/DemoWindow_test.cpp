// The demo window's arithmetic and its frame loop, driven by a fixed-step clock on SDL's offscreen
// video driver, with the GL calls recorded instead of drawn.
#include "shell/DemoWindow.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "effects/Effect.h"
#include "engine/Console.h"
#include "engine/Clock.h"
#include "music/ModulePlayer.h"
#include "platform/Window.h"
#include "shell/TimelineSeek.h"
#include "support/DemoWindowTest.h"
#include "support/GLRecorder.h"

using ::testing::ElementsAre;

TEST(LetterboxViewport, KeepsTheAspectOf1Point7) {
    struct TCase {
        int Width, Height;
        TViewport Expected;
    };
    const TCase cases[] = {
        {640, 384, {0, 4, 640, 376}},   // 653 > 641: fit the width, 640 / 1.7 = 376.47
        {1000, 400, {160, 0, 680, 400}},
        {652, 384, {0, 0, 653, 384}},   // one pixel wider than the window is allowed
        {653, 384, {0, 0, 653, 384}},
        {1920, 1080, {42, 0, 1836, 1080}},  // wide screens are pillarboxed
        // Heights whose width lands exactly on a half: ties go to the even width.
        {100, 5, {46, 0, 8, 5}},        // 8.5
        {100, 15, {37, 0, 26, 15}},     // 25.5
        {100, 25, {29, 0, 42, 25}},     // 42.5
        {1000, 385, {173, 0, 654, 385}},  // 654.5
    };
    for (const TCase& c : cases) {
        const TViewport view = LetterboxViewport(c.Width, c.Height);
        EXPECT_EQ(view.X, c.Expected.X) << c.Width << "x" << c.Height;
        EXPECT_EQ(view.Y, c.Expected.Y) << c.Width << "x" << c.Height;
        EXPECT_EQ(view.Width, c.Expected.Width) << c.Width << "x" << c.Height;
        EXPECT_EQ(view.Height, c.Expected.Height) << c.Width << "x" << c.Height;
    }
}

TEST(FrameCaption, JoinsRateAndTimeWithoutSeparator) {
    EXPECT_EQ(FrameCaption(59.94f, 12.34f), "Tarvex - 59.94 fps12.34 s");
    EXPECT_EQ(FrameCaption(0.0f, 0.0f), "Tarvex - 0.00 fps0.00 s");
}

namespace {

// Records, for every frame it is drawn in, the demo time and the music's volume at that moment.
class TProbeEffect : public TEffect {
public:
    struct TFrame {
        float Time;
        int Volume;
    };
    std::vector<TFrame>* Frames = nullptr;
    std::function<void(int frameIndex)> OnFrame;

    void Render(float time) override {
        Frames->push_back({time, Music ? int(Music->MasterVolume.load()) : -1});
        if (OnFrame) OnFrame(int(Frames->size()) - 1);
    }
};

// The frame loop at ten frames a second over a timeline of one probe and a silent music player.
class FrameLoopTest : public DemoWindowTest {
public:
    void SetUp() override {
        DemoWindowTest::SetUp();
        UseFixedStepClock(10.0);
        Music = std::make_unique<TModulePlayer>();
        auto probe = std::make_unique<TProbeEffect>();
        probe->Frames = &frames_;
        probe_ = &AddEffect(std::move(probe));
    }

    TGLRecorder recorder_;
    std::vector<TProbeEffect::TFrame> frames_;
    TProbeEffect* probe_ = nullptr;
};

}  // namespace

TEST_F(FrameLoopTest, FadesFrom218SecondsAndDrawsTheFirstFramePast224Last) {
    form_->Go();

    ASSERT_GT(frames_.size(), 2240u);
    // The last frame drawn is the first past 224 s.
    EXPECT_GT(frames_.back().Time, kDemoEndSeconds);
    EXPECT_LE(frames_[frames_.size() - 2].Time, kDemoEndSeconds);
    // Full volume up to 218 s; from the first frame past it, one step down per frame.
    size_t fadeStart = 0;
    while (frames_[fadeStart].Time <= kFadeStartSeconds) {
        EXPECT_EQ(frames_[fadeStart].Volume, 240) << "frame " << fadeStart;
        ++fadeStart;
    }
    for (size_t i = fadeStart; i < frames_.size(); ++i)
        EXPECT_EQ(frames_[i].Volume, 240 - int(i - fadeStart + 1)) << "frame " << i;
    // What a seek sets the volume to is what this continuous run had at each frame, before the
    // frame's own step.
    for (size_t i = 0; i < frames_.size(); ++i) {
        const int before = i == 0 ? 240 : frames_[i - 1].Volume;
        EXPECT_EQ(int(FadeVolumeAt(frames_[i].Time, kFadeStartSeconds, 10.0, 240)), before) << "frame " << i;
    }
    EXPECT_TRUE(LoopFinished);
    EXPECT_EQ(DemoTime, 0.0f);
    EXPECT_EQ(Console().Lines().back(), "mainloop leave");
    // 10 frames a second on the fixed-step clock.
    EXPECT_NEAR(FrameRate, 10.0f, 1e-3f);
    EXPECT_EQ(form_->Caption().rfind("Tarvex - 10.00 fps", 0), 0u);
}

TEST_F(FrameLoopTest, EscapeAndCloseRequestsEndTheLoopAfterTheFrame) {
    struct TCase {
        const char* Name;
        std::function<void(FrameLoopTest&)> Request;
    };
    const TCase cases[] = {
        {"Escape", [](FrameLoopTest& t) { t.PushKeyDown(SDLK_ESCAPE); }},
        {"Alt+F4", [](FrameLoopTest& t) { t.PushKeyDown(SDLK_F4, KMOD_LALT); }},
        {"close box",
         [](FrameLoopTest& t) {
             SDL_Event event{};
             event.type = SDL_WINDOWEVENT;
             event.window.event = SDL_WINDOWEVENT_CLOSE;
             event.window.windowID = t.form_->Id();
             SDL_PushEvent(&event);
         }},
        {"program's own close", [](FrameLoopTest& t) { EXPECT_FALSE(t.form_->Close()); }},
    };
    for (const TCase& c : cases) {
        frames_.clear();
        LoopFinished = false;
        probe_->Active = false;
        probe_->OnFrame = [&](int frameIndex) {
            if (frameIndex == 4) c.Request(*this);
        };
        form_->Go();
        EXPECT_EQ(frames_.size(), 5u) << c.Name;
        EXPECT_TRUE(LoopFinished) << c.Name;
        EXPECT_TRUE(form_->QuitPending()) << c.Name;
        // Once the loop has finished, a close request is granted.
        EXPECT_TRUE(form_->FormCloseQuery()) << c.Name;
    }
}

TEST_F(FrameLoopTest, SpaceTogglesCameraModeForEveryCharacterIncludingRepeats) {
    form_->Camera.MoveMode = false;
    for (int i = 0; i < 3; ++i) {
        SDL_Event event{};
        event.type = SDL_TEXTINPUT;
        event.text.windowID = form_->Id();
        event.text.text[0] = ' ';
        SDL_PushEvent(&event);
    }
    application_->ProcessMessages();
    EXPECT_TRUE(form_->Camera.MoveMode);
    EXPECT_FALSE(form_->QuitPending());
}

TEST_F(FrameLoopTest, ResizeTouchesOpenGLOnlyOnceTheViewIsReady) {
    ViewReady = false;
    recorder_.Clear();
    form_->FormResize();
    EXPECT_TRUE(recorder_.Calls().empty());
    ViewReady = true;
    form_->SetupViewport(1000, 400);
    EXPECT_THAT(recorder_.Calls(), ElementsAre("glViewport(160, 0, 680, 400)", "glMatrixMode(5889)", "glLoadIdentity()",
                                               "gluPerspective(45, 1.7, 0.001, 40)", "glMatrixMode(5888)",
                                               "glLoadIdentity()"));
    ViewReady = false;
}

namespace {

// Frame hooks that write down when the window calls them, with a time source of their own, an
// advanced frame among the drawn ones, and an end after a given frame.
class TRecordingHooks : public TFrameHooks {
public:
    std::vector<std::string> Calls;
    std::vector<float> Times{3.0f, 3.5f, 4.0f, 4.5f};
    size_t AdvancedFrame = 1;
    size_t LastFrame = 2;
    bool LoadRefused = false;

    bool TimelineLoaded(TDemoWindow&) override {
        Calls.push_back("loaded");
        return !LoadRefused;
    }
    bool LoopStarting(TDemoWindow&) override {
        Calls.push_back("starting");
        return true;
    }
    std::optional<float> FrameTime() override {
        Calls.push_back("time");
        return Times[frame_];
    }
    TFrameMode FrameMode(float) override {
        return frame_ == AdvancedFrame ? TFrameMode::Advance : TFrameMode::Draw;
    }
    void AfterEffects(float time) override { Calls.push_back("effects " + std::to_string(time)); }
    bool AfterPresent(float) override {
        Calls.push_back("presented");
        return frame_++ < LastFrame;
    }
    void LoopEnded(TDemoWindow&) override { Calls.push_back("ended"); }

private:
    size_t frame_ = 0;
};

class TAdvanceProbe : public TProbeEffect {
public:
    std::vector<float> Advanced;
    void Advance(float time) override { Advanced.push_back(time); }
};

}  // namespace

TEST_F(FrameLoopTest, HooksGiveTheTimeAndTheModeAndEndTheLoopAfterTheirLastFrame) {
    auto hooks = std::make_unique<TRecordingHooks>();
    TRecordingHooks& recorded = *hooks;
    form_->SetHooks(std::move(hooks));
    auto advancing = std::make_unique<TAdvanceProbe>();
    std::vector<TProbeEffect::TFrame> drawn;
    advancing->Frames = &drawn;
    TAdvanceProbe& probe = AddEffect(std::move(advancing));
    form_->Go();
    EXPECT_THAT(recorded.Calls, ElementsAre("starting", "time", "effects 3.000000", "presented", "time",
                                            "effects 3.500000", "presented", "time", "effects 4.000000", "presented",
                                            "ended"));
    // The frame the hooks advance is not drawn, but it moves the effects on.
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[0].Time, 3.0f);
    EXPECT_EQ(drawn[1].Time, 4.0f);
    EXPECT_THAT(probe.Advanced, ElementsAre(3.5f));
    EXPECT_TRUE(LoopFinished);
}

TEST_F(FrameLoopTest, HooksThatRefuseTheLoadedTimelineEndTheRunBeforeItsFirstFrame) {
    auto hooks = std::make_unique<TRecordingHooks>();
    hooks->LoadRefused = true;
    TRecordingHooks& recorded = *hooks;
    form_->SetHooks(std::move(hooks));
    form_->Assets = TAssetSource::Folder("/nonexistent-tarvex-folder/");
    form_->LoadDemoData();
    form_->Go();
    EXPECT_TRUE(frames_.empty());
    EXPECT_THAT(recorded.Calls, ElementsAre("loaded", "ended"));
}

// A host that owns the loop (a browser's animation callback) calls one frame at a time.
TEST_F(FrameLoopTest, TheLoopRunsOneFramePerCallFromOutside) {
    form_->BeginLoop();
    for (int call = 0; call < 3; ++call) EXPECT_TRUE(form_->Frame()) << call;
    EXPECT_EQ(frames_.size(), 3u);
    EXPECT_FLOAT_EQ(frames_[2].Time, 0.2f);
    form_->RequestQuit();
    EXPECT_FALSE(form_->Frame());
    EXPECT_EQ(frames_.size(), 3u);
    EXPECT_FALSE(LoopFinished);
    form_->EndLoop();
    EXPECT_TRUE(LoopFinished);
    // A loop begun again starts without the quit that ended the last one.
    UseFixedStepClock(10.0);
    form_->BeginLoop();
    EXPECT_TRUE(form_->Frame());
    EXPECT_EQ(frames_.size(), 4u);
    form_->EndLoop();
}
