// The real overlay, drawn on the offscreen GL context and driven by SDL events as the window hands
// them on, against a stand-in edit session: a key dragged with the mouse is one group of moves,
// Insert and Delete issue their commands, and the quit prompt's S answers it.
#include "shell/EditOverlay.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "effects/Effect.h"
#include "engine/DisplayWindow.h"
#include "engine/GLBinding.h"
#include "platform/Window.h"
#include "production/Production.h"
#include "support/FakeEditSession.h"
#include "support/FakeLiveEffects.h"

namespace {

class TPlainEffect : public TEffect {};

// The window's size and where the overlay's layout puts the one track's box in it: the tracks panel
// takes the right 45 % below the status line; the box sits under the panel's heading and the
// track's name line, 46 pixels high with a margin of 2.
constexpr int kWidth = 1280, kHeight = 752;
constexpr float kBoxLeft = kWidth * 0.55f + 8, kBoxWidth = kWidth * 0.45f - 16;
constexpr float kBoxTop = 30 + 8 + 13 + 4 + 13 + 4, kBoxInner = 46 - 4;
float KeyX(float position) { return kBoxLeft + kBoxWidth * position / kTrackTimeSpan; }
float KeyY(float percent) { return kBoxTop + 2 + kBoxInner * (1 - percent / 100); }
// The timeline panel takes the bottom 45 %: the time axis (0 to 224 s) right of the names, under it
// the waveform, then the rows: the group's heading and the effect's bar.
constexpr float kAxisLeft = 8 + 150, kAxisWidth = kWidth - 16 - 150;
constexpr float kBarY = kHeight - 338 + 8 + 18 + 22 + 2 + 13 + 4 + 6;
float BarX(double seconds) { return kAxisLeft + float(seconds / 224.0) * kAxisWidth; }

using TCalls = std::vector<std::string>;

class EditOverlayTest : public ::testing::Test {
protected:
    void SetUp() override {
        BindingsStartup();
        application_ = std::make_unique<platform::TApplication>();
        platform::TWindowOptions options;
        options.Name = "OverlayForm";
        options.ClientWidth = kWidth;
        options.ClientHeight = kHeight;
        form_ = std::make_unique<TDisplayWindow>(options);
        form_->InitDisplay(false);
        // 10 to 20 s; Alpha (0 .. 1) with keys at 10 s (0), 15 s (0.5) and 20 s (1).
        auto effect = std::make_unique<TPlainEffect>();
        effect->Name = "Fade";
        effect->StartTime = 100;
        effect->EndTime = 200;
        auto alpha = std::make_unique<TEffectParameter>("Alpha", 0.0f, 1.0f);
        alpha->TrackStart = 100;
        alpha->TrackEnd = 200;
        alpha->KeyCount = 3;
        alpha->Keys[1] = {0, 0};
        alpha->Keys[2] = {250, 50};
        alpha->Keys[3] = {500, 100};
        alpha->Keys[0] = alpha->Keys[1];
        alpha->Keys[4] = alpha->Keys[3];
        effect->Parameters.Add(std::move(alpha));
        effect_ = effect.get();
        effects_.Add(std::move(effect));
        session_ = std::make_unique<TFakeEditSession>(std::vector<TTrackSet*>{effect_});
        overlay_ = std::make_unique<TEditOverlay>(form_->Handle(), &effects_);
        overlay_->Selected = effect_;
        // The GUI lays its panels out over the first frames.
        for (int i = 0; i < 3; ++i) Frame();
    }
    void TearDown() override {
        overlay_.reset();
        effects_.Clear();
        form_.reset();
        application_.reset();
        BindingsShutdown();
    }
    TOverlayRequests Frame() {
        TOverlayView view;
        view.Time = 12.0;
        view.DemoTime = 12.0f;
        view.EndSeconds = 224;
        view.Edits = session_.get();
        view.Unsaved = session_->Model().UnsavedCount();
        GL.glClear(GL_COLOR_BUFFER_BIT);
        const TOverlayRequests requests = overlay_->Draw(view);
        PresentDisplay();
        return requests;
    }
    void Mouse(Uint32 type, float x, float y) {
        SDL_Event event{};
        event.type = type;
        if (type == SDL_MOUSEMOTION) {
            event.motion.x = int(x);
            event.motion.y = int(y);
            event.motion.state = SDL_BUTTON_LMASK;
        } else {
            event.button.button = SDL_BUTTON_LEFT;
            event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
            event.button.clicks = 1;
            event.button.x = int(x);
            event.button.y = int(y);
        }
        overlay_->ProcessEvent(event);
        Frame();
    }
    const TEffectParameter& Alpha() const { return effect_->Parameters.Items(0); }

