#include "platform/LocalSocket.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

namespace platform {

namespace {

// Past this much unread output the client is not reading its answers: it is dropped rather than
// let the program's memory grow.
constexpr size_t kMaxPendingOutput = 1 << 20;

std::string Reason(const std::string& path, int errorNumber) { return path + ": " + std::strerror(errorNumber); }

// The size test leaves room for the closing zero that is copied too: with a 108-byte sun_path, the
// longest usable path has 107 bytes.
bool MakeAddress(const std::string& path, sockaddr_un& address) {
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

// Poll's accept loop ends only when accept fails, so a blocking listener would hang it.
// Close-on-exec keeps programs started from here from inheriting the descriptor.
void SetNonBlocking(int descriptor) {
    const int flags = ::fcntl(descriptor, F_GETFL, 0);
    if (flags >= 0) ::fcntl(descriptor, F_SETFL, flags | O_NONBLOCK);
    ::fcntl(descriptor, F_SETFD, FD_CLOEXEC);
}

// A socket of this user at `address` that refuses connections: nobody listens there any more.
bool StaleSocket(const std::string& path, const sockaddr_un& address, std::string& error) {
    struct stat info {};
    // lstat judges the name itself, so a symbolic link to a socket fails the next test and is left
    // alone.
    if (::lstat(path.c_str(), &info) != 0) return true;  // gone meanwhile
    if (!S_ISSOCK(info.st_mode)) {
        error = path + ": exists and is not a socket (refusing to replace it)";
        return false;
    }
    if (info.st_uid != ::geteuid()) {
        error = path + ": a socket of another user (refusing to replace it)";
        return false;
    }
    const int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (probe < 0) {
        error = Reason(path, errno);
        return false;
    }
    const bool live = ::connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    // Saved before close, which may overwrite errno.
    const int why = errno;
    ::close(probe);
    if (live) {
        error = path + ": another program is listening there";
        return false;
    }
    // Only a refused connection shows that the socket has no listener; after another error, such
    // as missing permission, the file stays.
    if (why != ECONNREFUSED) {
        error = Reason(path, why);
        return false;
    }
    return true;
}

}  // namespace

TLocalListener::~TLocalListener() {
    DropClient();
    if (listener_ >= 0) {
        ::close(listener_);
        ::unlink(path_.c_str());
    }
}

bool TLocalListener::Listen(const std::string& path, std::string& error) {
    sockaddr_un address;
    if (!MakeAddress(path, address)) {
        error = path + ": not a usable socket path (empty or too long)";
        return false;
    }
    // bind fails on a name that exists, even one left by a dead process, so a stale socket has to
    // go first.
    struct stat info {};
    if (::lstat(path.c_str(), &info) == 0) {
        if (!StaleSocket(path, address, error)) return false;
        ::unlink(path.c_str());
    }
    const int descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (descriptor < 0) {
        error = Reason(path, errno);
        return false;
    }
    // Made 0600 from the start: no moment in which another user could connect.
    const mode_t previous = ::umask(0177);
    // The mask turns 0777 into 0600. It applies to the whole process, so it is restored straight
    // after bind.
    const bool bound = ::bind(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    const int why = errno;
    ::umask(previous);
    if (!bound || ::listen(descriptor, 1) != 0) {
        error = Reason(path, bound ? errno : why);
        ::close(descriptor);
        // If bind failed, whatever has this name is not ours to remove.
        if (bound) ::unlink(path.c_str());
        return false;
    }
    ::chmod(path.c_str(), 0600);
    SetNonBlocking(descriptor);
    // Set only once everything has succeeded: the destructor takes a listener_ of 0 or more as
    // leave to unlink path_.
    listener_ = descriptor;
    path_ = path;
    return true;
}

void TLocalListener::DropClient() {
    if (client_ >= 0) ::close(client_);
    client_ = -1;
    input_.clear();
    unread_.clear();
    output_.clear();
    skipping_ = false;
}

bool TLocalListener::ClientGone() const {
    if (client_ < 0) return true;
    pollfd entry{};
    entry.fd = client_;
#ifdef POLLRDHUP
    entry.events = POLLIN | POLLRDHUP;
#else
    entry.events = POLLIN;
#endif
    if (::poll(&entry, 1, 0) <= 0) return false;
    if (entry.revents & (POLLHUP | POLLERR)) return true;
#ifdef POLLRDHUP
    if (entry.revents & POLLRDHUP) return true;
#endif
    // Without the hang-up flag: an end of stream is what a peek reads when nothing else is waiting.
    char byte;
    return ::recv(client_, &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 0;
}

bool TLocalListener::Pending() const {
    if (listener_ < 0) return false;
    if (!unread_.empty()) return true;
    pollfd entries[2]{};
    entries[0].fd = listener_;
    entries[0].events = POLLIN;
    entries[1].fd = client_;  // a negative descriptor is left out by poll
    // An answer that waits for room counts only once there is room: a client that reads nothing
    // must not keep the editor drawing.
    entries[1].events = short(POLLIN | (output_.empty() ? 0 : POLLOUT));
    if (::poll(entries, 2, 0) <= 0) return false;
    return entries[0].revents != 0 || entries[1].revents != 0;
}

void TLocalListener::Send(const std::string& line) {
    if (client_ < 0) return;
    output_ += line;
    output_ += '\n';
    Flush();
}

void TLocalListener::Flush() {
    while (client_ >= 0 && !output_.empty()) {
        // MSG_NOSIGNAL turns a write to a vanished client into an error, where SIGPIPE would by
        // default end the program.
        const ssize_t sent = ::send(client_, output_.data(), output_.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent > 0) {
            output_.erase(0, size_t(sent));
        } else if (sent < 0 && errno == EINTR) {
            continue;
        } else if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // Tested only when the socket is full, so a large answer is no reason to drop a client
            // that keeps reading.
            if (output_.size() > kMaxPendingOutput) DropClient();
            return;
        } else {
            DropClient();
            return;
        }
    }
}

std::vector<TSocketLine> TLocalListener::Poll(size_t maxLines) {
    std::vector<TSocketLine> lines;
    if (listener_ < 0) return lines;
    for (;;) {
        const int incoming = ::accept(listener_, nullptr, nullptr);
        if (incoming < 0) break;
        // A client that closed just before the next one connected has not been read to its end yet:
        // it is gone, not busy.
        if (client_ >= 0 && ClientGone()) DropClient();
        if (client_ >= 0) {
            static const char busy[] = "error: another client is connected\n";
            (void)!::send(incoming, busy, sizeof busy - 1, MSG_NOSIGNAL | MSG_DONTWAIT);
            ::close(incoming);
            continue;
        }
        SetNonBlocking(incoming);
        client_ = incoming;
        ++clientNumber_;
    }
    Flush();
    if (client_ < 0) return lines;
    // Splits `unread_` into lines until maxLines are there; what is left waits in `unread_`.
    auto split = [&] {
        size_t i = 0;
        for (; i < unread_.size() && lines.size() < maxLines; ++i) {
            const char c = unread_[i];
            if (c == '\n') {
                if (!input_.empty() && input_.back() == '\r') input_.pop_back();
                if (!skipping_) lines.push_back({input_, false});
                input_.clear();
                skipping_ = false;
            } else if (skipping_) {
                // the rest of a line already answered as too long
            } else if (input_.size() < kLocalSocketMaxLine ||
                       (input_.size() == kLocalSocketMaxLine && c == '\r')) {
                // A carriage return before the newline does not count towards the bound.
                input_ += c;
            } else {
                lines.push_back({input_.substr(0, 40), true});
                input_.clear();
                skipping_ = true;
            }
        }
        unread_.erase(0, i);
    };
    split();
    char buffer[4096];
    while (client_ >= 0 && lines.size() < maxLines) {
        const ssize_t got = ::recv(client_, buffer, sizeof buffer, MSG_DONTWAIT);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        if (got <= 0) {
            // Gone: what it left unfinished is not a command.
            DropClient();
            break;
        }
        unread_.append(buffer, size_t(got));
        split();
    }
    return lines;
}

}  // namespace platform
