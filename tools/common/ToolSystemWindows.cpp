#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <csignal>
#include <cstdio>

#include "ToolCommandLine.h"
#include "ToolSystem.h"
#include "common/WideText.h"

namespace {

volatile LONG ReceivedStopSignal = 0;

// Ctrl+C and Ctrl+Break in the console stand for SIGINT, closing the console window for SIGTERM,
// so a stopped tool exits with the same status as on every system (128 + the number). Returning
// TRUE keeps the process running until the tool's next check.
BOOL WINAPI OnConsoleEvent(DWORD event) {
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
        InterlockedCompareExchange(&ReceivedStopSignal, SIGINT, 0);
        return TRUE;
    case CTRL_CLOSE_EVENT:
        InterlockedCompareExchange(&ReceivedStopSignal, SIGTERM, 0);
        // Windows ends the process when the handler returns: a moment for the tool to clean up.
        Sleep(2000);
        return TRUE;
    default:
        return FALSE;
    }
}

HANDLE OpenExisting(const std::string& path, DWORD access) {
    return CreateFileW(WideFromUtf8(path).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

}  // namespace

int OpenForReadingError(const std::string& path) {
    HANDLE file = OpenExisting(path, GENERIC_READ);
    if (file == INVALID_HANDLE_VALUE) {
        switch (GetLastError()) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
            return ENOENT;
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
            return EACCES;
        default:
            return EIO;
        }
    }
    CloseHandle(file);
    return 0;
}

void MakeStandardInputBinary() { _setmode(_fileno(stdin), _O_BINARY); }

bool SameRegularFile(const std::string& first, const std::string& second) {
    BY_HANDLE_FILE_INFORMATION info[2]{};
    const std::string* paths[2] = {&first, &second};
    for (int i = 0; i < 2; ++i) {
        HANDLE file = OpenExisting(*paths[i], 0);
        if (file == INVALID_HANDLE_VALUE) return false;
        const bool known = GetFileType(file) == FILE_TYPE_DISK && GetFileInformationByHandle(file, &info[i]);
        CloseHandle(file);
        if (!known || (info[i].dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) return false;
    }
    return info[0].dwVolumeSerialNumber == info[1].dwVolumeSerialNumber &&
           info[0].nFileIndexHigh == info[1].nFileIndexHigh && info[0].nFileIndexLow == info[1].nFileIndexLow;
}

void CatchStopSignals() {
    SetConsoleCtrlHandler(&OnConsoleEvent, TRUE);
}

int StopSignal() {
    return int(ReceivedStopSignal);
}
