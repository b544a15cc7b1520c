#pragma once
// The demo window: the window in which the timeline plays, its view set-up, the frame loop that
// turns the clock into the demo time and draws the active effects, and its keyboard and window
// handlers.
//
// Thread ownership: everything here runs on the GUI thread, which also owns the GL context. The
// music is mixed on the audio thread; the only value the frame loop shares with it without the
// player's lock is the atomic MasterVolume.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "assets/AssetSource.h"
#include "common/Production.h"
#include "engine/DisplayWindow.h"
#include "shell/CameraEditor.h"
#include "shell/FrameHooks.h"

class TModulePlayer;
class TDeviceOutput;
class TSceneLoad;

// Shared state of the demo window (one instance each).
extern bool LoopFinished;    // the frame loop has ended; the window may now close
extern bool ViewReady;       // InitDemo has run; resizing may now touch OpenGL
extern float DemoTime;       // seconds since the timeline started
extern float StartSeconds;   // the clock in seconds when the timeline started
extern float FrameRate;      // frames per second of the last frame
// The module player, made by the scene script.
extern std::unique_ptr<TModulePlayer> Music;

inline constexpr float kViewAspect = 1.7f;
inline constexpr int kDesignClientWidth = 640;
inline constexpr int kDesignClientHeight = 384;
// The audio thread renders blocks of 1024 bytes and keeps at most 24 of them queued at the device.
inline constexpr int kAudioBlockBytes = 1024;
inline constexpr int kAudioMaxQueuedBlocks = 24;

struct TViewport {
    int X = 0;
    int Y = 0;
    int Width = 0;
    int Height = 0;
};

// The letterboxed view with the aspect ratio 1.7 for a client area of width x height. The view may
// be one pixel wider than the window before it switches to fitting the width.
TViewport LetterboxViewport(int width, int height);

// "Tarvex - 59.94 fps12.34 s": the frame rate and the demo time with two decimals each, in the
// user's decimal separator.
std::string FrameCaption(float frameRate, float demoTime);

class TDemoWindow : public TDisplayWindow {
public:
    // Created hidden: client area 640 x 384 unless given (the benchmark measures other sizes),
    // caption "Tarvex", sizeable, centred.
    explicit TDemoWindow(int clientWidth = kDesignClientWidth, int clientHeight = kDesignClientHeight);
    virtual ~TDemoWindow();

    // Starts a run: the window's view and OpenGL state; a quit asked for before is forgotten.
    void InitDemo(bool fullScreen);
    // Sets the letterboxed viewport and the perspective for a client area of width x height.
    void SetupViewport(int width, int height);
    // Builds the timeline from Assets: the scene script (LoadSceneScript), which starts the sound
    // output once the music is loaded (unless the hooks mix the song themselves), then tells the
    // hooks. Virtual so a test can add to the timeline or stand in one of its own.
    virtual void LoadDemoData();
    // The same load one step per call, for a host that must get control back between the steps (a
    // browser draws the gauge only then): true while steps remain. A step that raises ends the load.
    bool LoadDemoDataStep();
    // Runs the frame loop to its end, then writes "mainloop leave".
    void Go();
    // The blocking frame loop: BeginLoop, Frame until it returns false, EndLoop.
    void MainLoop();
    // The frame loop one frame per call, for a host that owns the loop (a browser's animation
    // callback): BeginLoop once, then Frame for every frame while it returns true, then EndLoop.
    // A loop begun again after an ended one starts without the quit that ended it.
    void BeginLoop();
    bool Frame();
    void EndLoop();
    // Ends the frame loop before its next frame (Escape, the window's close, a hook).
    void RequestQuit() { quitRequested_ = true; }
    bool QuitPending() const { return quitRequested_; }
    void DeInitDemo();

    // What a program adds to the frame loop (edit mode, the stills, the export); none for the player.
    // Set before the loop starts; the window owns them and releases them first.
    void SetHooks(std::unique_ptr<TFrameHooks> hooks) { hooks_ = std::move(hooks); }
    TFrameHooks* Hooks() const { return hooks_.get(); }
    // The wall time of the frame before, in seconds.
    float LastFrameSeconds() const { return frameSeconds_; }

    // Handlers.
    void FormKeyPress(char character);
    bool FormCloseQuery();
    void FormClose();
    bool FormCanResize(int newWidth, int newHeight);
    void FormResize();
    void FormDblClick();
    void FormMouseDown(platform::TMouseButton button, platform::TShiftState shift, int x, int y);
    void FormMouseMove(platform::TShiftState shift, int x, int y);
    void FormMouseUp(platform::TMouseButton button, platform::TShiftState shift, int x, int y);

    // The live camera editor: mouse drags on the window change the active camera at DemoTime;
    // Space toggles its move mode.
    TCameraEditor Camera{DemoTime};

    // The --quit-after option: end as Escape would at the first frame at or past this demo time;
    // negative for never.
    float QuitAfterSeconds = -1.0f;
    // Where the assets come from: the archive file, or the folder in folder mode.
    TAssetSource Assets;
    // Makes AudioOut for Music and starts feeding the sound device (the song itself starts with
    // the frame loop).
    void StartAudioOutput();
    // The audio output: its thread feeds the sound device from Music. Destroyed with the window,
    // before Music.
    std::unique_ptr<TDeviceOutput> AudioOut;

    // Edit mode ended from outside with unsaved edits that could not be written anywhere: the run
    // ends with status 1.
    bool EditsLost = false;

private:
    std::unique_ptr<TFrameHooks> hooks_;
    std::unique_ptr<TSceneLoad> sceneLoad_;  // while LoadDemoDataStep has steps to run
    bool quitRequested_ = false;
    bool loopEnded_ = false;  // a loop has run to its end: the next one starts without its quit
    int64_t previousSample_ = 0;  // clock counter at the end of the frame before
    float frameSeconds_ = 0;
};

// The one demo window of the program, while it exists.
extern TDemoWindow* TarvexForm;
