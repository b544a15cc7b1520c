#include "platform/LocalSocket.h"

// The control socket is a Unix-domain socket; this platform has none of ours yet.
namespace platform {

TLocalListener::~TLocalListener() = default;

bool TLocalListener::Listen(const std::string& path, std::string& error) {
    error = path + ": control sockets are not supported on this platform";
    return false;
}

std::vector<TSocketLine> TLocalListener::Poll(size_t) { return {}; }
bool TLocalListener::ClientGone() const { return true; }
bool TLocalListener::Pending() const { return false; }
void TLocalListener::Send(const std::string&) {}
void TLocalListener::DropClient() {}
void TLocalListener::Flush() {}

}  // namespace platform
