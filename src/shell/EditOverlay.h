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
#include <string>
#include <vector>

struct ImGuiContext;
class TDemoWindow;
class TEditSession;
class TEffect;

class TEditOverlay {
public:
    explicit TEditOverlay(TDemoWindow& window);
    ~TEditOverlay();
    TEditOverlay(const TEditOverlay&) = delete;
    TEditOverlay& operator=(const TEditOverlay&) = delete;

    // Every event of the demo window goes through the GUI first.
    void ProcessEvent(const SDL_Event& event);
    // The GUI has the mouse (a drag on the timeline must not turn the camera as well).
    bool WantsMouse() const;
    // Draws the overlay over the current frame; `frameSeconds` is the time the last frame took.
    void Draw(TEditSession& session, float frameSeconds);

    bool Visible = true;
    TEffect* Selected = nullptr;  // the effect whose tracks are plotted; the active camera's when none
    // A click or drag on the time axis asks for this demo time (negative: none). The frame loop
    // seeks after the frame is presented, so the seek's run-up never reaches the screen.
    double RequestedSeek = -1;

private:
    struct TGroup {
        std::string Name;
        std::vector<TEffect*> Effects;
    };
    void BuildGroups();
    void DrawTimeline(TEditSession& session);
    void DrawTracks(TEffect& effect);
    void DrawStatus(TEditSession& session);

    TDemoWindow& window_;
    ImGuiContext* gui_ = nullptr;
    std::vector<TGroup> groups_;
    int scrolledGroup_ = -1;  // the group the rows were last scrolled to
    static constexpr int kFrameHistory = 300;  // about five seconds at 60 frames a second
    std::array<float, kFrameHistory> frameMilliseconds_{};
    int frameCursor_ = 0;
};

// The class of an effect as its type is named ("TWaterEffect").
std::string EffectClassName(const TEffect& effect);
