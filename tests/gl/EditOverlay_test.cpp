// The real overlay, drawn on the offscreen GL context and driven by SDL events as the window hands
// them on, against a stand-in edit session: a key dragged with the mouse is one group of moves,
// Insert and Delete issue their commands, and the quit prompt's S answers it; a rubber band over two
// tracks, Ctrl+click, the picked keys dragged, copied and pasted; the key list typed into.
#include "shell/EditOverlay.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "effects/Effect.h"
#include "engine/DisplayWindow.h"
#include "engine/GLBinding.h"
#include "platform/Window.h"
#include "shell/BookmarkActions.h"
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
// The second track's box lies one box, its spacing and the second track's name line lower.
constexpr float kTrackPitch = 46 + 4 + 13 + 4;
// The key list, left under the status line (its top at 94): its heading and the table's header
// row, then a row of fields per key, 23 pixels apart; the time field, then the value field.
constexpr float kListTimeX = 130, kListValueX = 270;
float ListRowY(int key) { return 94 + 49 + 23.0f * float(key); }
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
        // Beta (0 .. 1) falls from 1 to 0 through 0.5 at 15 s.
        auto beta = std::make_unique<TEffectParameter>("Beta", 0.0f, 1.0f);
        beta->TrackStart = 100;
        beta->TrackEnd = 200;
        beta->KeyCount = 3;
        beta->Keys[1] = {0, 100};
        beta->Keys[2] = {250, 50};
        beta->Keys[3] = {500, 0};
        beta->Keys[0] = beta->Keys[1];
        beta->Keys[4] = beta->Keys[3];
        effect->Parameters.Add(std::move(beta));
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
        view.Bookmarks = bookmarks_;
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
    // A left click at (x, y), the mouse moved there first.
    void Click(float x, float y) {
        Mouse(SDL_MOUSEMOTION, x, y);
        Mouse(SDL_MOUSEBUTTONDOWN, x, y);
        Mouse(SDL_MOUSEBUTTONUP, x, y);
    }
    // A press at `from`, the mouse moved in `steps` to `to`, and released there.
    void Drag(float fromX, float fromY, float toX, float toY, int steps = 6) {
        Mouse(SDL_MOUSEMOTION, fromX, fromY);
        Mouse(SDL_MOUSEBUTTONDOWN, fromX, fromY);
        for (int step = 1; step <= steps; ++step)
            Mouse(SDL_MOUSEMOTION, fromX + (toX - fromX) * float(step) / float(steps), fromY + (toY - fromY) * float(step) / float(steps));
        Mouse(SDL_MOUSEBUTTONUP, toX, toY);
    }
    // A key pressed and released as the window hands it on: to the GUI, then to the overlay's keys.
    // The GUI reads the modifiers from the keyboard's state, which is set for it.
    TOverlayRequests Key(SDL_Keycode key, SDL_Scancode scancode, uint16_t modifiers = KMOD_NONE) {
        SDL_SetModState(SDL_Keymod(modifiers));
        SDL_Event event{};
        event.type = SDL_KEYDOWN;
        event.key.keysym.sym = key;
        event.key.keysym.scancode = scancode;
        event.key.keysym.mod = modifiers;
        overlay_->ProcessEvent(event);
        overlay_->HandleKey(key, modifiers);
        const TOverlayRequests requests = Frame();
        event.type = SDL_KEYUP;
        overlay_->ProcessEvent(event);
        SDL_SetModState(KMOD_NONE);
        Frame();
        return requests;
    }
    void Type(const char* text) {
        SDL_Event event{};
        event.type = SDL_TEXTINPUT;
        std::snprintf(event.text.text, sizeof event.text.text, "%s", text);
        overlay_->ProcessEvent(event);
        Frame();
    }
    // Ctrl or Shift held (for the GUI's clicks) or let go.
    void Hold(SDL_Keycode key, SDL_Scancode scancode, SDL_Keymod modifier, bool held) {
        SDL_SetModState(held ? modifier : KMOD_NONE);
        SDL_Event event{};
        event.type = held ? SDL_KEYDOWN : SDL_KEYUP;
        event.key.keysym.sym = key;
        event.key.keysym.scancode = scancode;
        overlay_->ProcessEvent(event);
        Frame();
    }
    void HoldCtrl(bool held) { Hold(SDLK_LCTRL, SDL_SCANCODE_LCTRL, KMOD_LCTRL, held); }
    void HoldShift(bool held) { Hold(SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, KMOD_LSHIFT, held); }
    const TEffectParameter& Alpha() const { return effect_->Parameters.Items(0); }
    const TEffectParameter& Beta() const { return effect_->Parameters.Items(1); }
    // Notches of the wheel at (x, y), with Ctrl held when `ctrl`.
    void Wheel(float x, float y, int notches, bool ctrl) {
        Mouse(SDL_MOUSEMOTION, x, y);
        SDL_SetModState(ctrl ? KMOD_LCTRL : KMOD_NONE);
        SDL_Event wheel{};
        wheel.type = SDL_MOUSEWHEEL;
        wheel.wheel.y = notches;
        overlay_->ProcessEvent(wheel);
        SDL_SetModState(KMOD_NONE);
        Frame();
    }
    void MiddleDrag(float x, float y, float dx) {
        Mouse(SDL_MOUSEMOTION, x, y);
        SDL_Event event{};
        event.type = SDL_MOUSEBUTTONDOWN;
        event.button.button = SDL_BUTTON_MIDDLE;
        event.button.state = SDL_PRESSED;
        event.button.x = int(x);
        event.button.y = int(y);
        overlay_->ProcessEvent(event);
        Frame();
        for (int step = 1; step <= 4; ++step) {
            SDL_Event motion{};
            motion.type = SDL_MOUSEMOTION;
            motion.motion.x = int(x + dx * float(step) / 4);
            motion.motion.y = int(y);
            motion.motion.state = SDL_BUTTON_MMASK;
            overlay_->ProcessEvent(motion);
            Frame();
        }
        event.type = SDL_MOUSEBUTTONUP;
        event.button.state = SDL_RELEASED;
        event.button.x = int(x + dx);
        overlay_->ProcessEvent(event);
        Frame();
    }

    std::unique_ptr<platform::TApplication> application_;
    std::unique_ptr<TDisplayWindow> form_;
    TEffectList effects_;
    TPlainEffect* effect_ = nullptr;
    std::unique_ptr<TFakeEditSession> session_;
    std::unique_ptr<TEditOverlay> overlay_;
    TBookmarkActions* bookmarks_ = nullptr;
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

