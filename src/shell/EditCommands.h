#pragma once
// The one way the editors of edit mode change the timeline. The overlay and the camera drag read
// the model as it stands and hand it commands through this; the edit session implements it, and
// it alone carries out what a change means (the seek's run-up after a new start or end, the count
// of unsaved effects, a refusal on the console and the status line). A new edit command is a
// command of the model (timeline/TimelineEdit) issued here.
//
// Threads: GUI thread only.
#include "timeline/TimelineEdit.h"

class TEditCommands {
public:
    // The model as it stands: effects, tracks, keys, what is unsaved.
    virtual const TTimelineEdit& Model() const = 0;
    // Checks and applies one command; a refused one changes nothing, and says why in its result.
    virtual TEditResult Apply(const TEditCommand& command) = 0;
    // The commands between BeginGroup and EndGroup are one undo step (a drag with the mouse is many
    // commands). What they mean for the picture is carried out once, at EndGroup.
    virtual void BeginGroup() = 0;
    virtual void EndGroup() = 0;

protected:
    ~TEditCommands() = default;
};
