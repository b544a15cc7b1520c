#pragma once
// A local stream socket that one client at a time talks to in lines: edit mode's control socket.
// Everything is non-blocking, so the frame loop serves it between frames without ever waiting.
//
// Linux and other POSIX systems: a Unix-domain socket at a path, made 0600. On Windows, Listen
// fails with "not supported".
#include <cstddef>
#include <string>
#include <vector>

namespace platform {

inline constexpr size_t kLocalSocketMaxLine = 4096;  // bytes of one line, newline not counted

struct TSocketLine {
    std::string Text;     // without the newline (and a carriage return before it)
    bool TooLong = false; // the line ran past kLocalSocketMaxLine; Text holds its start
};

class TLocalListener {
public:
    TLocalListener() = default;
    // Closes the client and the socket and removes the path.
    ~TLocalListener();
    TLocalListener(const TLocalListener&) = delete;
    TLocalListener& operator=(const TLocalListener&) = delete;

    // Listens at `path`. A path that exists is taken over only when it is a socket of this user
    // that nobody listens on (left by a program that ended without removing it); anything else
    // there is refused. False with `error` ("PATH: reason") when it cannot listen.
    bool Listen(const std::string& path, std::string& error);
    bool Listening() const { return listener_ >= 0; }

    // Takes a waiting client when none is connected (another one arriving meanwhile is told so
    // and closed; a connected one that has hung up is dropped first), sends what is waiting to go
    // out, and returns at most `maxLines` of the lines that arrived in full; the rest stay in the
    // socket for the next call, so a flooding client is held back rather than read into memory. A
    // client that went away is dropped, and a line it left unfinished with it.
    std::vector<TSocketLine> Poll(size_t maxLines = 1024);
    // Queues one line (a newline is added) for the connected client; dropped when there is none.
    void Send(const std::string& line);
    bool Connected() const { return client_ >= 0; }
    // Something waits for the next Poll, without taking it: a client to take, bytes or a hang-up
    // from the connected one, lines read ahead, or an answer the client can now take. An idle
    // editor asks this between its waits.
    bool Pending() const;
    // Counts the clients taken so far: a change tells that the lines now arriving are another's.
    unsigned ClientNumber() const { return clientNumber_; }

private:
    void DropClient();
    void Flush();
    // The connected client has hung up (what it sent may still be unread).
    bool ClientGone() const;

    int listener_ = -1;
    int client_ = -1;
    std::string path_;
    std::string input_;   // bytes of a line not yet finished
    std::string unread_;  // bytes received but not yet split into lines (past a Poll's maxLines)
    unsigned clientNumber_ = 0;
    bool skipping_ = false;  // the rest of a too long line is being skipped
    std::string output_;
};

}  // namespace platform