TEST_F(EditOverlayTest, ARubberBandOverTwoTracksPicksTheirKeysAndTheyPasteAtThePlayhead) {
    // From beside Alpha's keys, above and left of its middle key, to below and right of Beta's.
    Drag(KeyX(200), KeyY(75), KeyX(300), KeyY(25) + kTrackPitch);
    EXPECT_TRUE(session_->Commands.empty());  // a band is no edit
    // Copied, and pasted at the playhead (12 s), each key onto the track of its name.
    Key(SDLK_c, SDL_SCANCODE_C, KMOD_LCTRL);
    Key(SDLK_v, SDL_SCANCODE_V, KMOD_LCTRL);
    EXPECT_EQ(session_->Calls, (TCalls{"begin", "insert", "insert", "end"}));
    ASSERT_EQ(Alpha().KeyCount, 4);
    ASSERT_EQ(Beta().KeyCount, 4);
    EXPECT_FLOAT_EQ(Alpha().Keys[2].Time, 100);  // 12 s
    EXPECT_FLOAT_EQ(Alpha().Keys[2].Value, 50);
    EXPECT_FLOAT_EQ(Beta().Keys[2].Time, 100);
    EXPECT_FLOAT_EQ(Beta().Keys[2].Value, 50);
    // Again at the same place: keys are there already, so nothing is pasted and the reason goes to
    // the window for the console and the status line.
    const TOverlayRequests again = Key(SDLK_v, SDL_SCANCODE_V, KMOD_LCTRL);
    EXPECT_NE(again.Refusal.find("already has a key at 12 s"), std::string::npos) << again.Refusal;
    EXPECT_EQ(Alpha().KeyCount, 4);
    // The pasted keys are picked: Delete takes both, in one step.
    session_->Calls.clear();
    Key(SDLK_DELETE, SDL_SCANCODE_DELETE);
    EXPECT_EQ(session_->Calls, (TCalls{"begin", "delete", "delete", "end"}));
    EXPECT_EQ(Alpha().KeyCount, 3);
    EXPECT_EQ(Beta().KeyCount, 3);
}

