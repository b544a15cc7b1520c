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
#include "platform/System.h"
#include "platform/Termination.h"
#include "shell/ControlServer.h"
#include "shell/EditMode.h"
#include "shell/EditOverlay.h"
#include "shell/SongStrip.h"
#include "timeline/TimelineEdit.h"
#include "timeline/TimelineSave.h"
#include "shell/SceneScript.h"
#include "shell/TimelineSeek.h"

bool QuitRequested = false;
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
    if (separator != ".")
        if (const size_t point = result.find('.'); point != std::string::npos) result.replace(point, 1, separator);
    return result;
}

}  // namespace

TViewport LetterboxViewport(int width, int height) {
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
    handlers.RawEvent = [this](const SDL_Event& event) { HandleRawEvent(event); };
}

void TDemoWindow::HandleRawEvent(const SDL_Event& event) {
    if (!Edit) return;
    // The window's own close asks about unsaved edits; a quit from outside (a signal) does not.
    if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE) closeFromWindow_ = true;
    if (Overlay) Overlay->ProcessEvent(event);
    if (event.type != SDL_KEYDOWN) return;
    if (event.key.keysym.sym == SDLK_TAB) {
        if (Overlay) Overlay->Visible = !Overlay->Visible;
        return;
    }
    if (Overlay && Overlay->HandleKey(event.key.keysym.sym, event.key.keysym.mod)) return;
    Edit->HandleKey(event.key.keysym.sym, event.key.keysym.mod);
}

TDemoWindow::~TDemoWindow() {
    Overlay.reset();
    Edit.reset();
    AudioOut.reset();
    // The effects own textures and display lists of this window's context, which the base class
    // destroys next: they go while it still exists and is current.
    if (EffectList) {
        MakeCurrent();
        EffectList.reset();
    }
    if (TarvexForm == this) TarvexForm = nullptr;
}

void TDemoWindow::StartAudioOutput() {
    AudioOut = std::make_unique<TDeviceOutput>(Music.get());
    AudioOut->Setup(kAudioBlockBytes, kAudioMaxQueuedBlocks);
    AudioOut->StartOutput();
}

void TDemoWindow::LoadDemoData() {
    LoadSceneScript(Assets, Music, [this] { StartAudioOutput(); });
}

void TDemoWindow::InitDemo(bool fullScreen) {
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
    GL.glLightfv(GL_LIGHT0, GL_POSITION, lightPosition);
    GL.glLightfv(GL_LIGHT0, GL_DIFFUSE, lightDiffuse);
    GL.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    GL.glEnable(GL_BLEND);
    GL.glDisable(GL_DEPTH_TEST);
    GL.glShadeModel(GL_SMOOTH);
    GL.glLoadIdentity();
    PresentDisplay();
    ViewReady = true;
}

void TDemoWindow::SetupViewport(int width, int height) {
    const TViewport view = LetterboxViewport(width, height);
    GL.glViewport(view.X, view.Y, view.Width, view.Height);
    GL.glMatrixMode(GL_PROJECTION);
    GL.glLoadIdentity();
    GLU.gluPerspective(kFieldOfViewDegrees, kViewAspect, kNearPlane, kFarPlane);
    GL.glMatrixMode(GL_MODELVIEW);
    GL.glLoadIdentity();
}

void TDemoWindow::Go() {
    MainLoop();
    Log("mainloop leave");
}

void TDemoWindow::MainLoop() {
    int64_t previousSample = ReadCounter();
    if (Music) Music->PlaySong();
    SaveTimelineStart();
    if (EditAt) Edit = std::make_unique<TEditSession>(EditTargets(), *EditAt);
    Camera.Session = Edit.get();
    if (Edit) {
        // An edit must survive the program being ended from outside.
        platform::WatchTermination();
        if (!ControlPath.empty()) {
            Control = std::make_unique<TControlServer>(*Edit, kDemoEndSeconds, [] { QuitRequested = true; });
            std::string error;
            if (Control->Listen(ControlPath, error)) {
                Log("Control socket at " + ControlPath);
            } else {
                Log("No control socket: " + error);
                std::fprintf(stderr, "tarvex: no control socket: %s\n", error.c_str());
                Control.reset();
            }
        }
    }
    if (Edit) StartEditing();
    float frameSeconds = 0;
    StartSeconds = float((long double)ReadCounter() / (long double)CounterFrequency);
    while (!QuitRequested) {
        if (Edit && platform::TerminationRequested()) {
            Edit->WriteRecovery();
            QuitRequested = true;
            break;
        }
        if (Control) Control->Serve();
        if (Edit)
            DemoTime = float(Edit->FrameTime());
        else
            DemoTime = float((long double)ReadCounter() / (long double)CounterFrequency - (long double)StartSeconds);
        const bool playing = !Edit || !Edit->Paused();
        if (playing && DemoTime > kFadeStartSeconds && Music && Music->MasterVolume.load() > 0)
            Music->MasterVolume.store(uint8_t(Music->MasterVolume.load() - 1));
        // Edit mode stops at the end instead, to be sought back.
        if (!Edit && DemoTime > kDemoEndSeconds) Close();
        GL.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        GL.glLoadIdentity();
        if (EffectList) {
            if (ReplayFrames)
                UpdateAndAdvanceEffects(*EffectList, DemoTime);
            else
                UpdateAndRenderEffects(*EffectList, DemoTime);
        }
        if (Control) Control->FrameDrawn();
        TOverlayRequests requests;
        if (Overlay) requests = Overlay->Draw(OverlayView(frameSeconds));
        PresentDisplay();
        ClockSource().FramePresented();
        if (Edit) Edit->FramePresented();
        if (requests.Seek) Edit->Seek(*requests.Seek);
        // A changed start or end: the run-up again, so the picture is the one play would show.
        if (requests.TimingChanged && !requests.Seek) Edit->Seek(Edit->Time());
        if (requests.Choice) CarryOut(*requests.Choice);
        frameSeconds = SecondsSince(previousSample);
        FrameRate = 1.0f / frameSeconds;
        previousSample = ReadCounter();
        SetCaption(FrameCaption(FrameRate, DemoTime));
        if (QuitAfterSeconds >= 0 && DemoTime >= QuitAfterSeconds) QuitRequested = true;
        if (platform::TApplication* application = platform::TApplication::Instance())
            application->ProcessMessages();
    }
    Control.reset();
    Overlay.reset();
    Camera.Session = nullptr;
    if (Edit && Edit->RecoveryFailed()) EditsLost = true;
    Edit.reset();
    if (Music) Music->StopSong();
    DemoTime = 0;
    LoopFinished = true;
}

