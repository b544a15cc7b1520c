/*
 * Runs the demo's window: sets up its OpenGL view, loads the timeline step by step and turns the
 * clock into drawn frames until a quit is asked for. InitDemo belongs before the load, because it
 * clears quitRequested_, which a load refused by the hooks sets. MainLoop is BeginLoop, Frame
 * until it returns false, then EndLoop. Keys, closes, hooks and stop signals do not break the loop
 * themselves: they set quitRequested_, and Frame acts on it. Hooks, when set, may supply the time,
 * take over input and keep the loop idle.
 */
#include "shell/DemoWindow.h"

#include <cmath>
#include <cstdio>
#include <utility>

#include "assets/Loader.h"
#include "effects/Effect.h"
#include "engine/Console.h"
#include "engine/Clock.h"
#include "engine/GLBinding.h"
#include "music/DeviceOutput.h"
#include "music/ModulePlayer.h"
#include "platform/StopSignals.h"
#include "platform/System.h"
#include "production/Production.h"
#include "shell/SceneScript.h"
#include "shell/TimelineSeek.h"

bool LoopFinished = false;
bool ViewReady = false;
float DemoTime = 0;
float StartSeconds = 0;
float FrameRate = 0;
std::unique_ptr<TModulePlayer> Music;
TDemoWindow* TarvexForm = nullptr;

namespace {

constexpr float kFieldOfViewDegrees = 45.0f;
constexpr double kNearPlane = 0.001;
constexpr double kFarPlane = 40.0;

// The aspect ratio as the exact fraction 17/10: the float 1.7 is a little above it, and turned
// ties such as 385 x 1.7 = 654.5 into 655 instead of the even 654.
constexpr int64_t kAspectNumerator = 17;
constexpr int64_t kAspectDenominator = 10;

// numerator / denominator rounded to the nearest whole number, ties to the even one; both positive.
int RoundHalfEven(int64_t numerator, int64_t denominator) {
    // 6528 / 10 leaves 652 and remainder 8; twice that is above 10, so the result is 653. 6545 /
    // 10 leaves 654 and an exact tie, and the even 654 stays.
    int64_t quotient = numerator / denominator;
    const int64_t twiceRemainder = 2 * (numerator % denominator);
    if (twiceRemainder > denominator || (twiceRemainder == denominator && quotient % 2 != 0)) ++quotient;
    return int(quotient);
}

// The user's decimal separator, looked up without changing the program's own locale (the parsers
// of the tools and parameter texts rely on the C locale's '.').
std::string UserDecimalSeparator() {
    static const std::string separator = platform::UserDecimalSeparator();
    return separator;
}

std::string FormatTwoDecimals(float value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", double(value));
    std::string result = text;
    const std::string& separator = UserDecimalSeparator();
    // The "%.2f" text is expected to hold '.', so a replacement is needed only for a user with
    // another separator. It may be longer than one character.
    if (separator != ".")
        if (const size_t point = result.find('.'); point != std::string::npos) result.replace(point, 1, separator);
    return result;
}

}  // namespace

TViewport LetterboxViewport(int width, int height) {
    // Fits the height first. For 640 x 384 that gives 653, more than 641, so the width is fitted
    // instead: 640 x 376 at offset (0, 4). A client area of 800 x 384 keeps 653 x 384 and is
    // centred at x = 73.
    int viewWidth = RoundHalfEven(int64_t(height) * kAspectNumerator, kAspectDenominator);
    int viewHeight = height;
    if (viewWidth > width + 1) {
        viewWidth = width;
        viewHeight = RoundHalfEven(int64_t(width) * kAspectDenominator, kAspectNumerator);
    }
    return {(width - viewWidth) / 2, (height - viewHeight) / 2, viewWidth, viewHeight};
}

std::string FrameCaption(float frameRate, float demoTime) {
    return "Tarvex - " + FormatTwoDecimals(frameRate) + " fps" + FormatTwoDecimals(demoTime) + " s";
}

