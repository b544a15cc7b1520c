/*
 * Makes the frame loop an editor: the session supplies the time, the control socket feeds it
 * commands, and the overlay shows its state and collects requests. LoopStarting builds these three
 * and LoopEnded takes them down, so session_ is null outside a run. Within a frame, FrameTime
 * serves the socket, AfterEffects draws the overlay and stores its requests, and AfterPresent
 * carries them out. When nothing changes, settleFrames_ runs down and the loop waits instead of
 * drawing.
 */
#include "shell/EditHooks.h"

#include <cstdio>
#include <utility>

#include "effects/CameraEffect.h"
#include "effects/Effect.h"
#include "engine/Console.h"
#include "music/DeviceOutput.h"
#include "music/ModulePlayer.h"
#include "music/WaveOutPlayer.h"
#include "platform/StopSignals.h"
#include "production/Production.h"
#include "shell/ControlServer.h"
#include "shell/DemoWindow.h"
#include "shell/SceneScript.h"
#include "shell/SongStrip.h"

// Starts nothing yet: the session needs the music, the sound output and the production's times,
// which are there only after the load.
TEditHooks::TEditHooks(TDemoWindow& window, TEditModeSettings settings) : window_(window), settings_(std::move(settings)) {}

TEditHooks::~TEditHooks() {
    // The camera holds a plain pointer to the session, which is about to go. The window releases
    // its hooks inside its own destructor, so Camera still exists here.
    window_.Camera.Session = nullptr;
}

bool TEditHooks::LoopStarting(TDemoWindow&) {
    // The session comes first, because the control server takes a reference to it and the camera a
    // pointer.
    session_ = std::make_unique<TEditSession>(Targets(), settings_.At);
    settleFrames_ = kEditSettleFrames;
    buttonsHeld_ = 0;
    window_.Camera.Session = session_.get();
    // An edit must survive the program being ended from outside.
    platform::CatchStopSignals(platform::kStopTerminate | platform::kStopHangUp);
    if (!settings_.ControlPath.empty()) {
        control_ = std::make_unique<TControlServer>(*session_, CurrentProduction().EndSeconds, [this] { window_.RequestQuit(); });
        std::string error;
        if (control_->Listen(settings_.ControlPath, error)) {
            Log("Control socket at " + settings_.ControlPath);
        } else {
            Log("No control socket: " + error);
            std::fprintf(stderr, "tarvex: no control socket: %s\n", error.c_str());
            // A socket that cannot be opened does not stop the editor: control_ becomes null, and
            // its later uses test for that.
            control_.reset();
        }
    }
    if (ActiveDisplay == &window_) {
        overlay_ = std::make_unique<TEditOverlay>(window_.Handle(), EffectList.get());
        if (Music && Music->Loaded) overlay_->SetSong(SongRowMarks(*Music), Music->FilePath, CurrentProduction().EndSeconds);
    }
    return true;
}

std::optional<float> TEditHooks::FrameTime() {
    if (platform::StopSignal()) {
        // Unsaved edits are written before the quit is asked for. The empty time is never used,
        // since Frame checks for a quit right after this call.
        session_->WriteRecovery();
        window_.RequestQuit();
        return std::nullopt;
    }
    // Served before the time is read, so a command that moves the session already counts for this
    // frame.
    if (control_) control_->Serve();
    return float(session_->FrameTime());
}

void TEditHooks::AfterEffects(float) {
    // Told before the overlay draws, so at this moment the frame holds the effects without the
    // editor's panels.
    if (control_) control_->FrameDrawn();
    // Emptied first, so that AfterPresent finds no old requests when there is no overlay.
    requests_ = {};
    if (overlay_) requests_ = overlay_->Draw(OverlayView());
}

