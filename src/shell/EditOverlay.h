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

#include "shell/EffectListPanel.h"
#include "shell/KeyListPanel.h"
#include "shell/OverlayActions.h"
#include "shell/OverlayGeometry.h"

struct ImDrawList;
struct ImGuiContext;
class TBookmarkActions;
class TEditCommands;
class TEffect;
class TEffectList;
class TSongPeaks;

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
    const TEffect* ActiveCamera = nullptr;  // its tracks are shown until an effect is picked
    std::string Notice;             // the edit session's last message (loop, camera save), or empty
    // The edit session's commands, which the overlay's key and bar edits go through, and its model
    // as it stands; none: the tracks are only shown.
    TEditCommands* Edits = nullptr;
    int Unsaved = 0;  // effects of the model with unsaved changes, counted once a frame
    // A line for the status line: the last save's outcome, an edit refused (MessageIsRefusal).
    // Empty: none.
    std::string Message;
    bool MessageIsRefusal = false;
    // Recovered edits of an earlier session wait in the recovery folder: the overlay asks once.
    int RecoveredFiles = 0;
    // The session's bookmarks, drawn on the time axis and set, named and jumped to with the keys;
    // none: no bookmarks.
    TBookmarkActions* Bookmarks = nullptr;
};

// What the user asked for on the overlay during one Draw; the window carries it out.
struct TOverlayRequests {
    // A click or drag on the time axis asks for this demo time. The frame loop seeks after the
    // frame is presented, so the seek's run-up never reaches the screen.
    std::optional<double> Seek;
    // An answer to the overlay's prompt; Save and Discard end the program once carried out.
    std::optional<TPromptChoice> Choice;
    // Why a paste was not made (another unit, a key already there, ...), for the console and the
    // status line; empty when none.
    std::string Refusal;
};

class TEditOverlay {
public:
    // Draws into `window` with its GL context; `effects` gives the timeline's bars and must outlive
    // the overlay.
    TEditOverlay(SDL_Window* window, const TEffectList* effects);
    ~TEditOverlay();
    TEditOverlay(const TEditOverlay&) = delete;
    TEditOverlay& operator=(const TEditOverlay&) = delete;

    // Every event of the demo window goes through the GUI first.
    void ProcessEvent(const SDL_Event& event);
    // The GUI has the mouse (a drag on the timeline must not turn the camera as well).
    bool WantsMouse() const;
    // Draws the overlay over the current frame (when visible) and returns what was asked for on it.
    TOverlayRequests Draw(const TOverlayView& view);
    // The overlay's keys (Insert or I, Delete; Alt+Up/Down nudge the selected key's value, with
    // Shift or Ctrl by larger steps, and Alt+Left/Right its time by a music row; Ctrl+C, Ctrl+X and
    // Ctrl+V copy, cut and paste the picked keys; K shows or hides the key list; B sets a bookmark at
    // the playhead and opens its name, Shift+B deletes it, Page Down / Page Up jump to the next /
    // previous bookmark, Ctrl+Right / Ctrl+Left to the next / previous key of the selected track;
    // F fits the views to the shown effect, Shift+F to everything); carried out at the next Draw.
    // Returns whether the key was one of them. Keys typed into a field are the field's.
    bool HandleKey(SDL_Keycode key, uint16_t modifiers);
    // Escape or the window's close with unsaved changes: asks save, discard or go back in the
    // overlay (made visible). Returns false when there is nothing unsaved, so the program may end.
    bool AskBeforeClosing();
    // A field of the key list has the keyboard: Escape leaves the field (the GUI sees the key), and
    // nothing else.
    bool Typing() const;
    // The waveform worker has finished since the strip was last drawn: its picture is new.
    bool WaveformArrived() const;
    // The song's rows (grid and snapping) and a worker rendering its waveform.
    void SetSong(std::vector<TRowMark> rows, const std::string& modulePath, double seconds);