TDemoWindow::TDemoWindow(int clientWidth, int clientHeight)
    : TDisplayWindow([clientWidth, clientHeight] {
          platform::TWindowOptions options;
          options.Caption = "Tarvex";
          options.Name = "TarvexForm";
          options.ClientWidth = clientWidth;
          options.ClientHeight = clientHeight;
          options.Sizeable = true;
          return options;
      }()) {
    TarvexForm = this;
    auto& handlers = Handlers();
    handlers.KeyPress = [this](char character) { FormKeyPress(character); };
    handlers.CloseQuery = [this] { return FormCloseQuery(); };
    handlers.Close = [this] { FormClose(); };
    handlers.Resize = [this](int, int) { FormResize(); };
    handlers.DblClick = [this] { FormDblClick(); };
    handlers.MouseDown = [this](platform::TMouseButton button, platform::TShiftState shift, int x, int y) {
        FormMouseDown(button, shift, x, y);
    };
    handlers.MouseMove = [this](platform::TShiftState shift, int x, int y) { FormMouseMove(shift, x, y); };
    handlers.MouseUp = [this](platform::TMouseButton button, platform::TShiftState shift, int x, int y) {
        FormMouseUp(button, shift, x, y);
    };
    // hooks_ is tested when the event arrives, not here, since SetHooks can run only after
    // construction.
    handlers.RawEvent = [this](const SDL_Event& event) {
        if (hooks_) hooks_->WindowEvent(event);
    };
}

TDemoWindow::~TDemoWindow() {
    // The order matters: the load's callback holds this window, and hooks may still reach into its
    // members when destroyed. AudioOut was given a plain pointer to Music, so it goes while the
    // player still exists.
    sceneLoad_.reset();
    hooks_.reset();
    AudioOut.reset();
    // The effects own textures and display lists of this window's context, which the base class
    // destroys next: they go while it still exists and is current.
    if (EffectList) {
        MakeCurrent();
        EffectList.reset();
    }
    // A window constructed later has already put itself in TarvexForm, and that pointer must
    // survive this one's end.
    if (TarvexForm == this) TarvexForm = nullptr;
}

void TDemoWindow::StartAudioOutput() {
    // Music must already exist and must outlive AudioOut, which gets only a plain pointer. At 24
    // blocks of 1024 bytes, the limits passed to Setup allow 24576 bytes in the queue.
    AudioOut = std::make_unique<TDeviceOutput>(Music.get());
    AudioOut->Setup(kAudioBlockBytes, kAudioMaxQueuedBlocks);
    AudioOut->StartOutput();
}

void TDemoWindow::LoadDemoData() {
    while (LoadDemoDataStep()) {
    }
}

bool TDemoWindow::LoadDemoDataStep() {
    // The first call creates the load and the later ones continue it. Whether the sound device is
    // used is settled here once, so hooks have to be set before the first step.
    if (!sceneLoad_) {
        const bool device = !hooks_ || hooks_->UsesSoundDevice();
        sceneLoad_ = std::make_unique<TSceneLoad>(Assets, Music, [this, device] {
            if (device) StartAudioOutput();
        });
    }
    try {
        if (sceneLoad_->Step()) return true;
    } catch (...) {
        // Dropping the failed load means that another call would start from the beginning instead
        // of resuming a half-done one.
        sceneLoad_.reset();
        throw;
    }
    // The finished load is released before the hooks hear of it. If they refuse the timeline, the
    // quit set here stays pending, and BeginLoop then skips LoopStarting.
    sceneLoad_.reset();
    if (hooks_ && !hooks_->TimelineLoaded(*this)) RequestQuit();
    return false;
}

void TDemoWindow::InitDemo(bool fullScreen) {
    quitRequested_ = false;
    if (fullScreen) {
        SetPosition(0, 0);
        SetFullScreen(true);
        InitDisplay();
        platform::ShowCursor(false);
    } else {
        InitDisplay(false);
    }
    int width = 0, height = 0;
    ClientSize(width, height);
    SetupViewport(width, height);

    GL.glEnable(GL_TEXTURE_2D);
    GL.glEnable(GL_LIGHTING);
    GL.glEnable(GL_LIGHT0);
    const GLfloat lightPosition[4] = {0, 0, 0, 1};
    const GLfloat lightDiffuse[4] = {2, 2, 2, 1};
    // OpenGL transforms a light's position by the modelview matrix current at this call.
    // SetupViewport has just left the identity there, so the light sits at the eye; w = 1 makes it
    // a point light, not a direction.
    GL.glLightfv(GL_LIGHT0, GL_POSITION, lightPosition);
    GL.glLightfv(GL_LIGHT0, GL_DIFFUSE, lightDiffuse);
    GL.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    GL.glEnable(GL_BLEND);
    GL.glDisable(GL_DEPTH_TEST);
    GL.glShadeModel(GL_SMOOTH);
    GL.glLoadIdentity();
    PresentDisplay();
    // Set last: until now FormResize returns early, so a resize during the set-up above cannot
    // touch OpenGL.
    ViewReady = true;
}