TEST_F(EditOverlayTest, CtrlAndShiftClicksAddKeysAndThePickedKeysAreDraggedTogetherInOneStep) {
    Click(KeyX(250), KeyY(50));
    HoldCtrl(true);
    Click(KeyX(0), KeyY(100) + kTrackPitch);  // Beta's first key
    HoldCtrl(false);
    session_->Calls.clear();
    // Alpha's middle key dragged 56 pixels right (50 of 500, 1 s): Beta's first key goes with it.
    Drag(KeyX(250), KeyY(50), KeyX(300), KeyY(50), 8);
    ASSERT_GE(session_->Calls.size(), 3u);
    EXPECT_EQ(session_->Calls.front(), "begin");
    EXPECT_EQ(session_->Calls.back(), "end");
    for (size_t c = 1; c + 1 < session_->Calls.size(); ++c) EXPECT_EQ(session_->Calls[c], "move") << c;
    EXPECT_NEAR(Alpha().Keys[2].Time, 300, 2);
    EXPECT_NEAR(Beta().Keys[1].Time, 50, 2);
    EXPECT_NEAR(Beta().Keys[1].Value, 100, 3);
    EXPECT_FLOAT_EQ(Alpha().Keys[1].Time, 0);  // not picked: stays
    ASSERT_TRUE(session_->Edits().Undo().Ok);
    EXPECT_FALSE(session_->Model().CanUndo());
    EXPECT_EQ(Beta().Keys[1].Time, 0);

    // Shift+click: the keys from the one clicked last to this one; Delete takes them.
    Click(KeyX(250), KeyY(50));
    HoldShift(true);
    Click(KeyX(0), KeyY(0));
    HoldShift(false);
    Key(SDLK_DELETE, SDL_SCANCODE_DELETE);
    ASSERT_EQ(Alpha().KeyCount, 1);
    EXPECT_EQ(Alpha().Keys[1].Time, 500);
    EXPECT_EQ(Beta().KeyCount, 3);
}

TEST_F(EditOverlayTest, TheKeyListSetsAKeysExactTimeAndValueAsCommands) {
    // The selected track's keys are listed; a click on a field takes what is typed, Enter sets it.
    Click(KeyX(250), KeyY(50));
    session_->Calls.clear();
    Click(kListTimeX, ListRowY(1));
    EXPECT_TRUE(overlay_->Typing());  // Escape would leave the field, not end the program
    Type("11.25");
    Key(SDLK_RETURN, SDL_SCANCODE_RETURN);
    Frame();
    EXPECT_FALSE(overlay_->Typing());  // Enter has left the field
    EXPECT_EQ(session_->Calls, TCalls{"move"});
    EXPECT_FLOAT_EQ(Alpha().Keys[2].Time, 62.5f);  // 11.25 s of 10 .. 20
    EXPECT_FLOAT_EQ(Alpha().Keys[2].Value, 50);
    Click(kListValueX, ListRowY(0));
    Type("0.25");
    Key(SDLK_RETURN, SDL_SCANCODE_RETURN);
    EXPECT_EQ(session_->Calls, (TCalls{"move", "set"}));
    EXPECT_FLOAT_EQ(Alpha().Keys[1].Value, 25);
    // Outside the range: refused by the session, the key stays.
    Click(kListValueX, ListRowY(2));
    Type("7");
    Key(SDLK_RETURN, SDL_SCANCODE_RETURN);
    ASSERT_EQ(session_->Refusals.size(), 1u);
    EXPECT_NE(session_->Refusals[0].find("range"), std::string::npos);
    EXPECT_FLOAT_EQ(Alpha().Keys[3].Value, 100);
    // Each one an undo step.
    ASSERT_TRUE(session_->Edits().Undo().Ok);
    ASSERT_TRUE(session_->Edits().Undo().Ok);
    EXPECT_FALSE(session_->Model().CanUndo());
    EXPECT_FLOAT_EQ(Alpha().Keys[2].Time, 250);
}