    std::unique_ptr<platform::TApplication> application_;
    std::unique_ptr<TDisplayWindow> form_;
    TEffectList effects_;
    TPlainEffect* effect_ = nullptr;
    std::unique_ptr<TFakeEditSession> session_;
    std::unique_ptr<TEditOverlay> overlay_;
};

}  // namespace

TEST_F(EditOverlayTest, AKeyDraggedWithTheMouseIsOneGroupOfMovesAndOneUndoStep) {
    const float x = KeyX(250), y = KeyY(50);
    Mouse(SDL_MOUSEMOTION, x, y);
    Mouse(SDL_MOUSEBUTTONDOWN, x, y);
    for (int step = 1; step <= 8; ++step) Mouse(SDL_MOUSEMOTION, x + 7.0f * float(step), y - float(step));
    Mouse(SDL_MOUSEBUTTONUP, x + 56, y - 8);
    Frame();
    ASSERT_GE(session_->Calls.size(), 3u);
    EXPECT_EQ(session_->Calls.front(), "begin");
    EXPECT_EQ(session_->Calls.back(), "end");
    for (size_t c = 1; c + 1 < session_->Calls.size(); ++c) EXPECT_EQ(session_->Calls[c], "move") << c;
    // 56 pixels of 560 later (50 of 500), 8 of 42 up (about 19 %).
    EXPECT_NEAR(Alpha().Keys[2].Time, 300, 2);
    EXPECT_NEAR(Alpha().Keys[2].Value, 50 + 8.0f / kBoxInner * 100, 3);
    ASSERT_TRUE(session_->Edits().Undo().Ok);
    EXPECT_FALSE(session_->Model().CanUndo());
    EXPECT_EQ(Alpha().Keys[2].Time, 250);
}

TEST_F(EditOverlayTest, ABarsEndDraggedRetimesTheEffectInOneStep) {
    Mouse(SDL_MOUSEMOTION, BarX(20), kBarY);
    Mouse(SDL_MOUSEBUTTONDOWN, BarX(20), kBarY);
    for (int step = 1; step <= 5; ++step) Mouse(SDL_MOUSEMOTION, BarX(20 + 2 * step), kBarY);
    Mouse(SDL_MOUSEBUTTONUP, BarX(30), kBarY);
    Frame();
    ASSERT_GE(session_->Calls.size(), 3u);
    EXPECT_EQ(session_->Calls.front(), "begin");
    EXPECT_EQ(session_->Calls.back(), "end");
    for (size_t c = 1; c + 1 < session_->Calls.size(); ++c) EXPECT_EQ(session_->Calls[c], "retime") << c;
    EXPECT_NEAR(effect_->EndTime, 300, 2);  // a pixel is a fifth of a second here
    EXPECT_EQ(effect_->StartTime, 100);
    ASSERT_TRUE(session_->Edits().Undo().Ok);
    EXPECT_FALSE(session_->Model().CanUndo());
    EXPECT_EQ(effect_->EndTime, 200);
}

TEST_F(EditOverlayTest, InsertAndDeleteActOnTheSelectedTrackAndTheQuitPromptTakesS) {
    // A click beside the keys selects the track.
    Mouse(SDL_MOUSEMOTION, KeyX(100), KeyY(90));
    Mouse(SDL_MOUSEBUTTONDOWN, KeyX(100), KeyY(90));
    Mouse(SDL_MOUSEBUTTONUP, KeyX(100), KeyY(90));
    EXPECT_TRUE(session_->Calls.empty());
    // Nothing unsaved: Escape may end the program at once.
    EXPECT_FALSE(overlay_->AskBeforeClosing());

    ASSERT_TRUE(overlay_->HandleKey(SDLK_i, KMOD_NONE));
    Frame();
    ASSERT_EQ(Alpha().KeyCount, 4);
    EXPECT_FLOAT_EQ(Alpha().Keys[2].Time, 100);  // at the playhead, 12 s
    ASSERT_TRUE(overlay_->HandleKey(SDLK_DELETE, KMOD_NONE));
    Frame();
    EXPECT_EQ(Alpha().KeyCount, 3);
    ASSERT_TRUE(overlay_->HandleKey(SDLK_i, KMOD_NONE));
    Frame();
    EXPECT_EQ(session_->Calls, (TCalls{"insert", "delete", "insert"}));

    // One unsaved effect: Escape asks; S saves (and so ends the program, the window's part).
    ASSERT_TRUE(overlay_->AskBeforeClosing());
    EXPECT_TRUE(overlay_->HandleKey(SDLK_s, KMOD_NONE));
    const TOverlayRequests requests = Frame();
    ASSERT_TRUE(requests.Choice.has_value());
    EXPECT_EQ(*requests.Choice, TPromptChoice::Save);
    EXPECT_FALSE(Frame().Choice.has_value());
}

