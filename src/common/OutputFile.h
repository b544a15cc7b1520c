#pragma once
// Writing a file without ever destroying data: the bytes go to a temporary file in the target's
// folder, which is checked (every write and the close), flushed to the disk and renamed over the
// target only once all of it is there. On any failure the old file is untouched and no partial
// file remains. A target that is not a regular file (a pipe, a terminal, /dev/stdout, /dev/null)
// is written directly, since there is nothing there to keep; so is "-", the usual name for standard
// output.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

inline constexpr const char* kStandardOutputName = "-";

class TOutputFile {
public:
    TOutputFile() = default;
    // An output that was not committed is abandoned: its temporary file is removed.
    ~TOutputFile();
    TOutputFile(const TOutputFile&) = delete;
    TOutputFile& operator=(const TOutputFile&) = delete;

    // Opens `path` for writing. False with `Error()` set ("PATH: reason") when it cannot be.
    bool Open(const std::string& path);
    // The stream to write to (for libraries that take a FILE*); nullptr until Open succeeds.
    std::FILE* File() const { return file_; }
    // True when the writes go straight to the target (no rename, and no seeking back).
    bool Direct() const { return direct_; }
    // Writes everything or fails; a failure is kept until Commit, which then fails.
    bool Write(const void* data, size_t size);
    bool Write(const std::vector<uint8_t>& bytes) { return Write(bytes.data(), bytes.size()); }
    // Flushes, syncs and closes the temporary file, checking each step, without renaming it yet:
    // a save of several files finishes every one of them before it renames any. False with Error()
    // set on any failure (the temporary file is then removed).
    bool Finish();
    // Finishes (if not done yet) and renames the temporary file over the target. False with Error()
    // set on any failure, after which the target is as it was before Open.
    bool Commit();
    // Drops what was written: closes and removes the temporary file.
    void Abandon();

    // "PATH: reason" for the first failure, in the system's words.
    const std::string& Error() const { return error_; }

private:
    bool Fail(int errorNumber);

    std::string path_;
    std::string temporaryPath_;
    std::FILE* file_ = nullptr;
    bool direct_ = false;
    bool finished_ = false;  // Finish succeeded: the temporary file is closed and whole
    std::string error_;
};

// Whether writing to `path` goes to the program's standard output: "-", or a name of the same file
// (/dev/stdout, or the file standard output was sent to). A tool that writes its output there keeps
// its report lines off it, on standard error.
bool IsStandardOutput(const std::string& path);

// Writes `bytes` to `path` through a TOutputFile. False with `error` set ("PATH: reason").
bool WriteFileSafely(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error);