TEST_F(EditOverlayTest, ZoomedInWithCtrlAndTheWheelAKeyATenthOfASecondFromAnotherIsPickedAndAPanFollowsIt) {
    // A key at 15.1 s beside the one at 15 s, at the same value: 5.6 pixels apart unzoomed.
    ASSERT_TRUE(session_->Edits().Apply(edit::TInsertKey{0, 0, 15.1, 0.5f}).Ok);
    ASSERT_EQ(Alpha().KeyCount, 4);
    const float at15 = KeyX(250), y = KeyY(50);
    const float apart = KeyX(Alpha().Keys[3].Time) - at15;
    ASSERT_NEAR(apart, 5.6f, 0.1f);
    // The wheel alone over a key nudges it; with Ctrl it zooms about the pointer and changes nothing.
    Wheel(at15, y, 10, true);
    EXPECT_TRUE(session_->Calls.empty());
    const float zoomed = apart * 9.3132257f;  // 1.25 to the tenth
    // Just off each key's dot on its far side, each is picked; Delete removes the later one only.
    Click(at15 + zoomed + 4, y);
    ASSERT_TRUE(overlay_->HandleKey(SDLK_DELETE, KMOD_NONE));
    Frame();
    ASSERT_EQ(Alpha().KeyCount, 3);
    EXPECT_FLOAT_EQ(Alpha().Keys[2].Time, 250);  // the one at 15 s stays
    // Dragged 100 pixels right with the middle button, the view follows: the key at 15 s is there.
    MiddleDrag(at15 - 200, y, 100);
    Click(at15 + 100, y);
    ASSERT_TRUE(overlay_->HandleKey(SDLK_DELETE, KMOD_NONE));
    Frame();
    ASSERT_EQ(Alpha().KeyCount, 2);
    EXPECT_FLOAT_EQ(Alpha().Keys[2].Time, 500);
    // F fits the view to the effect again: the last key is back at the box's right end.
    ASSERT_TRUE(overlay_->HandleKey(SDLK_f, KMOD_NONE));
    Frame();
    Click(KeyX(500) - 3, KeyY(100));
    ASSERT_TRUE(overlay_->HandleKey(SDLK_DELETE, KMOD_NONE));
    Frame();
    EXPECT_EQ(Alpha().KeyCount, 1);
    EXPECT_EQ(session_->Calls, (TCalls{"begin", "end", "delete", "begin", "end", "delete", "begin", "end", "delete"}));
}

TEST_F(EditOverlayTest, CtrlWithTheArrowsJumpsToTheSelectedTracksNextAndPreviousKeyAndSelectsIt) {
    // The playhead is at 12 s; the keys are at 10, 15 and 20 s.
    struct TCase {
        SDL_Keycode Key;
        double Seek;
    } cases[] = {{SDLK_RIGHT, 15}, {SDLK_LEFT, 10}};
    for (const TCase& c : cases) {
        ASSERT_TRUE(overlay_->HandleKey(c.Key, KMOD_LCTRL));
        const TOverlayRequests requests = Frame();
        ASSERT_TRUE(requests.Seek.has_value()) << c.Seek;
        EXPECT_DOUBLE_EQ(*requests.Seek, c.Seek);
    }
    // The key jumped to is the selected one: Delete removes the one at 10 s.
    ASSERT_TRUE(overlay_->HandleKey(SDLK_DELETE, KMOD_NONE));
    Frame();
    ASSERT_EQ(Alpha().KeyCount, 2);
    EXPECT_FLOAT_EQ(Alpha().Keys[1].Time, 250);
    // Before the first key there is nowhere to go, and the frame asks for no seek.
    ASSERT_TRUE(overlay_->HandleKey(SDLK_LEFT, KMOD_LCTRL));
    EXPECT_FALSE(Frame().Seek.has_value());
}

