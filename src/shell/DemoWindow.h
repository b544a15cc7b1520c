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

class TModulePlayer;
class TDeviceOutput;
class TEditSession;
class TEditOverlay;
class TControlServer;
struct TEditTargets;
struct TOverlayView;
class TTimelineEdit;
enum class TPromptChoice;

// Shared state of the demo window (one instance each).
extern bool QuitRequested;   // the frame loop ends before its next frame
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

    void InitDemo(bool fullScreen);
    // Sets the letterboxed viewport and the perspective for a client area of width x height.
    void SetupViewport(int width, int height);
    // Builds the timeline from Assets: the scene script (LoadSceneScript), which starts the sound
    // output once the music is loaded. Virtual so a tool or a test can add to the timeline or stand
    // in one of its own.
    virtual void LoadDemoData();
    // Runs the frame loop to its end, then writes "mainloop leave".
    void Go();
    void MainLoop();
    void DeInitDemo();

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
    // While set, a frame of the loop moves the effects' state on (UpdateAndAdvanceEffects) without
    // drawing: the video export's run-up before a late range.
    bool ReplayFrames = false;
    // Where the assets come from: the archive file, or the folder in folder mode.
    TAssetSource Assets;
    // Makes AudioOut for Music and starts feeding the sound device (the song itself starts with
    // the frame loop).
    void StartAudioOutput();
    // The audio output: its thread feeds the sound device from Music. Destroyed with the window,
    // before Music.
    std::unique_ptr<TDeviceOutput> AudioOut;

    // Edit mode (--edit): set before Go, the demo time the frame loop starts paused at.
    std::optional<double> EditAt;
    // The edit session while the frame loop runs in edit mode.
    std::unique_ptr<TEditSession> Edit;
    // Edit mode ended from outside with unsaved edits that could not be written anywhere: the run
    // ends with status 1.
    bool EditsLost = false;
    // Edit mode's saves also write the effects' texts here (--timeline DIR); empty: only the data.
    std::string EditTimelineFolder;
    // Edit mode's control socket (--control PATH); empty: none.
    std::string ControlPath;
    // The control socket while the frame loop runs in edit mode with ControlPath.
    std::unique_ptr<TControlServer> Control;
    // Edit mode's overlay, where the window has a GL context of its own to draw it with.
    std::unique_ptr<TEditOverlay> Overlay;

private:
    // Edit mode's keys arrive here as key codes (arrows, Home, Tab), before the character handler.
    void HandleRawEvent(const SDL_Event& event);
    // What the edit session acts on; its saves go to the data folder in folder mode, and from an
    // archive there is nowhere to save to.
    TEditTargets EditTargets();
    // The overlay's view of the frame just drawn, which took `frameSeconds`.
    TOverlayView OverlayView(float frameSeconds);
    // Edit mode's overlay, made when the frame loop starts; it edits through the session's model.
    void StartEditing();
    // What the overlay's prompt asked for: save (then end), discard (end), the recovered edits.
    void CarryOut(TPromptChoice choice);
    bool closeFromWindow_ = false;  // the close under way is the window's own (not a signal's)
};

// The one demo window of the program, while it exists.
extern TDemoWindow* TarvexForm;
