#include "platform/RunFolder.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>

#include "platform/System.h"

namespace platform {

namespace {


// The folder's path in a fixed buffer, so that the SIGHUP handler reads it without allocating.
char FolderPath[PATH_MAX] = {0};
bool FolderMade = false;
std::mutex FolderLock;

// The record the getdents64 system call fills.
struct TDirectoryRecord {
    uint64_t Inode;
    int64_t NextOffset;
    unsigned short Length;
    unsigned char Type;
    char Name[1];
};

// Removes the files in the folder, then the folder. Only calls that are safe in a signal handler:
// opendir and readdir allocate, so the names are read with the system call itself. Names removed
// during a pass can make the pass skip others, so passes repeat until one removes nothing.
void RemoveFolderNow() {
    if (FolderPath[0] == '\0') return;
    const int folder = ::open(FolderPath, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        alignas(8) char buffer[4096];
        for (bool removedAny = true; removedAny;) {
            removedAny = false;
            ::lseek(folder, 0, SEEK_SET);
            for (long count; (count = ::syscall(SYS_getdents64, folder, buffer, sizeof buffer)) > 0;) {
                for (long offset = 0; offset < count;) {
                    const auto* record = reinterpret_cast<const TDirectoryRecord*>(buffer + offset);
                    const bool dots = std::strcmp(record->Name, ".") == 0 || std::strcmp(record->Name, "..") == 0;
                    if (!dots && ::unlinkat(folder, record->Name, 0) == 0) removedAny = true;
                    offset += record->Length;
                }
            }
        }
        ::close(folder);
    }
    ::rmdir(FolderPath);
}

void RemoveAtExit() {
    RemoveRunFolder();
}

void RemoveOnHangUp(int signalNumber) {
    RemoveFolderNow();
    // Ends the process as the signal would have, so the parent sees the same status.
    ::signal(signalNumber, SIG_DFL);
    ::raise(signalNumber);
}

bool ProcessAlive(pid_t process) {
    return ::kill(process, 0) == 0 || errno == EPERM;
}

}  // namespace

std::string RunFolder() {
    std::lock_guard<std::mutex> guard(FolderLock);
    if (FolderMade) return std::string(FolderPath) + "/";
    const std::string directory = TemporaryDirectory();
    if (directory.empty()) return {};
    RemoveStaleRunFolders(directory);
    std::string pattern = directory + kRunFolderPrefix + std::to_string(::getpid()) + "-XXXXXX";
    if (pattern.size() >= sizeof FolderPath || !::mkdtemp(pattern.data())) return {};
    std::memcpy(FolderPath, pattern.c_str(), pattern.size() + 1);
    FolderMade = true;
    static std::once_flag hooks;
    std::call_once(hooks, [] {
        std::atexit(&RemoveAtExit);
        // Only when nobody else handles the signal: a program that does has its own way out.
        struct sigaction current {};
        if (::sigaction(SIGHUP, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) {
            struct sigaction action {};
            action.sa_handler = &RemoveOnHangUp;
            sigemptyset(&action.sa_mask);
            ::sigaction(SIGHUP, &action, nullptr);
        }
    });
    return pattern + "/";
}

void RemoveRunFolder() {
    std::lock_guard<std::mutex> guard(FolderLock);
    if (!FolderMade) return;
    RemoveFolderNow();
    FolderMade = false;
    FolderPath[0] = '\0';
}

int RemoveStaleRunFolders(const std::string& temporaryDirectory) {
    int removed = 0;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(temporaryDirectory, error)) {
        const std::string name = entry.path().filename().string();
        const long owner = RunFolderProcess(name);
        if (owner < 0) continue;
        struct stat info {};
        if (::lstat(entry.path().c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()) continue;
        const pid_t process = pid_t(owner);
        if (process == ::getpid() || ProcessAlive(process)) continue;
        std::filesystem::remove_all(entry.path(), error);
        if (!error) ++removed;
    }
    return removed;
}

}  // namespace platform