bool TEditHooks::AfterPresent(float) {
    // Counts only drawn frames; turns spent waiting return from Frame before reaching this.
    if (settleFrames_ > 0) --settleFrames_;
    session_->FramePresented();
    // Requests wait until the picture is out, so the session does not change under an overlay
    // being drawn. The seek comes before the prompt's choice.
    if (requests_.Seek) session_->Seek(*requests_.Seek);
    if (requests_.Choice) CarryOut(*requests_.Choice);
    if (!requests_.Refusal.empty()) session_->Refuse(requests_.Refusal);
    requests_ = {};
    // This never ends the loop by itself; a choice that ends the run goes through RequestQuit.
    return true;
}

void TEditHooks::LoopEnded(TDemoWindow&) {
    // The session is null when a quit before the loop kept LoopStarting from running. The failure
    // has to be read now, as the session is gone a few lines on.
    if (session_ && session_->RecoveryFailed()) window_.EditsLost = true;
    // The socket and the overlay work on the session, so they are released before it.
    control_.reset();
    overlay_.reset();
    window_.Camera.Session = nullptr;
    session_.reset();
}

int TEditHooks::IdleWaitMilliseconds() {
    if (!settings_.IdleWhenPaused || !session_) return 0;
    // While playing, dragging, or with the socket, a signal, a changed file or the waveform asking
    // for it, the frames come as they always do.
    const bool wake = platform::StopSignal() || !session_->Settled() || buttonsHeld_ != 0 ||
                      (control_ && control_->WantsFrame()) || (overlay_ && overlay_->WaveformArrived()) ||
                      session_->PollFiles();
    // With nothing new, eight drawn frames take the count from 8 to 0 and this returns 10. A key
    // during that wait sets it back to 8, so Frame's second call gets 0 and draws at once.
    // PollFiles comes last in the test and is skipped when something else already wakes the
    // editor.
    if (wake) settleFrames_ = kEditSettleFrames;
    return settleFrames_ > 0 ? 0 : kEditIdleWaitMilliseconds;
}

// Frame lowers the volume only while this is true, so pausing past the fade's start does not go on
// silencing the song.
bool TEditHooks::Playing() const { return !session_ || !session_->Paused(); }

void TEditHooks::WindowEvent(const SDL_Event& event) {
    if (!session_) return;
    // Any event may change what the overlay shows (a hover, an expose, a resize): draw again.
    settleFrames_ = kEditSettleFrames;
    // SDL_BUTTON gives each button its own bit: left is 1 and right is 4, so both held make 5, and
    // releasing the left leaves 4. Any bit set keeps the editor drawing.
    if (event.type == SDL_MOUSEBUTTONDOWN) buttonsHeld_ |= SDL_BUTTON(event.button.button);
    if (event.type == SDL_MOUSEBUTTONUP) buttonsHeld_ &= ~SDL_BUTTON(event.button.button);
    // A release outside the window may never arrive after the focus is lost, and a bit left set
    // would stop the editor from idling.
    if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) buttonsHeld_ = 0;
    // The window's own close asks about unsaved edits; a quit from outside (a signal) does not.
    if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE) closeFromWindow_ = true;
    if (overlay_) overlay_->ProcessEvent(event);
    if (event.type != SDL_KEYDOWN) return;
    if (event.key.keysym.sym == SDLK_TAB) {
        // Tab is handled ahead of the overlay's own keys, so it also brings back a hidden overlay.
        if (overlay_) overlay_->Visible = !overlay_->Visible;
        return;
    }
    if (overlay_ && overlay_->HandleKey(event.key.keysym.sym, event.key.keysym.mod)) return;
    session_->HandleKey(event.key.keysym.sym, event.key.keysym.mod);
}

bool TEditHooks::KeyPress(char character) {
    // With unsaved edits Escape asks first (save, discard or go back), in the overlay; in a field of
    // the key list it only leaves the field.
    return character == 27 && overlay_ && (overlay_->Typing() || overlay_->AskBeforeClosing());
}

