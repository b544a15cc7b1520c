/*
 * Answers from the kernel, the environment and the C library, with no set-up call and no required
 * order between the functions. The only state kept between calls is the counter's starting point.
 * A folder that cannot be found comes back as an empty string, so check before appending a file
 * name.
 */
#include "platform/System.h"

#include <fcntl.h>
#include <langinfo.h>
#include <locale.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

namespace platform {

const char* const kOpenGLLibraryFile = "libGL.so.1";
const char* const kGLULibraryFile = "libGLU.so.1";
const char* const kPngLibraryFile = "libpng16.so.16";

namespace {
int64_t MonotonicNanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}
}  // namespace

int64_t PerformanceCounter() {
    // Counted from the first reading rather than from boot: the frame loop keeps its start time in
    // seconds as a 32-bit float, which after days of uptime would be off by a good part of a second.
    static const int64_t base = MonotonicNanoseconds();
    // The base is set before this second reading, so even the first call cannot go negative.
    return MonotonicNanoseconds() - base;
}

int64_t PerformanceFrequency() {
    return 1000000000;
}

std::string ExecutableFolder() {
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return {};
    // readlink writes no terminating zero, so the length bounds the copy; "/opt/app/bin/prog" then
    // yields "/opt/app/bin/".
    std::string folder(path, size_t(length));
    const size_t slash = folder.rfind('/');
    return slash == std::string::npos ? std::string() : folder.substr(0, slash + 1);
}

std::string TemporaryDirectory() {
    std::string folder;
    if (const char* tmp = std::getenv("TMPDIR"); tmp && *tmp) folder = tmp;
    else folder = "/tmp";
    struct stat info {};
    if (stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return {};
    if (folder.back() != '/') folder += '/';
    return folder;
}

std::string UserStateFolder() {
    // A relative value is passed over in favour of HOME; no '/' is appended here.
    if (const char* state = std::getenv("XDG_STATE_HOME"); state && *state == '/') return state;
    if (const char* home = std::getenv("HOME"); home && *home == '/') return std::string(home) + "/.local/state";
    return {};
}

std::string UserDecimalSeparator() {
    std::string result = ".";
    if (locale_t user = newlocale(LC_NUMERIC_MASK, "", locale_t(0))) {
        // Copied before freelocale, since the text may belong to the locale object.
        if (const char* radix = nl_langinfo_l(RADIXCHAR, user); radix && *radix) result = radix;
        freelocale(user);
    }
    return result;
}

int CreateNewPrivateFile(const std::string& path) {
    // O_CLOEXEC keeps the descriptor out of programs this process executes.
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
}

}  // namespace platform