void TDemoWindow::DeInitDemo() {
    EffectList.reset();
    RestoreDisplay();
    Log("Stopping BASS");
    Log("Freeing BASS");
}

void TDemoWindow::FormKeyPress(char character) {
    // With unsaved edits Escape asks first (save, discard or go back), in the overlay.
    if (character == 27 && Overlay && Overlay->AskBeforeClosing()) return;
    if (character == 27) QuitRequested = true;
    if (character == 32) Camera.MoveMode = !Camera.MoveMode;
}

void TDemoWindow::FormMouseDown(platform::TMouseButton, platform::TShiftState, int x, int y) {
    Camera.Press(x, y);
}

void TDemoWindow::FormMouseUp(platform::TMouseButton, platform::TShiftState, int, int) {
    Camera.Release();
}

void TDemoWindow::FormMouseMove(platform::TShiftState shift, int x, int y) {
    // A drag on the overlay's timeline must not turn the camera as well.
    if (Overlay && Overlay->WantsMouse()) return;
    Camera.Drag(shift, x, y);
}

TEditTargets TDemoWindow::EditTargets() {
    TEditTargets targets;
    targets.Music = Music.get();
    targets.AudioOut = AudioOut.get();
    targets.Camera = &Camera;
    targets.EndSeconds = kDemoEndSeconds;
    targets.FadeStartSeconds = kFadeStartSeconds;
    targets.DataFolder = Assets.IsFolder() ? Assets.Path : std::string();
    targets.TimelineFolder = EditTimelineFolder;
    targets.ArchiveFile = Assets.IsArchive() ? Assets.Path : std::string();
    return targets;
}

TOverlayView TDemoWindow::OverlayView(float frameSeconds) {
    TOverlayView view;
    view.Time = Edit->Time();
    view.DemoTime = DemoTime;
    view.EndSeconds = kDemoEndSeconds;
    view.Paused = Edit->Paused();
    view.HasMusicPosition = Edit->MusicPosition(view.Order, view.Row);
    view.LoopStart = Edit->LoopStart();
    view.LoopEnd = Edit->LoopEnd();
    view.Looping = Edit->Looping();
    view.Notice = Edit->Notice();
    view.UnderrunCount = AudioOut && AudioOut->Player ? AudioOut->Player->UnderrunCount() : 0;
    view.FrameRate = FrameRate;
    view.FrameSeconds = frameSeconds;
    view.ActiveCamera = Camera.ActiveCamera();
    view.Model = &Edit->Edits();
    view.Unsaved = Edit->UnsavedCount();
    view.Message = Edit->Message();
    view.RecoveredFiles = int(Edit->PendingRecovery().size());
    return view;
}

void TDemoWindow::StartEditing() {
    if (ActiveDisplay != this) return;
    Overlay = std::make_unique<TEditOverlay>(Handle(), EffectList.get());
    if (Music && Music->Loaded) Overlay->SetSong(SongRowMarks(*Music), Music->FilePath, kDemoEndSeconds);
}

void TDemoWindow::CarryOut(TPromptChoice choice) {
    switch (choice) {
        case TPromptChoice::Save:
            // A failed save keeps the program and the edits: the status line says why.
            if (Edit->Save().Ok) QuitRequested = true;
            break;
        case TPromptChoice::Discard: QuitRequested = true; break;
        case TPromptChoice::LoadRecovered: Edit->AcceptRecovery(); break;
        case TPromptChoice::DiscardRecovered: Edit->DiscardRecovery(); break;
    }
}

bool TDemoWindow::FormCloseQuery() {
    if (LoopFinished) return true;
    const bool fromWindow = std::exchange(closeFromWindow_, false);
    if (fromWindow && Overlay && Overlay->AskBeforeClosing()) return false;
    // Ctrl+C in the terminal or the desktop session ending: nobody is there to ask, so unsaved edits
    // go to the recovery folder, as on SIGTERM.
    if (!fromWindow && Edit) Edit->WriteRecovery();
    QuitRequested = true;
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
    // A double-click on the overlay opens a key's value, not full screen.
    if (Overlay && Overlay->WantsMouse()) return;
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
