/*
 * Answers questions about a path through POSIX calls, each reporting refusal as false plus a
 * message that begins with the path. Reading opens first and then examines the open descriptor, so
 * the file that was checked is the file that is read. The ownership checks share one helper that
 * looks at the path itself, while the check for outputs follows links. `error` is written only on
 * refusal, so it means nothing after a true result.
 */
#include "common/FileCheck.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

std::string Reason(const std::string& path, int errorNumber) { return path + ": " + std::strerror(errorNumber); }

// Names the file type for a refusal message. The symbolic link case can only come up for a mode
// from lstat, since stat and fstat report what a link leads to.
const char* Kind(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a pipe";
    if (S_ISLNK(mode)) return "a symbolic link";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISREG(mode)) return "a regular file";
    return "a special file";
}

std::string NotRegular(const std::string& path, mode_t mode) {
    return path + ": is " + std::string(Kind(mode)) + ", not a regular file";
}

}  // namespace

bool ReadRegularFile(const std::string& path, int64_t maxBytes, bool noLinks, std::vector<uint8_t>& bytes,
                     std::string& error) {
    bytes.clear();
    // Non-blocking, so a pipe's open returns at once instead of waiting for a writer.
    const int descriptor =
        ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | (noLinks ? O_NOFOLLOW : 0));
    if (descriptor < 0) {
        // O_NOFOLLOW makes open fail with ELOOP when the last part of the path is a link. Without
        // `noLinks` the same number means a chain of links that does not resolve, so the system's
        // own text is used.
        error = errno == ELOOP && noLinks ? path + ": is a symbolic link, not a regular file" : Reason(path, errno);
        return false;
    }
    struct stat info {};
    bool ok = ::fstat(descriptor, &info) == 0;
    if (!ok) error = Reason(path, errno);
    if (ok && !S_ISREG(info.st_mode)) {
        error = NotRegular(path, info.st_mode);
        ok = false;
    }
    // A size equal to `maxBytes` still passes. The test comes before the resize, so an oversized
    // file costs no memory.
    if (ok && int64_t(info.st_size) > maxBytes) {
        error = path + ": " + std::to_string(int64_t(info.st_size)) + " bytes, more than the " +
                std::to_string(maxBytes) + " such a file can hold";
        ok = false;
    }
    if (ok) {
        bytes.resize(size_t(info.st_size));
        size_t got = 0;
        // One read may deliver less than was asked for: a 10-byte file may come as 6 bytes and
        // then 4, with `got` marking where the next piece goes. A read interrupted by a signal is
        // repeated. Bytes added to the file after fstat are not read, as the buffer keeps the size
        // found then.
        while (ok && got < bytes.size()) {
            const ssize_t n = ::read(descriptor, bytes.data() + got, bytes.size() - got);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                error = Reason(path, errno);
                ok = false;
            } else if (n == 0) {
                bytes.resize(got);  // shrank while being read: what is there
                break;
            } else {
                got += size_t(n);
            }
        }
    }
    ::close(descriptor);
    // A read that fails halfway leaves no partial data with the caller.
    if (!ok) bytes.clear();
    return ok;
}

namespace {

bool IsOwn(const std::string& path, bool folder, std::string& error) {
    struct stat info {};
    // lstat describes a link rather than its target, so a link to a folder of this user is refused
    // by the type test below.
    if (::lstat(path.c_str(), &info) != 0) {
        error = Reason(path, errno);
        return false;
    }
    if (folder ? !S_ISDIR(info.st_mode) : !S_ISREG(info.st_mode)) {
        error = path + ": is " + std::string(Kind(info.st_mode)) + ", not " + (folder ? "a folder" : "a regular file");
        return false;
    }
    if (info.st_uid != ::geteuid()) {
        error = path + ": belongs to another user";
        return false;
    }
    return true;
}

}  // namespace

bool IsOwnFolder(const std::string& path, std::string& error) { return IsOwn(path, true, error); }
bool IsOwnRegularFile(const std::string& path, std::string& error) { return IsOwn(path, false, error); }

bool IsNewOrRegularFile(const std::string& path, std::string& error) {
    struct stat info {};
    // Following links here lets a link to a regular file pass. ENOENT is the one failure that
    // counts as a yes, because nothing is there yet.
    if (::stat(path.c_str(), &info) != 0) {
        if (errno == ENOENT) return true;
        error = Reason(path, errno);
        return false;
    }
    if (S_ISREG(info.st_mode)) return true;
    error = NotRegular(path, info.st_mode);
    return false;
}
