// The parts of the safe writer that are the same on every system; opening, committing and abandoning,
// which differ, are in OutputFilePosix.cpp and OutputFileWindows.cpp.
#include "common/OutputFile.h"

#include <cerrno>
#include <cstring>

TOutputFile::~TOutputFile() {
    Abandon();
}

bool TOutputFile::Fail(int errorNumber) {
    if (error_.empty()) error_ = path_ + ": " + std::strerror(errorNumber);
    return false;
}

bool TOutputFile::Write(const void* data, size_t size) {
    if (!file_) return Fail(EBADF);
    if (!error_.empty()) return false;
    if (size == 0) return true;
    errno = 0;
    if (std::fwrite(data, 1, size, file_) == size) return true;
    return Fail(errno ? errno : EIO);
}

bool WriteFileSafely(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error) {
    TOutputFile output;
    const bool ok = output.Open(path) && output.Write(bytes) && output.Commit();
    error = output.Error();
    return ok;
}
