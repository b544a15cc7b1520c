#pragma once
// Edit mode's control socket (tarvex --edit --control PATH): a line protocol for tools and tests,
// served by the frame loop between frames without ever waiting on the client. The edits it makes
// are the edit session's own commands, the same ones the overlay and the camera editor issue.
// docs/CONTROL.md describes the protocol.
//
// Threads: GUI thread only, with the demo window's GL context current.
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/LocalSocket.h"

class TEditSession;

// At most this many lines are carried out per frame, and no more once this much time went by in
// one frame, so a client that floods the socket slows its own answers, never the picture.
inline constexpr size_t kControlLinesPerFrame = 64;
inline constexpr double kControlSecondsPerFrame = 0.004;
// At most this many lines wait to be carried out; the socket holds the rest back.
inline constexpr size_t kControlQueuedLines = 1024;

// A number as the protocol writes it: an optional sign, decimal digits with at most one '.', an
// optional exponent; finite. No hexadecimal, no "inf", no "nan", no spaces.
bool ParseProtocolNumber(const std::string& word, double& value);

// The words of one command line: bare words and "quoted names" (\" and \\ inside quotes). False
// with `error` set for an unfinished quote or a stray character after a closing quote.
bool SplitCommandLine(const std::string& line, std::vector<std::string>& words, std::string& error);

class TControlServer {
public:
    // Serves `session`; `endSeconds` holds seeks to the timeline; `quit` ends the frame loop.
    TControlServer(TEditSession& session, double endSeconds, std::function<void()> quit)
        : session_(session), endSeconds_(endSeconds), quit_(std::move(quit)) {}

    // Listens at `path` (see TLocalListener::Listen).
    bool Listen(const std::string& path, std::string& error) { return socket_.Listen(path, error); }

    // Before each frame: takes the lines that arrived and carries them out in order, up to a
    // `frame` command, which waits for the picture of the frame about to be drawn.
    void Serve();
    // After the effects drew the frame and before the overlay: writes the picture a `frame` command
    // waits for, if one does.
    void FrameDrawn();

    // Lines wait to be carried out, a `frame` waits for its picture, or the socket has something
    // for the next Serve: an idle editor draws a frame for it.
    bool WantsFrame() const { return !queued_.empty() || !framePath_.empty() || socket_.Pending(); }

    // Carries out one line and returns its answer ("ok ..." or "error: ..."); `frame` answers
    // empty and waits for FrameDrawn. Public for the tests.
    std::string Execute(const std::string& line);

private:
    // The bookmark verbs (bookmarks, bookmark, rename-bookmark, delete-bookmark, jump-bookmark).
    std::string BookmarkCommand(const std::vector<std::string>& words);

    TEditSession& session_;
    double endSeconds_;
    std::function<void()> quit_;
    platform::TLocalListener socket_;
    std::deque<platform::TSocketLine> queued_;  // in order; a too long line waits for its answer too
    unsigned servedClient_ = 0;                // the client the queued lines are from
    std::string framePath_;
};

// Writes the picture of the current GL viewport (what the effects drew, bottom row first in GL)
// as an RGB PNG file, through the safe writer. False with `error` set.
bool WriteViewportPng(const std::string& path, std::string& error);
