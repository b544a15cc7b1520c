/*
 * Keeps one temporary folder per process, made by the first RunFolder call and returned by later
 * ones. Making it first clears out folders of processes that have ended, then registers the
 * clean-up for exit and for console close events. FolderPath and FolderMade are shared with the
 * console handler, so FolderLock guards them.
 */
#include "platform/RunFolder.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <random>
#include <string>

#include "common/WideText.h"
#include "platform/System.h"

namespace platform {

namespace {


std::string FolderPath;  // without the closing '/'
bool FolderMade = false;
std::mutex FolderLock;

// The caller holds FolderLock, which is not recursive, so it must not be taken here. Errors are
// ignored: a file still open elsewhere can keep the folder in place.
void RemoveFolderNow() {
    if (FolderPath.empty()) return;
    std::error_code error;
    std::filesystem::remove_all(std::filesystem::path(WideFromUtf8(FolderPath)), error);
}

void RemoveAtExit() {
    RemoveRunFolder();
}

// A closed console window, a log-off or a shut-down end the process without running exit():
// the folder goes first. Ctrl+C and Ctrl+Break are left to whoever else handles them.
BOOL WINAPI RemoveOnClose(DWORD event) {
    // Windows calls the handler on a thread of its own, hence the lock.
    if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) {
        std::lock_guard<std::mutex> guard(FolderLock);
        RemoveFolderNow();
    }
    // FALSE passes the event on to the next handler, and in the end to the default one.
    return FALSE;
}

bool ProcessAlive(DWORD process) {
    HANDLE handle = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, process);
    // Access denied means that the process exists but may not be opened, so it counts as alive.
    if (!handle) return GetLastError() == ERROR_ACCESS_DENIED;
    DWORD code = 0;
    const bool running = GetExitCodeProcess(handle, &code) && code == STILL_ACTIVE;
    CloseHandle(handle);
    return running;
}

}  // namespace

std::string RunFolder() {
    std::lock_guard<std::mutex> guard(FolderLock);
    if (FolderMade) return FolderPath + "/";
    const std::string directory = TemporaryDirectory();
    if (directory.empty()) return {};
    RemoveStaleRunFolders(directory);
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::random_device device;
    std::mt19937 draw(device());
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string path = directory + kRunFolderPrefix + std::to_string(GetCurrentProcessId()) + "-";
        // Six characters from 62, leaving out the array's closing zero. RunFolderProcess accepts
        // exactly this length after the last dash.
        for (int i = 0; i < 6; ++i) path += letters[draw() % (sizeof letters - 1)];
        // The folder inherits the user's temporary folder's rights: private to the user.
        if (CreateDirectoryW(WideFromUtf8(path).c_str(), nullptr)) {
            FolderPath = path;
            FolderMade = true;
            // A folder made again after RemoveRunFolder must not register the hooks twice.
            static std::once_flag hooks;
            std::call_once(hooks, [] {
                std::atexit(&RemoveAtExit);
                SetConsoleCtrlHandler(&RemoveOnClose, TRUE);
            });
            return path + "/";
        }
        // Only a name already taken is worth another draw.
        if (GetLastError() != ERROR_ALREADY_EXISTS) return {};
    }
    return {};
}

void RemoveRunFolder() {
    std::lock_guard<std::mutex> guard(FolderLock);
    if (!FolderMade) return;
    RemoveFolderNow();
    FolderMade = false;
    FolderPath.clear();
}

int RemoveStaleRunFolders(const std::string& temporaryDirectory) {
    int removed = 0;
    std::error_code error;
    // If the directory cannot be opened, the loop has no entries and the result is 0.
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(WideFromUtf8(temporaryDirectory)), error)) {
        const std::string name = Utf8FromWide(entry.path().filename().wstring());
        const long owner = RunFolderProcess(name);
        if (owner < 0) continue;
        std::error_code statusError;
        // is_directory follows links, so links are ruled out separately.
        if (!entry.is_directory(statusError) || entry.is_symlink(statusError)) continue;
        const DWORD process = DWORD(owner);
        if (process == GetCurrentProcessId() || ProcessAlive(process)) continue;
        std::error_code removeError;
        std::filesystem::remove_all(entry.path(), removeError);
        if (!removeError) ++removed;
    }
    return removed;
}

}  // namespace platform
