/*
 * Answers the same file questions through Win32 handles, turning system error codes into errno
 * values so that callers can pass them to strerror.
 */
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <cstdio>

#include "ToolCommandLine.h"
#include "ToolSystem.h"
#include "common/WideText.h"

namespace {

HANDLE OpenExisting(const std::string& path, DWORD access) {
    // Sharing everything lets the open succeed beside other programs' handles that permit reading.
    // FILE_FLAG_BACKUP_SEMANTICS is what allows a folder to be opened at all.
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
        // Codes without a closer match become EIO, so a failure never returns 0.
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
        // Access 0 asks for attributes alone, so a file that can't be read can still be compared.
        HANDLE file = OpenExisting(*paths[i], 0);
        if (file == INVALID_HANDLE_VALUE) return false;
        const bool known = GetFileType(file) == FILE_TYPE_DISK && GetFileInformationByHandle(file, &info[i]);
        CloseHandle(file);
        // Folders open too, so they are ruled out here by attribute.
        if (!known || (info[i].dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) return false;
    }
    // Volume serial number and both index halves together identify the file, so two hard links to
    // it match.
    return info[0].dwVolumeSerialNumber == info[1].dwVolumeSerialNumber &&
           info[0].nFileIndexHigh == info[1].nFileIndexHigh && info[0].nFileIndexLow == info[1].nFileIndexLow;
}
