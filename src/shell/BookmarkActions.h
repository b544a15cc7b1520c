#pragma once
// Edit mode's bookmarks and the jumps between marks: set, rename and delete a bookmark (the
// overlay's keys and the control socket's verbs both come here), where the next or previous
// bookmark is, and where the next or previous key of a track is. The list is kept in its file
// (timeline/Bookmarks.h), written at once after every change.
//
// At once rather than with Ctrl+S: a bookmark is a marker for the maker, not a part of the
// production, so it is no step of the edit history and not counted among the unsaved effects. Kept
// for Ctrl+S, it would be lost without a word by a quit after the prompt said nothing was unsaved;
// the file is a few lines, and its safe write costs nothing a key press would notice.
//
// Threads: GUI thread only.
#include <optional>
#include <string>

#include "timeline/Bookmarks.h"

class TEffectParameter;

// What a change did: refused (Ok false, Message says why), or done, with Message saying so and
// whether it was written.
struct TBookmarkResult {
    bool Ok = false;
    std::string Message;
    std::string Error;  // why it was refused, alone
    int Index = -1;  // the bookmark set or renamed, in time order; -1 after a delete or a refusal
    // Empty when the change is in the file; else how it is not (", not saved: why", or that the
    // bookmarks are kept for this session only).
    std::string NotKept;
};

class TBookmarkActions {
public:
    // Bookmarks kept in the file at `path` (empty: for this session only, as in archive mode, where
    // there is no folder of the maker's to keep them in) for a timeline of `endSeconds`.
    explicit TBookmarkActions(std::string path = {}, double endSeconds = 0);

    // Reads the file. A damaged one is said on the console (the file, the line and why) and left as
    // it is: the session starts without bookmarks and does not write over it, so nothing the maker
    // typed into it is lost; each change then says it was not saved, and why.
    void Load();

    const TBookmarkList& List() const { return list_; }
    const std::string& Path() const { return path_; }
    // The last change's line (or the damaged file's), for the overlay's status line; empty: none.
    const std::string& Message() const { return message_; }

    // A bookmark at `seconds`; an empty name gives it the first free "bookmark N".
    TBookmarkResult Set(double seconds, const std::string& name = {});
    TBookmarkResult Rename(int index, const std::string& name);
    TBookmarkResult Delete(int index);

    // Where the next bookmark after `seconds` (direction 1) or the last one before it (-1) is; none
    // past the last or before the first.
    std::optional<double> Jump(double seconds, int direction) const;

private:
    // Writes the list after a change and says what was done, and whether it is kept.
    TBookmarkResult Changed(std::string done, int index);
    TBookmarkResult Refused(const std::string& why);

    std::string path_;
    TBookmarkList list_;
    std::string damaged_;  // why the file on disk could not be read: it is not written over
    std::string message_;
};

// The demo time of the next key of `track` after `seconds` (direction 1) or of the last key before
// it (-1), a key at `seconds` itself being neither; `key` is its number. None when there is no such
// key.
std::optional<double> AdjacentKeySeconds(const TEffectParameter& track, double seconds, int direction,
                                         int* key = nullptr);
