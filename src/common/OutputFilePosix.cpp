#include "common/OutputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

// The folder part of a path, with its slash ("" for a bare name, "/" for the root).
std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Device names such as /dev/stdout resolve to whatever the descriptor is, a regular file included,
// and their folder is no place for a temporary file.
bool IsDeviceName(const std::string& path) {
    return path.rfind("/dev/", 0) == 0 || path.rfind("/proc/", 0) == 0;
}

mode_t NewFileMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

}  // namespace

bool IsStandardOutput(const std::string& path) {
    if (path == kStandardOutputName) return true;
    struct stat target {}, output {};
    return ::stat(path.c_str(), &target) == 0 && ::fstat(STDOUT_FILENO, &output) == 0 &&
           target.st_dev == output.st_dev && target.st_ino == output.st_ino;
}

bool TOutputFile::Open(const std::string& path) {
    Abandon();
    path_ = path;
    error_.clear();
    if (path.empty()) return Fail(ENOENT);
    if (path == kStandardOutputName) {
        // A copy of the descriptor, so closing the output leaves the program's standard output open.
        path_ = "standard output";
        direct_ = true;
        const int descriptor = ::dup(STDOUT_FILENO);
        if (descriptor < 0) return Fail(errno);
        file_ = ::fdopen(descriptor, "wb");
        if (!file_) {
            const int error = errno;
            ::close(descriptor);
            return Fail(error);
        }
        return true;
    }
    struct stat info {};
    const bool exists = ::stat(path.c_str(), &info) == 0;
    if (exists && S_ISDIR(info.st_mode)) return Fail(EISDIR);
    if ((exists && !S_ISREG(info.st_mode)) || IsDeviceName(path)) {
        direct_ = true;
        file_ = std::fopen(path.c_str(), "wb");
        return file_ ? true : Fail(errno);
    }
    direct_ = false;
    const size_t slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string pattern = FolderOf(path) + "." + name + ".XXXXXX";
    const int descriptor = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (descriptor < 0) return Fail(errno);
    temporaryPath_ = pattern;
    // The new file gets the old one's permissions, or those a plain new file would get.
    ::fchmod(descriptor, exists ? (info.st_mode & 07777) : NewFileMode());
    file_ = ::fdopen(descriptor, "wb");
    if (!file_) {
        const int error = errno;
        ::close(descriptor);
        Abandon();
        return Fail(error);
    }
    return true;
}

bool TOutputFile::Finish() {
    if (finished_) return true;
    if (!file_) return Fail(EBADF);
    bool ok = error_.empty();
    errno = 0;
    if (ok && (std::fflush(file_) != 0 || std::ferror(file_))) ok = Fail(errno ? errno : EIO);
    // A pipe or a terminal cannot be synced; they say so with EINVAL, which is no failure here.
    if (ok && ::fsync(fileno(file_)) != 0 && errno != EINVAL && errno != EROFS) ok = Fail(errno);
    const int closed = std::fclose(file_);
    const int closeError = errno;
    file_ = nullptr;
    if (ok && closed != 0) ok = Fail(closeError);
    if (!ok) Abandon();
    finished_ = ok;
    return ok;
}

bool TOutputFile::Commit() {
    bool ok = Finish();
    if (ok && !direct_) {
        if (::rename(temporaryPath_.c_str(), path_.c_str()) != 0) {
            ok = Fail(errno);
        } else {
            temporaryPath_.clear();
            // The rename itself is made lasting by syncing the folder that holds it.
            const std::string folder = FolderOf(path_);
            const int folderDescriptor = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (folderDescriptor >= 0) {
                ::fsync(folderDescriptor);
                ::close(folderDescriptor);
            }
        }
    }
    finished_ = false;
    if (!ok) Abandon();
    return ok;
}

void TOutputFile::Abandon() {
    finished_ = false;
    if (file_) {
        std::fclose(file_);
        file_ = nullptr;
    }
    if (!temporaryPath_.empty()) {
        ::unlink(temporaryPath_.c_str());
        temporaryPath_.clear();
    }
}
