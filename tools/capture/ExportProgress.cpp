/*
 * Turns frame counts into progress lines with speed and time left. RunUp and Frames each take a
 * running count, ask Due whether enough time has passed since the last report, and pass the text
 * from SpeedText to Show. The run-up and the range have separate start times, so the slow or fast
 * frames of one do not distort the other's rate. Close comes last, when a terminal line may still
 * be open.
 */
#include "ExportProgress.h"

#include <algorithm>
#include <cmath>

namespace {

// A terminal line is rewritten four times a second; a log gets a line every five seconds.
constexpr double kTerminalIntervalSeconds = 0.25;
constexpr double kPlainIntervalSeconds = 5.0;

// Rounds to whole seconds before splitting, so 59.6 gives 1:00 and not 0:60; 3725 gives 1:02:05.
std::string Clock(double seconds) {
    const long total = std::lround(std::max(0.0, seconds));
    char text[32];
    if (total >= 3600)
        std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", total / 3600, total / 60 % 60, total % 60);
    else
        std::snprintf(text, sizeof text, "%ld:%02ld", total / 60, total % 60);
    return text;
}

double DurationSeconds(std::chrono::steady_clock::duration duration) {
    return std::chrono::duration<double>(duration).count();
}

}  // namespace

TExportProgress::TExportProgress(std::FILE* stream, bool terminal, int64_t totalFrames, double framesPerSecond)
    : stream_(stream),
      terminal_(terminal),
      totalFrames_(totalFrames),
      framesPerSecond_(framesPerSecond),
      start_(std::chrono::steady_clock::now()),
      rangeStart_(start_),
      lastShown_(start_) {}

std::string TExportProgress::SpeedText(int64_t done, int64_t total, double elapsedSeconds, double framesPerSecond) {
    if (done <= 0 || elapsedSeconds <= 0) return "starting";
    const double rate = double(done) / elapsedSeconds;
    char text[96];
    std::snprintf(text, sizeof text, "%.1f frames/s, %.2fx real time, %s left", rate, rate / framesPerSecond,
                  Clock(double(total - done) / rate).c_str());
    return text;
}

// A true answer also restarts the interval, so ask once per possible report.
bool TExportProgress::Due() {
    const auto now = std::chrono::steady_clock::now();
    if (DurationSeconds(now - lastShown_) < (terminal_ ? kTerminalIntervalSeconds : kPlainIntervalSeconds)) return false;
    lastShown_ = now;
    return true;
}

void TExportProgress::Show(const std::string& text) {
    if (terminal_) {
        // Blanks over the rest of a longer previous line.
        const size_t pad = lastLength_ > text.size() ? lastLength_ - text.size() : 0;
        std::fprintf(stream_, "\r%s%*s", text.c_str(), int(pad), "");
        lastLength_ = text.size();
        lineOpen_ = true;
    } else {
        std::fprintf(stream_, "%s\n", text.c_str());
    }
    // A terminal line has no newline yet, so a buffered stream could hold it back without this.
    std::fflush(stream_);
}

void TExportProgress::RunUp(int64_t done, int64_t total) {
    // The run-up's clock starts with its first frame, after loading.
    if (done == 1) start_ = lastShown_ = std::chrono::steady_clock::now();
    // On a terminal the last run-up frame is shown even when not due, so the line ends on the full
    // count; a log skips it.
    if (!Due() && done != total) return;
    if (done == total && !terminal_) return;
    Show("capture: run-up " + std::to_string(done) + "/" + std::to_string(total) + " frames, " +
         SpeedText(done, total, DurationSeconds(std::chrono::steady_clock::now() - start_), framesPerSecond_));
}

void TExportProgress::Frames(int64_t done) {
    if (!rangeStarted_) {
        rangeStarted_ = true;
        // Resetting lastShown_ too puts the first report a full interval after the range begins.
        rangeStart_ = lastShown_ = std::chrono::steady_clock::now();
    }
    if (!Due() && !(terminal_ && done == totalFrames_)) return;
    Show("capture: frame " + std::to_string(done) + "/" + std::to_string(totalFrames_) + ", " +
         SpeedText(done, totalFrames_, DurationSeconds(std::chrono::steady_clock::now() - rangeStart_), framesPerSecond_));
}

void TExportProgress::Close() {
    if (lineOpen_) std::fputc('\n', stream_);
    lineOpen_ = false;
}
