#include "platform/System.h"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>
// Included after platform/System.h: the macro comes back and must go again.
#undef LoadLibrary

#include <cstdlib>
#include <string>

#include "common/WideText.h"

namespace platform {

const char* const kOpenGLLibraryFile = "opengl32.dll";
const char* const kGLULibraryFile = "glu32.dll";
// Beside the program (the zip carries it) or on the path.
const char* const kPngLibraryFile = "libpng16.dll";

namespace {
int64_t CounterNow() {
    LARGE_INTEGER now{};
    QueryPerformanceCounter(&now);
    return now.QuadPart;
}
}  // namespace

int64_t PerformanceCounter() {
    // Counted from the first reading, as on every system: the frame loop keeps its start time in
    // seconds as a 32-bit float.
    static const int64_t base = CounterNow();
    return CounterNow() - base;
}

int64_t PerformanceFrequency() {
    static const int64_t frequency = [] {
        LARGE_INTEGER value{};
        QueryPerformanceFrequency(&value);
        return value.QuadPart;
    }();
    return frequency;
}

std::string ExecutableFolder() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), DWORD(path.size()));
        if (length == 0) return {};
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        if (path.size() >= 32768) return {};
        path.resize(path.size() * 2);
    }
    const std::string folder = WithForwardSlashes(Utf8FromWide(path));
    const size_t slash = folder.rfind('/');
    return slash == std::string::npos ? std::string() : folder.substr(0, slash + 1);
}

std::string TemporaryDirectory() {
    wchar_t buffer[MAX_PATH + 2];
    const DWORD length = GetTempPathW(DWORD(MAX_PATH + 2), buffer);
    if (length == 0 || length > MAX_PATH + 1) return {};
    const DWORD attributes = GetFileAttributesW(buffer);
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) return {};
    std::string folder = WithForwardSlashes(Utf8FromWide(std::wstring(buffer, length)));
    if (folder.back() != '/') folder += '/';
    return folder;
}

std::string UserStateFolder() {
    const wchar_t* local = _wgetenv(L"LOCALAPPDATA");
    if (!local || !*local) return {};
    return WithForwardSlashes(Utf8FromWide(local));
}

std::string UserDecimalSeparator() {
    wchar_t separator[8] = {};
    if (GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SDECIMAL, separator, 8) <= 1) return ".";
    return Utf8FromWide(separator);
}

// The new file inherits the rights of its folder, the run's private folder under the user's own
// temporary folder. Binary mode: the bytes go out as written.
int CreateNewPrivateFile(const std::string& path) {
    return _wopen(WideFromUtf8(path).c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
                  _S_IREAD | _S_IWRITE);
}

void* LoadLibrary(const std::string& fileName) {
    // No message box for a library that is missing or broken: the caller reports it.
    const UINT previous = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    HMODULE library = LoadLibraryW(WideFromUtf8(fileName).c_str());
    SetErrorMode(previous);
    return reinterpret_cast<void*>(library);
}

void* LibrarySymbol(void* library, const char* name) {
    if (!library) return nullptr;
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

void FreeLibrary(void* library) {
    if (library) ::FreeLibrary(static_cast<HMODULE>(library));
}

}  // namespace platform
