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
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shell/OverlayGeometry.h"

struct ImDrawList;
struct ImGuiContext;
class TEffect;
class TEffectList;
class TSongPeaks;
class TTimelineEdit;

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
    // The edit model the overlay's key and bar edits go through; none: the tracks are only shown.
    TTimelineEdit* Model = nullptr;
    int Unsaved = 0;  // effects of the model with unsaved changes, counted once a frame
    // A line for the status line: the last save's outcome, an edit refused. Empty: none.
    std::string Message;
    // Recovered edits of an earlier session wait in the recovery folder: the overlay asks once.
    int RecoveredFiles = 0;
};

// What the user chose when asked about unsaved changes or recovered edits.
enum class TPromptChoice { Save, Discard, LoadRecovered, DiscardRecovered };

// What the user asked for on the overlay during one Draw; the window carries it out.
struct TOverlayRequests {
    // A click or drag on the time axis asks for this demo time. The frame loop seeks after the
    // frame is presented, so the seek's run-up never reaches the screen.
    std::optional<double> Seek;
    // An effect's start or end changed: the picture needs the seek's run-up at the current time.
    bool TimingChanged = false;
    // An answer to the overlay's prompt; Save and Discard end the program once carried out.
    std::optional<TPromptChoice> Choice;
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
    // The overlay's keys (Insert or I, Delete); carried out at the next Draw. Returns whether the
    // key was one of them. Keys typed into the value field are the field's.
    bool HandleKey(SDL_Keycode key, uint16_t modifiers);
    // Escape or the window's close with unsaved changes: asks save, discard or go back in the
    // overlay (made visible). Returns false when there is nothing unsaved, so the program may end.
    bool AskBeforeClosing();
    // The song's rows (grid and snapping) and a worker rendering its waveform.
    void SetSong(std::vector<TRowMark> rows, const std::string& modulePath, double seconds);

    bool Visible = true;
    TEffect* Selected = nullptr;  // the effect whose tracks are plotted; the active camera's when none

private:
    struct TGroup {
        std::string Name;
        std::vector<TEffect*> Effects;
    };
    void BuildGroups(TEffectList* effects);
    void DrawTimeline(const TOverlayView& view, TOverlayRequests& requests);
    void DrawTracks(TEffect& effect, const TOverlayView& view, TOverlayRequests& requests);
    void DrawStatus(const TOverlayView& view);
    void DrawSongStrip(ImDrawList* draw, float left, float top, float width, double end);
    void DrawPrompt(const TOverlayView& view, TOverlayRequests& requests);
    // The row grid over [left, left + width] showing seconds from..to, behind what follows.
    void DrawRowGrid(ImDrawList* draw, float left, float top, float width, float height, double from,
                     double to);
    // Carries out a pending Insert or Delete on the shown effect.
    void ApplyKeys(TEffect& effect, const TOverlayView& view);
    // The model's number for an effect, or -1.
    int ModelIndex(const TOverlayView& view, const TEffect* effect) const;
    void Refuse(const std::string& why);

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

    TTimelineEdit* model_ = nullptr;  // the last frame's
    std::vector<TRowMark> rows_;
    std::unique_ptr<TSongPeaks> peaks_;
    // The selection in the shown effect: a track, and a key on it (-1: none).
    const TEffect* selectionOf_ = nullptr;
    int track_ = 0;
    int key_ = -1;
    bool insertPending_ = false;
    bool deletePending_ = false;
    bool dragging_ = false;          // a key drag is one undo step, open while the mouse is held
    float dragLowPercent_ = 0;       // the dragged track's shown part of its range, held for the drag
    float dragHighPercent_ = 100;
    // A bar end dragged on the timeline: the effect and which end; one undo step.
    TEffect* barEffect_ = nullptr;
    TBarEnd barEnd_ = TBarEnd::None;
    // The value field opened by a double-click on a key.
    bool editValue_ = false;
    bool doubleClick_ = false;       // a double-click arrived since the last Draw, at:
    float doubleClickX_ = 0, doubleClickY_ = 0;
    bool focusValue_ = false;
    bool commitValue_ = false;       // Enter was pressed in the value field
    float typedValue_ = 0;
    bool askClose_ = false;
    std::optional<TPromptChoice> pendingChoice_;  // a prompt key, answered at the next Draw
    bool recoveryAsked_ = false;
    std::string refusal_;            // the last edit the model refused, shown in the status line
};

// The class of an effect as its type is named ("TWaterEffect").
std::string EffectClassName(const TEffect& effect);