void TDemoWindow::SetupViewport(int width, int height) {
    const TViewport view = LetterboxViewport(width, height);
    GL.glViewport(view.X, view.Y, view.Width, view.Height);
    GL.glMatrixMode(GL_PROJECTION);
    GL.glLoadIdentity();
    // The aspect is the fixed 1.7, not the viewport's rounded sides, so the projection is the same
    // for every window size. The modelview matrix is left current, which the drawing code can rely
    // on.
    GLU.gluPerspective(kFieldOfViewDegrees, kViewAspect, kNearPlane, kFarPlane);
    GL.glMatrixMode(GL_MODELVIEW);
    GL.glLoadIdentity();
}

void TDemoWindow::Go() {
    MainLoop();
    Log("mainloop leave");
}

void TDemoWindow::MainLoop() {
    BeginLoop();
    while (Frame()) {
    }
    EndLoop();
}

void TDemoWindow::BeginLoop() {
    // Only a quit left over from a finished loop is forgotten. One raised while loading has
    // loopEnded_ still false, so it stays and the first Frame returns false.
    if (std::exchange(loopEnded_, false)) quitRequested_ = false;
    previousSample_ = ReadCounter();
    frameSeconds_ = 0;
    if (Music) Music->PlaySong();
    SaveTimelineStart();
    // A run refused while loading (or ended from outside since) starts no loop for the hooks.
    if (hooks_ && !quitRequested_ && !hooks_->LoopStarting(*this)) RequestQuit();
    // Read last, so the time LoopStarting takes is not counted in the demo time.
    StartSeconds = float((long double)ReadCounter() / (long double)CounterFrequency);
}

bool TDemoWindow::Frame() {
    // The player's loop ends at a stop signal a program caught for it; hooks act on their own.
    if (!hooks_ && platform::StopSignal()) RequestQuit();
    if (quitRequested_) return false;
    platform::TApplication* application = platform::TApplication::Instance();
    // Without an application object there is nothing to wait on, so the frame is drawn as usual. A
    // positive wait that ends with the hooks still idle returns true without drawing, and the host
    // simply calls again.
    if (const int wait = hooks_ && application ? hooks_->IdleWaitMilliseconds() : 0; wait > 0) {
        application->WaitForMessages(wait);
        // The wait is no frame's time: the frame's rate counts its own drawing.
        previousSample_ = ReadCounter();
        // What came during the wait (a key, the socket) is drawn at once.
        if (quitRequested_ || hooks_->IdleWaitMilliseconds() > 0) return !quitRequested_;
    }
    const std::optional<float> hookTime = hooks_ ? hooks_->FrameTime() : std::nullopt;
    // FrameTime itself may ask for the quit and return no time, as edit mode does at a stop
    // signal; the clock must not stand in for it then.
    if (quitRequested_) return false;
    DemoTime = hookTime ? *hookTime
                        : float((long double)ReadCounter() / (long double)CounterFrequency - (long double)StartSeconds);
    const bool playing = !hooks_ || hooks_->Playing();
    // The times of the production the load built (its file's, or the built-in one's).
    const TProduction& production = CurrentProduction();
    // One step per frame, not per second: from 64 the fade takes 64 frames, about 1.07 seconds at
    // 60 frames per second. The test against 0 keeps the unsigned byte from wrapping to 255.
    if (playing && DemoTime > production.FadeStartSeconds && Music && Music->MasterVolume.load() > 0)
        Music->MasterVolume.store(uint8_t(Music->MasterVolume.load() - 1));
    // There is no return here, so this frame is still drawn and presented.
    if ((!hooks_ || hooks_->EndsAtTimelineEnd()) && DemoTime > production.EndSeconds) Close();
    const TFrameMode mode = hooks_ ? hooks_->FrameMode(DemoTime) : TFrameMode::Draw;
    if (EffectList) {
        RunFrame(*EffectList, DemoTime, mode);
    } else {
        GL.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        GL.glLoadIdentity();
    }
    // Called before the present, so what the hooks draw lands on top of the effects in the same
    // picture.
    if (hooks_) hooks_->AfterEffects(DemoTime);
    PresentDisplay();
    ClockSource().FramePresented();
    if (hooks_ && !hooks_->AfterPresent(DemoTime)) RequestQuit();
    // Measured from the end of the previous frame's measurement, so message handling and the
    // caption count too. A frame of 0.02 seconds gives a rate of 50.
    frameSeconds_ = SecondsSince(previousSample_);
    FrameRate = 1.0f / frameSeconds_;
    previousSample_ = ReadCounter();
    SetCaption(FrameCaption(FrameRate, DemoTime));
    if (QuitAfterSeconds >= 0 && DemoTime >= QuitAfterSeconds) RequestQuit();
    // Messages come last, so an Escape handled here is seen by the return below and no further
    // frame is drawn.
    if (application) application->ProcessMessages();
    return !quitRequested_;
}

