#pragma once
// The video export's progress report on standard error: on a terminal one line that rewrites
// itself a few times a second; otherwise (a log file, a job runner) a plain line every few seconds.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

class TExportProgress {
public:
    // totalFrames: the frames the file will hold; framesPerSecond: the video's rate.
    TExportProgress(std::FILE* stream, bool terminal, int64_t totalFrames, double framesPerSecond);

    // The run-up before the first frame of the range: done of total frames rendered unseen.
    void RunUp(int64_t done, int64_t total);
    // done frames of the range are in the file's queue.
    void Frames(int64_t done);
    // Ends a terminal's line, so what follows starts on a fresh one.
    void Close();

    // "12 frames/s, 0.20x real time, 1:05 left" for done frames after elapsed seconds.
    static std::string SpeedText(int64_t done, int64_t total, double elapsedSeconds, double framesPerSecond);

private:
    bool Due();
    void Show(const std::string& text);

    std::FILE* stream_;
    bool terminal_;
    int64_t totalFrames_;
    double framesPerSecond_;
    std::chrono::steady_clock::time_point start_;
    std::chrono::steady_clock::time_point rangeStart_;
    std::chrono::steady_clock::time_point lastShown_;
    bool rangeStarted_ = false;
    bool lineOpen_ = false;
    size_t lastLength_ = 0;
};