    bool Visible = true;
    const TEffect* Selected = nullptr;  // the effect whose tracks are plotted; the active camera's when none

private:
    struct TGroup {
        std::string Name;
        std::vector<const TEffect*> Effects;
    };
    bool GroupsStale() const;
    const TEffectList* effects_ = nullptr;
    // The effect list (F2), its gestures and what it picked last.
    TEffectListActions listActions_;
    TEffectListPanel listPanel_;
    bool listVisible_ = false;
    const TEffect* listPicked_ = nullptr;
    void BuildGroups(const TEffectList* effects);
    void DrawTimeline(const TOverlayView& view, TOverlayRequests& requests);
    void DrawTracks(const TEffect& effect, const TOverlayView& view);
    void DrawStatus(const TOverlayView& view);
    // The song's waveform over seconds from..to.
    void DrawSongStrip(ImDrawList* draw, float left, float top, float width, double from, double to);
    void DrawPrompt(const TOverlayView& view, TOverlayRequests& requests);
    // The row grid over [left, left + width] showing seconds from..to, behind what follows.
    void DrawRowGrid(ImDrawList* draw, float left, float top, float width, float height, double from,
                     double to);
    // The model's number for an effect, or -1.
    int ModelIndex(const TOverlayView& view, const TEffect* effect) const;
    // The zoom, pan, fits and jumps asked for since the last Draw, on the views and the playhead.
    void MoveViews(const TOverlayView& view, const TEffect* shown, TOverlayRequests& requests);
    void DrawBookmarkName(const TOverlayView& view);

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
    // The buttons (left, right, middle: the GUI's order) as the events left them: a press not yet
    // released is held.
    static constexpr int kMouseButtonCount = 3;
    std::array<bool, kMouseButtonCount> buttonHeld_{};

    std::vector<TRowMark> rows_;
    std::unique_ptr<TSongPeaks> peaks_;
    bool peaksDrawn_ = false;  // the strip has been drawn from the finished waveform
    // The selection, the drags, the value field and the prompt, and the commands they issue.
    TOverlayActions actions_;
    bool insertPending_ = false;
    bool deletePending_ = false;
    bool copyPending_ = false;
    bool cutPending_ = false;
    bool pastePending_ = false;
    // The rubber band: pressed beside the keys of track bandTrack_ at (bandX_, bandY_); the keys
    // inside it join bandKept_ (what was picked before, when Ctrl or Shift was held).
    bool band_ = false;
    int bandTrack_ = -1;
    float bandX_ = 0, bandY_ = 0;
    std::vector<TSelectedKey> bandKept_;
    TKeyListPanel keyList_;
    // Alt with the arrows: nudges of the selected key, carried out at the next Draw in order.
    struct TNudge {
        bool Time = false;  // by a music row; else the value
        int Steps = 0;      // up or later: positive
        TNudgeSize Size = TNudgeSize::Small;
    };
    std::vector<TNudge> nudges_;
    bool wheelOverKey_ = false;  // the mouse was over a key at the last Draw: the wheel nudges it
    float dragLowPercent_ = 0;       // the dragged track's shown part of its range, held for the drag
    float dragHighPercent_ = 100;
    bool doubleClick_ = false;       // a double-click arrived since the last Draw, at:
    float doubleClickX_ = 0, doubleClickY_ = 0;
    bool focusValue_ = false;
    bool commitValue_ = false;       // Enter was pressed in the value field
    bool recoveryAsked_ = false;

    // The views: the seconds the timeline shows and the key positions the curves show (of the shown
    // effect; its whole span again when another is shown). Where they were drawn last, for the wheel
    // and the middle button to find which one the pointer is over.
    TAxisSpan timeShown_{0, 0};
    double shownEnd_ = 0;  // the timeline's end timeShown_ was made for
    TAxisSpan curveShown_{0, 500};
    const TEffect* curveEffect_ = nullptr;
    struct TRect {
        float Left = 0, Top = 0, Right = 0, Bottom = 0;
        bool Holds(float x, float y) const { return x >= Left && x <= Right && y >= Top && y <= Bottom; }
    };
    TRect timelineArea_, curveArea_;
    float curveSpanTenths_ = 1;  // of the shown effect's tracks, for the curve view's closest zoom
    // Ctrl+wheel notches (positive: closer) and the middle button's drag, taken from the events so
    // the GUI neither scrolls with them nor nudges a key.
    float zoomNotches_ = 0;
    float zoomX_ = 0, zoomY_ = 0;
    enum class TPanned { None, Pending, Timeline, Curves };
    TPanned panned_ = TPanned::None;
    float panStartX_ = 0, panStartY_ = 0;
    float panPixels_ = 0;  // moved right since the last Draw
    bool fitEffect_ = false, fitAll_ = false;
    int bookmarkJump_ = 0;  // 1: the next, -1: the previous
    int keyJump_ = 0;
    bool setBookmark_ = false, deleteBookmark_ = false;
    // The name field of a bookmark (B): which one, and what is typed.
    double nameSeconds_ = -1;  // the named bookmark's time; negative: the field is closed
    std::array<char, 96> nameText_{};
    bool focusName_ = false;
    bool commitName_ = false;
};

// The class of an effect as its type is named ("TWaterEffect").
std::string EffectClassName(const TEffect& effect);