TEST_F(EditOverlayTest, AltArrowsAndTheWheelOverAKeyNudgeItsValueOneStepEach) {
    // A click on the middle key selects it (a press and release without a move: an empty group).
    Mouse(SDL_MOUSEMOTION, KeyX(250), KeyY(50));
    Mouse(SDL_MOUSEBUTTONDOWN, KeyX(250), KeyY(50));
    Mouse(SDL_MOUSEBUTTONUP, KeyX(250), KeyY(50));
    session_->Calls.clear();
    ASSERT_TRUE(overlay_->HandleKey(SDLK_UP, KMOD_LALT));
    Frame();
    EXPECT_NEAR(Alpha().Keys[2].Value, 50.1f, 1e-3f);  // a thousandth of the range
    ASSERT_TRUE(overlay_->HandleKey(SDLK_DOWN, KMOD_LALT | KMOD_LCTRL));
    ASSERT_TRUE(overlay_->HandleKey(SDLK_DOWN, KMOD_LALT | KMOD_LSHIFT));
    Frame();
    EXPECT_NEAR(Alpha().Keys[2].Value, 50.1f - 10 - 1, 1e-3f);
    EXPECT_EQ(session_->Calls, (TCalls{"set", "set", "set"}));
    // The wheel over the first key: that key, a small step up.
    Mouse(SDL_MOUSEMOTION, KeyX(0), KeyY(0));
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.y = 1;
    overlay_->ProcessEvent(wheel);
    Frame();
    EXPECT_NEAR(Alpha().Keys[1].Value, 0.1f, 1e-3f);
    EXPECT_NEAR(Alpha().Keys[2].Value, 39.1f, 1e-3f);
}

TEST_F(EditOverlayTest, F2ShowsTheEffectListWhoseKeysPickMoveDuplicateAndDeleteEffects) {
    const TProduction production = ReadProduction(
        "module song.dmf\nfade 25\nend 30\neffect View camera\neffect Ground scenery mesh=strand\n"
        "effect Title picture picture=title.jpg\n",
        "test.txt");
    TFakeLiveEffects live;
    session_ = std::make_unique<TFakeEditSession>(MakeLive(live, production.Effects), production, &live);
    const auto names = [&] {
        TCalls list;
        for (int e = 0; e < session_->Model().EffectCount(); ++e) list.push_back(session_->Model().Effect(e).Name);
        return list;
    };
    // Hidden, the list's keys are not the overlay's.
    EXPECT_FALSE(overlay_->HandleKey(SDLK_PAGEDOWN, KMOD_NONE));
    ASSERT_TRUE(overlay_->HandleKey(SDLK_F2, KMOD_NONE));
    Frame();
    EXPECT_TRUE(overlay_->HandleKey(SDLK_PAGEDOWN, KMOD_NONE));  // picks View
    Frame();
    EXPECT_TRUE(overlay_->HandleKey(SDLK_PAGEDOWN, KMOD_SHIFT));  // View below Ground
    Frame();
    EXPECT_EQ(names(), (TCalls{"Ground", "View", "Title"}));
    EXPECT_TRUE(overlay_->HandleKey(SDLK_d, KMOD_CTRL));
    Frame();
    EXPECT_EQ(names(), (TCalls{"Ground", "View", "View 2", "Title"}));
    EXPECT_TRUE(overlay_->HandleKey(SDLK_DELETE, KMOD_CTRL));  // the copy, picked once made
    Frame();
    EXPECT_EQ(names(), (TCalls{"Ground", "View", "Title"}));
    EXPECT_EQ(session_->Calls, (TCalls{"move-effect", "duplicate-effect", "delete-effect"}));
    // Delete alone is still the selected key's, never an effect's.
    ASSERT_TRUE(overlay_->HandleKey(SDLK_DELETE, KMOD_NONE));
    Frame();
    EXPECT_EQ(names(), (TCalls{"Ground", "View", "Title"}));
    ASSERT_TRUE(overlay_->HandleKey(SDLK_F2, KMOD_NONE));
    EXPECT_FALSE(overlay_->HandleKey(SDLK_PAGEDOWN, KMOD_NONE));
}
