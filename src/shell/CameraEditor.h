#pragma once
// The live camera editor: mouse drags on the demo window turn or move the active camera by changing
// the keys of its tracks nearest to the demo time. The demo window owns it and passes it the mouse.
// A drag is a group of checked key commands (one undo step): through the edit session in edit
// mode, and in play mode through a model over the dragged camera alone.
//
// Threads: GUI thread only.
#include <cstdint>
#include <memory>

#include "platform/Window.h"

class TEditCommands;
class TTimelineEdit;

// A pixel of drag turns by one degree or moves by 1/400 of a unit.
inline constexpr float kDragDegreesPerPixel = 1.0f;
inline constexpr float kDragUnitsPerPixel = 1.0f / 400.0f;

class TCameraEditor {
public:
    // `demoTime`: the demo time of the frame drawn last, read at every call; it picks the active
    // camera and the keys a drag changes.
    explicit TCameraEditor(const float& demoTime);
    ~TCameraEditor();
    TCameraEditor(const TCameraEditor&) = delete;
    TCameraEditor& operator=(const TCameraEditor&) = delete;

    // A mouse button went down or up on the window. A drag from press to release is one undo step.
    void Press(int x, int y);
    void Release();
    // The mouse moved to x, y. While a button pressed on the window is held, the left button turns
    // the camera about X and Y (or, in move mode, moves it along X and Z) and the right button
    // turns it about Z (or moves it along Y), by the distance from the last position of the drag.
    // A turn wraps past a full circle; a move stops at the edge of the track's range.
    void Drag(platform::TShiftState shift, int x, int y);

    // The edit session the drags go through; none (play mode): a model of the drag's own.
    TEditCommands* Session = nullptr;

    bool MoveMode = false;  // drags move the camera instead of turning it; Space toggles
    bool MouseDown() const { return mouseDown_; }
    int32_t LastMouseX() const { return lastMouseX_; }
    int32_t LastMouseY() const { return lastMouseY_; }

private:
    // Where this drag's commands go: the session, or the play-mode model made at the press.
    TEditCommands* Commands();

    class TDragModel;
    const float& demoTime_;
    bool mouseDown_ = false;  // a mouse button is held on the window
    int32_t lastMouseX_ = 0;  // the previous mouse position of a drag
    int32_t lastMouseY_ = 0;
    bool grouping_ = false;   // the press opened a group on Commands()
    std::unique_ptr<TDragModel> playModel_;
};
