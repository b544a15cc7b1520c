#pragma once
// The live camera editor: mouse drags on the demo window turn or move the active camera by changing
// the keys of its tracks nearest to the demo time. The demo window owns it and passes it the mouse.
// In edit mode a drag is a group of checked key commands of the edit session (one undo step); in
// play mode the keys change in place, held to the same limits.
//
// Threads: GUI thread only.
#include <cstdint>

#include "platform/Window.h"

class TEffect;

// What records a camera drag, from press to release, as one edit (one undo step): edit mode's
// session. The camera editor knows it only by this side, so the player, which has no session,
// links no edit code.
class TCameraDragSink {
public:
    // A drag of `camera`'s keys begins (the session opens a group of commands).
    virtual void CameraDragStarted(TEffect& camera) = 0;
    // The drag sets key `key` of track `track` of the camera it began on to `value`, a value
    // already held to the track's range (the session applies it as a checked key command).
    virtual void CameraKeyDragged(int track, int key, float value) = 0;
    // The drag that began last has ended: the group is closed, one undo step.
    virtual void CameraDragEnded() = 0;

protected:
    ~TCameraDragSink() = default;
};

// A pixel of drag turns by one degree or moves by 1/400 of a unit.
inline constexpr float kDragDegreesPerPixel = 1.0f;
inline constexpr float kDragUnitsPerPixel = 1.0f / 400.0f;

class TCameraEditor {
public:
    // `demoTime`: the demo time of the frame drawn last, read at every call; it picks the active
    // camera and the keys a drag changes.
    explicit TCameraEditor(const float& demoTime) : demoTime_(demoTime) {}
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

    // The edit session whose commands the drags are; none (play mode): the keys change in place.
    TCameraDragSink* Session = nullptr;

    bool MoveMode = false;  // drags move the camera instead of turning it; Space toggles
    bool MouseDown() const { return mouseDown_; }
    int32_t LastMouseX() const { return lastMouseX_; }
    int32_t LastMouseY() const { return lastMouseY_; }

private:
    const float& demoTime_;
    bool mouseDown_ = false;  // a mouse button is held on the window
    int32_t lastMouseX_ = 0;  // the previous mouse position of a drag
    int32_t lastMouseY_ = 0;
    TEffect* dragged_ = nullptr;  // the camera pressed on; a drag changes no other
    bool dragStarted_ = false;    // the session was told of the drag under way
};
