#pragma once
// The key list: every key of the overlay's selected track with its exact time and value, each
// editable in place (Enter sets it, through the session's commands like any edit; Escape or a click
// elsewhere leaves it). A click on a key's number picks that key. Drawn in the overlay, left of the
// picture, under the status line.
//
// Threads: GUI thread only, inside the overlay's GUI frame.
class TEffect;
class TOverlayActions;

class TKeyListPanel {
public:
    // The selected track of `effect` (the one `actions` has), in a panel from `top` to `bottom`
    // at the window's left edge, `width` wide.
    void Draw(const TEffect& effect, TOverlayActions& actions, float top, float width, float bottom);

    bool Visible = true;  // K
};
