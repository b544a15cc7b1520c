/*
 * Gives the same checks through std::filesystem, using error codes instead of exceptions for the
 * queries. Reading goes by path at each step: type, then size, then open, and the first refusal
 * ends it with a message. The two ownership checks come down to a test of type that does not
 * follow links.
 */
#include "common/FileCheck.h"

#include <filesystem>
#include <fstream>
#include <system_error>

#include "common/WideText.h"

// Windows has no pipes in the file system's folders and no owners to compare in the POSIX sense:
// the checks are on what the file is, through the standard library.
namespace fs = std::filesystem;

namespace {

// Every path goes through this conversion, so the file system gets wide characters and names
// outside the system's code page keep working.
fs::path PathOf(const std::string& path) { return fs::path(WideFromUtf8(path)); }

}  // namespace

bool ReadRegularFile(const std::string& path, int64_t maxBytes, bool noLinks, std::vector<uint8_t>& bytes,
                     std::string& error) {
    bytes.clear();
    std::error_code code;
    // symlink_status reports a link as a link, which the regular file test then refuses; status
    // reports what it leads to.
    const fs::file_status status = noLinks ? fs::symlink_status(PathOf(path), code) : fs::status(PathOf(path), code);
    if (code) {
        error = path + ": " + code.message();
        return false;
    }
    if (!fs::is_regular_file(status)) {
        error = path + ": not a regular file";
        return false;
    }
    const auto size = fs::file_size(PathOf(path), code);
    if (code) {
        error = path + ": " + code.message();
        return false;
    }
    if (int64_t(size) > maxBytes) {
        error = path + ": " + std::to_string(size) + " bytes, more than the " + std::to_string(maxBytes) +
                " such a file can hold";
        return false;
    }
    std::ifstream in(PathOf(path), std::ios::binary);
    if (!in) {
        error = path + ": cannot open";
        return false;
    }
    bytes.resize(size_t(size));
    in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()));
    // Keeps only the bytes that arrived, so a file that became shorter after its size was taken
    // yields what was there.
    bytes.resize(size_t(in.gcount()));
    return true;
}

namespace {

bool IsKind(const std::string& path, bool folder, std::string& error) {
    std::error_code code;
    const fs::file_status status = fs::symlink_status(PathOf(path), code);
    if (code) {
        error = path + ": " + code.message();
        return false;
    }
    if (folder ? !fs::is_directory(status) : !fs::is_regular_file(status)) {
        // The two choices fit together: a link gives "PATH: is a symbolic link" and nothing more,
        // a folder in place of a file gives "PATH: is not a regular file".
        error = path + (fs::is_symlink(status) ? ": is a symbolic link" : ": is not ") +
                (fs::is_symlink(status) ? "" : (folder ? "a folder" : "a regular file"));
        return false;
    }
    return true;
}

}  // namespace

bool IsOwnFolder(const std::string& path, std::string& error) { return IsKind(path, true, error); }
bool IsOwnRegularFile(const std::string& path, std::string& error) { return IsKind(path, false, error); }

bool IsNewOrRegularFile(const std::string& path, std::string& error) {
    std::error_code code;
    const fs::file_status status = fs::status(PathOf(path), code);
    if (!fs::exists(status)) return true;
    if (fs::is_regular_file(status)) return true;
    error = path + ": not a regular file";
    return false;
}