void TDemoWindow::EndLoop() {
    // The hooks are told first, while the song has not been stopped and DemoTime still holds the
    // last frame's time.
    if (hooks_) hooks_->LoopEnded(*this);
    if (Music) Music->StopSong();
    DemoTime = 0;
    // From here on FormCloseQuery lets the window close.
    LoopFinished = true;
    loopEnded_ = true;
}

void TDemoWindow::DeInitDemo() {
    // The effects hold objects of the GL context, so they go before the display is restored. The
    // destructor then finds EffectList empty and skips its own release.
    EffectList.reset();
    RestoreDisplay();
    Log("Stopping BASS");
    Log("Freeing BASS");
}

void TDemoWindow::FormKeyPress(char character) {
    // Hooks see the key first, and true uses it up: an Escape they take does not end the run.
    if (hooks_ && hooks_->KeyPress(character)) return;
    if (character == 27) RequestQuit();
    if (character == 32) Camera.MoveMode = !Camera.MoveMode;
}

void TDemoWindow::FormMouseDown(platform::TMouseButton, platform::TShiftState, int x, int y) {
    Camera.Press(x, y);
}

void TDemoWindow::FormMouseUp(platform::TMouseButton, platform::TShiftState, int, int) {
    Camera.Release();
}

void TDemoWindow::FormMouseMove(platform::TShiftState shift, int x, int y) {
    // A drag on an editor's timeline must not turn the camera as well.
    if (hooks_ && hooks_->WantsMouse()) return;
    Camera.Drag(shift, x, y);
}

// Returning false refuses the close. While the loop runs, a close only asks for a quit, so the
// loop can end in order; a close after EndLoop is accepted.
bool TDemoWindow::FormCloseQuery() {
    if (LoopFinished) return true;
    if (hooks_ && !hooks_->CloseRequested()) return false;
    RequestQuit();
    return false;
}

void TDemoWindow::FormClose() {
    DeInitDemo();
    platform::ShowCursor(true);
}

bool TDemoWindow::FormCanResize(int, int) {
    return true;
}

void TDemoWindow::FormResize() {
    if (!ViewReady) return;
    int width = 0, height = 0;
    ClientSize(width, height);
    SetupViewport(width, height);
}

void TDemoWindow::FormDblClick() {
    // A double-click on an editor's overlay opens a key's value, not full screen.
    if (hooks_ && hooks_->WantsMouse()) return;
    // The border tells the two states apart: a bordered window goes full screen, and one without
    // gets its border, normal size and cursor back.
    if (Bordered()) {
        SetFullScreen(true);
        platform::ShowCursor(false);
    } else {
        SetFullScreen(false);
        SetBordered(true);
        Restore();
        platform::ShowCursor(true);
    }
}
