#include "common/OutputFile.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <random>

#include "common/WideText.h"

namespace {

// The folder part of a path, with its separator ("" for a bare name); Windows takes both slashes.
std::string FolderOf(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string NameOf(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// NUL, CON and the other device names exist in every folder and are nothing to replace.
bool IsDeviceName(const std::string& path) {
    std::string name = NameOf(path);
    // Anything after the first dot is left out of the comparison, so out/con.tar.gz is compared as
    // CON.
    const size_t dot = name.find('.');
    if (dot != std::string::npos) name.resize(dot);
    // toupper is undefined for negative values, which bytes of UTF-8 text above 127 are where char
    // is signed.
    for (char& c : name) c = char(std::toupper(static_cast<unsigned char>(c)));
    static const char* const devices[] = {"NUL", "CON", "PRN", "AUX", "CONIN$", "CONOUT$"};
    for (const char* device : devices)
        if (name == device) return true;
    return name.size() == 4 && (name.rfind("COM", 0) == 0 || name.rfind("LPT", 0) == 0) && name[3] >= '1' &&
           name[3] <= '9';
}

// The system's error number in the C library's terms, so the messages read as on every system.
int ErrnoFromSystem(DWORD error) {
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
        return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
        return EACCES;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return EEXIST;
    case ERROR_INVALID_NAME:
    case ERROR_DIRECTORY:
        return EINVAL;
    case ERROR_FILENAME_EXCED_RANGE:
        return ENAMETOOLONG;
    default:
        return EIO;
    }
}

}  // namespace

// Windows has no name for standard output but "-" and CON (the console, which is standard output
// only when nothing was redirected).
bool IsStandardOutput(const std::string& path) { return path == kStandardOutputName; }

bool TOutputFile::Open(const std::string& path) {
    Abandon();
    path_ = path;
    error_.clear();
    if (path.empty()) return Fail(ENOENT);
    if (path == kStandardOutputName) {
        // A copy of the descriptor, so closing the output leaves the program's standard output
        // open; in binary mode, or every byte 10 written would gain a 13 before it.
        path_ = "standard output";
        direct_ = true;
        const int descriptor = _dup(_fileno(stdout));
        if (descriptor < 0) return Fail(errno);
        _setmode(descriptor, _O_BINARY);
        file_ = _fdopen(descriptor, "wb");
        if (!file_) {
            const int error = errno;
            _close(descriptor);
            return Fail(error);
        }
        return true;
    }
    const std::wstring widePath = WideFromUtf8(path);
    const DWORD attributes = GetFileAttributesW(widePath.c_str());
    const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
    if (exists && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return Fail(EISDIR);
    if ((exists && (attributes & FILE_ATTRIBUTE_DEVICE)) || IsDeviceName(path)) {
        direct_ = true;
        file_ = _wfopen(widePath.c_str(), L"wb");
        return file_ ? true : Fail(errno);
    }
    direct_ = false;
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::random_device device;
    std::mt19937 draw(device());
    HANDLE handle = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < 100 && handle == INVALID_HANDLE_VALUE; ++attempt) {
        // The temporary file shares the target's folder, so the move in Commit stays on one
        // volume; MoveFileExW is not given the flag for copying across volumes.
        std::string temporary = FolderOf(path) + "." + NameOf(path) + ".";
        // sizeof counts the closing zero too: 63 - 1 leaves 62 letters and digits to draw from.
        for (int i = 0; i < 6; ++i) temporary += letters[draw() % (sizeof letters - 1)];
        // CREATE_NEW refuses an existing name, so no other file is overwritten, and temporaryPath_
        // is set only for a file created here, the one Abandon may delete.
        handle = CreateFileW(WideFromUtf8(temporary).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle != INVALID_HANDLE_VALUE) temporaryPath_ = temporary;
        else if (GetLastError() != ERROR_FILE_EXISTS) break;
    }
    if (handle == INVALID_HANDLE_VALUE) return Fail(ErrnoFromSystem(GetLastError()));
    // Ownership moves from handle to descriptor to file_, and closing the newest owner closes
    // those beneath it. Each failure below therefore closes just one, before Abandon deletes the
    // file.
    const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
    if (descriptor < 0) {
        CloseHandle(handle);
        Abandon();
        return Fail(EMFILE);
    }
    file_ = _fdopen(descriptor, "wb");
    if (!file_) {
        const int error = errno;
        _close(descriptor);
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
    if (ok && !direct_) {
        HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file_)));
        if (handle == INVALID_HANDLE_VALUE || !FlushFileBuffers(handle)) ok = Fail(ErrnoFromSystem(GetLastError()));
    }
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
        // A plain rename refuses an existing target on Windows; this one replaces it in one step and
        // returns only once the change is on the disk.
        if (!MoveFileExW(WideFromUtf8(temporaryPath_).c_str(), WideFromUtf8(path_).c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
            ok = Fail(ErrnoFromSystem(GetLastError()));
        } else {
            temporaryPath_.clear();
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
        DeleteFileW(WideFromUtf8(temporaryPath_).c_str());
        temporaryPath_.clear();
    }
}