bool TEditHooks::WantsMouse() const { return overlay_ && overlay_->WantsMouse(); }

bool TEditHooks::CloseRequested() {
    // Reading the flag also clears it, so a later close from outside is not mistaken for the
    // window's own.
    const bool fromWindow = std::exchange(closeFromWindow_, false);
    if (fromWindow && overlay_ && overlay_->AskBeforeClosing()) return false;
    // Ctrl+C in the terminal or the desktop session ending: nobody is there to ask, so unsaved edits
    // go to the recovery folder, as on SIGTERM.
    if (!fromWindow && session_) session_->WriteRecovery();
    return true;
}

TEditTargets TEditHooks::Targets() const {
    TEditTargets targets;
    targets.Music = Music.get();
    targets.AudioOut = window_.AudioOut.get();
    targets.EndSeconds = CurrentProduction().EndSeconds;
    targets.FadeStartSeconds = CurrentProduction().FadeStartSeconds;
    // At most one of DataFolder and ArchiveFile is filled, depending on where the assets come
    // from; the other stays empty.
    targets.DataFolder = window_.Assets.IsFolder() ? window_.Assets.Path : std::string();
    targets.TimelineFolder = settings_.TimelineFolder;
    targets.ArchiveFile = window_.Assets.IsArchive() ? window_.Assets.Path : std::string();
    return targets;
}

TOverlayView TEditHooks::OverlayView() const {
    TOverlayView view;
    const TEditSession& edit = *session_;
    view.Time = edit.Time();
    view.DemoTime = DemoTime;
    view.EndSeconds = CurrentProduction().EndSeconds;
    view.Paused = edit.Paused();
    // The call fills Order and Row and returns whether there is a position to show.
    view.HasMusicPosition = edit.MusicPosition(view.Order, view.Row);
    view.LoopStart = edit.LoopStart();
    view.LoopEnd = edit.LoopEnd();
    view.Looping = edit.Looping();
    view.Notice = edit.Notice();
    view.UnderrunCount = window_.AudioOut && window_.AudioOut->Player ? window_.AudioOut->Player->UnderrunCount() : 0;
    // Frame measures these after the present, so the overlay shows the values of the frame before.
    view.FrameRate = FrameRate;
    view.FrameSeconds = window_.LastFrameSeconds();
    view.ActiveCamera = EffectList ? ActiveCamera(*EffectList, DemoTime) : nullptr;
    // Borrowed from the session, like the bookmarks below, so the view must not outlive it.
    view.Edits = session_.get();
    view.Unsaved = edit.UnsavedCount();
    view.Message = edit.Message();
    view.MessageIsRefusal = edit.MessageIsRefusal();
    view.RecoveredFiles = int(edit.PendingRecovery().size());
    view.Bookmarks = &session_->Bookmarks();
    return view;
}

void TEditHooks::CarryOut(TPromptChoice choice) {
    switch (choice) {
        case TPromptChoice::Save:
            // A failed save keeps the program and the edits: the status line says why.
            if (session_->Save().Ok) window_.RequestQuit();
            break;
        case TPromptChoice::Discard: window_.RequestQuit(); break;
        // The two recovery choices leave the loop running, unless the session itself ends it.
        case TPromptChoice::LoadRecovered: session_->AcceptRecovery(); break;
        case TPromptChoice::DiscardRecovered: session_->DiscardRecovery(); break;
    }
}

void UseEditMode(TDemoWindow& window, TEditModeSettings settings) {
    // Call this before the load: its first step asks the hooks about the sound device.
    window.SetHooks(std::make_unique<TEditHooks>(window, std::move(settings)));
}

TEditSession* EditSessionOf(const TDemoWindow& window) {
    // The cast gives null for a window without hooks as well as for hooks of another kind.
    const auto* hooks = dynamic_cast<const TEditHooks*>(window.Hooks());
    return hooks ? hooks->Session() : nullptr;
}