TEST_F(EditOverlayTest, BSetsANamedBookmarkAtThePlayheadPageKeysJumpAndShiftBDeletesItAllKeptInTheFile) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("tarvex_overlay_marks_" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const std::string path = (folder / kBookmarkFileName).string();
    TBookmarkActions marks(path, 224);
    marks.Load();
    bookmarks_ = &marks;
    auto fileText = [&] {
        std::ifstream in(path);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };

    ASSERT_TRUE(overlay_->HandleKey(SDLK_b, KMOD_NONE));
    Frame();
    ASSERT_EQ(marks.List().Count(), 1u);
    EXPECT_EQ(marks.List().Items()[0].Name, "bookmark 1");
    EXPECT_NE(fileText().find("12.000 \"bookmark 1\""), std::string::npos) << fileText();
    // Its name is open for typing: what is typed replaces it, Enter sets it.
    Frame();
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    std::snprintf(text.text.text, sizeof text.text.text, "%s", "drop");
    overlay_->ProcessEvent(text);
    Frame();
    ASSERT_TRUE(overlay_->HandleKey(SDLK_RETURN, KMOD_NONE));
    Frame();
    EXPECT_EQ(marks.List().Items()[0].Name, "drop");
    EXPECT_NE(fileText().find("12.000 \"drop\""), std::string::npos) << fileText();
    // Closed, the field gives the keys back to the overlay once the GUI has let go of it (two frames).
    Frame();
    Frame();

    ASSERT_EQ(marks.Set(30, "later").Index, 1);
    ASSERT_EQ(marks.Set(5, "earlier").Index, 0);
    ASSERT_TRUE(overlay_->HandleKey(SDLK_PAGEDOWN, KMOD_NONE));
    TOverlayRequests requests = Frame();
    ASSERT_TRUE(requests.Seek.has_value());
    EXPECT_DOUBLE_EQ(*requests.Seek, 30);
    ASSERT_TRUE(overlay_->HandleKey(SDLK_PAGEUP, KMOD_NONE));
    requests = Frame();
    ASSERT_TRUE(requests.Seek.has_value());
    EXPECT_DOUBLE_EQ(*requests.Seek, 5);

    ASSERT_TRUE(overlay_->HandleKey(SDLK_b, KMOD_LSHIFT));
    Frame();
    ASSERT_EQ(marks.List().Count(), 2u);
    EXPECT_EQ(marks.List().Find("drop"), -1);
    EXPECT_EQ(fileText().find("drop"), std::string::npos) << fileText();
    // Escape leaves a name being typed as it was, and only then may end the program.
    ASSERT_TRUE(overlay_->HandleKey(SDLK_b, KMOD_NONE));
    Frame();
    Frame();
    overlay_->ProcessEvent(text);
    Frame();
    EXPECT_TRUE(overlay_->AskBeforeClosing());
    Frame();
    EXPECT_FALSE(overlay_->AskBeforeClosing());
    ASSERT_EQ(marks.List().Count(), 3u);
    EXPECT_EQ(marks.List().Items()[1].Name, "bookmark 1");
    // None of it is an edit of the timeline.
    EXPECT_TRUE(session_->Calls.empty());
    bookmarks_ = nullptr;
    std::filesystem::remove_all(folder);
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
    // Hidden, the list's keys are not the overlay's (Page Down would jump to a bookmark).
    EXPECT_FALSE(overlay_->HandleKey(SDLK_d, KMOD_CTRL));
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
    EXPECT_FALSE(overlay_->HandleKey(SDLK_d, KMOD_CTRL));
}
