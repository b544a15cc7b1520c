#pragma once
// What a program adds to the demo window's frame loop: edit mode, the stills, the video export and
// its parts each implement these hooks; the player uses none. The window calls them at fixed points
// of every frame (TDemoWindow::Frame):
//
//   FrameTime -> fade, end -> RunFrame(FrameMode) -> AfterEffects -> present -> AfterPresent
//
// Threads: the GUI thread, with the demo window's GL context current.
#include <optional>

#include "shell/TimelineSeek.h"

union SDL_Event;
class TDemoWindow;

class TFrameHooks {
public:
    virtual ~TFrameHooks() = default;

    // The timeline has been loaded into the window. False ends the run before its first frame (a
    // recording without its assets, a render target that cannot be made); the hook keeps why.
    virtual bool TimelineLoaded(TDemoWindow&) { return true; }
    // The frame loop starts: the song has started and the timeline's start is kept. False ends the
    // loop before its first frame. Not called when the loop is to end at once (a refused load).
    virtual bool LoopStarting(TDemoWindow&) { return true; }
    // The time source: the demo time of the frame about to be drawn; none for the clock's. The hook
    // may end the loop here (TDemoWindow::RequestQuit), before the frame is drawn.
    virtual std::optional<float> FrameTime() { return std::nullopt; }
    // The frame mode: draw the frame at `time`, or only move the effects' state on.
    virtual TFrameMode FrameMode(float) { return TFrameMode::Draw; }
    // After the effects have drawn the frame at `time`, before it is presented: the picture can be
    // read, or drawn over.
    virtual void AfterEffects(float) {}
    // After the frame was presented; false makes it the last frame.
    virtual bool AfterPresent(float) { return true; }
    // The frame loop has ended; the window and its GL context still exist.
    virtual void LoopEnded(TDemoWindow&) {}

    // How long the window may wait for a message instead of drawing the next frame: an editor
    // paused with nothing new to show (no input, no change) need not draw the same picture again.
    // 0: draw it now. Asked before every frame; a frame that waits draws nothing and is asked again.
    virtual int IdleWaitMilliseconds() { return 0; }

    // Whether the song plays on with the frames (its fade moves on); a paused editor's does not.
    virtual bool Playing() const { return true; }
    // Whether the run ends at the timeline's end; an editor stops there instead, to be sought back.
    virtual bool EndsAtTimelineEnd() const { return true; }
    // Whether the scene script starts the sound device; a recording mixes the song itself.
    virtual bool UsesSoundDevice() const { return true; }

    // Every window event, before the window's own handlers see it.
    virtual void WindowEvent(const SDL_Event&) {}
    // A key's character before the window's handler; true: taken, the window does nothing more.
    virtual bool KeyPress(char) { return false; }
    // Whether the mouse is over something the hook draws: the camera drag and the double-click's
    // full screen leave it alone then.
    virtual bool WantsMouse() const { return false; }
    // The window is asked to close; false keeps it open (a question is asked first).
    virtual bool CloseRequested() { return true; }
};
