#pragma once
// Edit mode's overlay: drawn over the finished picture of each frame, after the effects and
// before the swap, so no capture of the picture ever shows it. It holds the timeline (every effect
// as a bar on one time axis, grouped by scene, with the playhead), the tracks of the selected
// effect as curves with their keys, and a status line.
//
// Threads: GUI thread only, with the demo window's GL context current. The GUI library draws
// with OpenGL directly, as the setup dialog's does; the overlay has a GUI context of its own.
#include <SDL.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

struct ImGuiContext;
class TEffect;
class TEffectList;

// What the overlay shows of one frame, gathered by the window that runs edit mode.
struct TOverlayView {
    double Time = 0;                // the edit session's time: the status line, the playhead, the rows
    float DemoTime = 0;             // the demo time the frame was drawn at: where the tracks are read
    double EndSeconds = 0;          // the timeline's end: the time axis spans 0 to it
    bool Paused = true;
    bool HasMusicPosition = false;  // Order and Row hold the music's position at Time
    int Order = 0;
    int Row = 0;
    double LoopStart = -1;          // negative: not set
    double LoopEnd = -1;
    bool Looping = false;
    unsigned long long UnderrunCount = 0;  // of the sound device
    float FrameRate = 0;            // frames per second of the frame before
    float FrameSeconds = 0;         // the time the last frame took
    TEffect* ActiveCamera = nullptr;  // its tracks are shown until an effect is picked
    std::string Notice;             // the edit session's last message (loop, camera save), or empty
    int UnsavedEffects = 0;         // effects with edits not yet saved (Ctrl+S)
    std::string EditMessage;        // the last save's or refused edit's line
};

// What the user asked for on the overlay during one Draw; the window carries it out.
struct TOverlayRequests {
    // A click or drag on the time axis asks for this demo time. The frame loop seeks after the
    // frame is presented, so the seek's run-up never reaches the screen.
    std::optional<double> Seek;
};

class TEditOverlay {
public:
    // Draws into `window` with its GL context; `effects` gives the timeline's bars and must outlive
    // the overlay.
    TEditOverlay(SDL_Window* window, TEffectList* effects);
    ~TEditOverlay();
    TEditOverlay(const TEditOverlay&) = delete;
    TEditOverlay& operator=(const TEditOverlay&) = delete;

    // Every event of the demo window goes through the GUI first.
    void ProcessEvent(const SDL_Event& event);
    // The GUI has the mouse (a drag on the timeline must not turn the camera as well).
    bool WantsMouse() const;
    // Draws the overlay over the current frame (when visible) and returns what was asked for on it.
    TOverlayRequests Draw(const TOverlayView& view);

    bool Visible = true;
    TEffect* Selected = nullptr;  // the effect whose tracks are plotted; the active camera's when none

private:
    struct TGroup {
        std::string Name;
        std::vector<TEffect*> Effects;
    };
    void BuildGroups(TEffectList* effects);
    void DrawTimeline(const TOverlayView& view, TOverlayRequests& requests);
    void DrawTracks(TEffect& effect, float demoTime);
    void DrawStatus(const TOverlayView& view);

    ImGuiContext* gui_ = nullptr;
    std::vector<TGroup> groups_;
    int scrolledGroup_ = -1;  // the group the rows were last scrolled to
    static constexpr int kFrameHistory = 300;  // about five seconds at 60 frames a second
    std::array<float, kFrameHistory> frameMilliseconds_{};
    int frameCursor_ = 0;
    // The mouse's last position from the window's events (see ProcessEvent); off the window after
    // it left.
    float mouseX_ = 0, mouseY_ = 0;
    bool mouseKnown_ = false;
};

// The class of an effect as its type is named ("TWaterEffect").
std::string EffectClassName(const TEffect& effect);
