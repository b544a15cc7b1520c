#pragma once
// Edit mode in the demo window's frame loop (tarvex --edit): the edit session as the time source,
// the control socket served before each frame and answered after its effects, the overlay drawn
// over the picture and its requests carried out after the present, and what edit mode makes of
// the window's keys, mouse and close. The window knows edit mode only through its frame hooks, so
// a player-only build links none of this.
//
// Threads: the GUI thread, with the window's GL context current.
#include <cstdint>
#include <memory>
#include <string>

#include "shell/EditMode.h"
#include "shell/EditOverlay.h"
#include "shell/FrameHooks.h"

class TDemoWindow;
class TControlServer;

struct TEditModeSettings {
    double At = 0;               // the demo time edit mode starts paused at (--at)
    std::string TimelineFolder;  // saves also write the effects' texts here (--timeline DIR); empty: only the data
    std::string ControlPath;     // the control socket (--control PATH); empty: none
    // Paused with nothing changing, wait for input instead of drawing the same picture again. Off
    // for tests that step a paused session frame by frame from inside its frames.
    bool IdleWhenPaused = true;
};

// An idle editor looks at the socket, the files and the stop signals between waits this long.
inline constexpr int kEditIdleWaitMilliseconds = 10;
// Frames drawn after anything happened before the editor idles again: the GUI settles what an
// event started over the frames after it (a hover, a click's release, an auto-sized panel; a
// double-clicked key's value field takes the keys four frames after the click).
inline constexpr int kEditSettleFrames = 8;

class TEditHooks : public TFrameHooks {
public:
    TEditHooks(TDemoWindow& window, TEditModeSettings settings);
    ~TEditHooks() override;

    bool LoopStarting(TDemoWindow& window) override;
    std::optional<float> FrameTime() override;
    void AfterEffects(float time) override;
    bool AfterPresent(float time) override;
    void LoopEnded(TDemoWindow& window) override;
    bool Playing() const override;
    bool EndsAtTimelineEnd() const override { return false; }
    int IdleWaitMilliseconds() override;
    void WindowEvent(const SDL_Event& event) override;
    bool KeyPress(char character) override;
    bool WantsMouse() const override;
    bool CloseRequested() override;

    // The edit session while the frame loop runs; null before and after.
    TEditSession* Session() const { return session_.get(); }

private:
    // What the edit session acts on; its saves go to the data folder in folder mode, and from an
    // archive there is nowhere to save to.
    TEditTargets Targets() const;
    // The overlay's view of the frame just drawn.
    TOverlayView OverlayView() const;
    // What the overlay's prompt asked for: save (then end), discard (end), the recovered edits.
    void CarryOut(TPromptChoice choice);

    TDemoWindow& window_;
    TEditModeSettings settings_;
    std::unique_ptr<TEditSession> session_;
    std::unique_ptr<TControlServer> control_;
    // Where the window has a GL context of its own to draw it with.
    std::unique_ptr<TEditOverlay> overlay_;
    TOverlayRequests requests_;  // the overlay's requests of this frame
    bool closeFromWindow_ = false;  // the close under way is the window's own (not a signal's)
    int settleFrames_ = kEditSettleFrames;  // frames still to draw before idling
    uint32_t buttonsHeld_ = 0;  // mouse buttons pressed on the window and not yet released (a drag)
};

// Puts `window` into edit mode for its next frame loop.
void UseEditMode(TDemoWindow& window, TEditModeSettings settings);
// The edit session of `window` while its frame loop runs in edit mode; null otherwise.
TEditSession* EditSessionOf(const TDemoWindow& window);
