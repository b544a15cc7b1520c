#pragma once
// Operating-system services that need no window: the performance counter, the executable's folder,
// the temporary directory and loading shared libraries by file name. Nothing here uses SDL, so the
// console, the bindings and the asset code can build without it.
#include <cstdint>
#include <string>

// windows.h makes LoadLibrary a macro for its own function, which would rename ours in some files and
// not in others; after this header the name is ours.
#undef LoadLibrary

namespace platform {

// A monotonic counter with its frequency in ticks per second.
int64_t PerformanceCounter();
int64_t PerformanceFrequency();

// The folder of the running executable, ending in '/'; empty when it cannot be found.
std::string ExecutableFolder();

// The system's folder for temporary files, ending in '/' (TMPDIR, else /tmp/); empty when the
// environment names no usable folder.
std::string TemporaryDirectory();

// The user's folder for a program's lasting state (what must survive a run but is no document):
// $XDG_STATE_HOME, else ~/.local/state, on Linux; %LOCALAPPDATA% on Windows. Not made here; empty
// when the environment names none.
std::string UserStateFolder();

// Creates `path` for writing, readable and writable by this user only, failing (-1, errno set) on any
// existing name, a symbolic link included (not followed): the file is always a new one that only
// this process wrote. The descriptor is the C library's, for write() and close().
int CreateNewPrivateFile(const std::string& path);

// The user's decimal separator ("." or "," ...), read without changing the program's locale; "."
// when the system says nothing.
std::string UserDecimalSeparator();

// Loads a shared library by file name (the search rules of the dynamic loader apply); nullptr on
// failure. Each successful load adds one reference, each FreeLibrary drops one.
void* LoadLibrary(const std::string& fileName);
void* LibrarySymbol(void* library, const char* name);
void FreeLibrary(void* library);

// The file names this system gives the libraries bound at run time.
extern const char* const kOpenGLLibraryFile;
extern const char* const kGLULibraryFile;
extern const char* const kPngLibraryFile;

}  // namespace platform
