#pragma once
// What edit mode's overlay shows of the song under its time axis: the rows as a grid (beats
// stronger) and the waveform's peaks, so a maker sees the hits they sync keys to.
//
// Threads: TSongPeaks renders a copy of the song on a worker thread of its own; Ready and Peaks
// are read on the GUI thread, Peaks only once Ready is true (the worker never touches them again).
#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "shell/OverlayGeometry.h"

class TModulePlayer;

inline constexpr int kPeaksPerSecond = 50;

// Every row the player's table holds, a row beginning a beat when its number is a multiple of its
// pattern's rows per beat, and a pattern when it is row 0.
std::vector<TRowMark> SongRowMarks(const TModulePlayer& music);

// The largest magnitude, 0..1, of each run of framesPerPeak stereo frames (16-bit, interleaved) of
// `samples`; a shorter last run gives a peak of its own.
std::vector<float> PeaksOf(const int16_t* samples, size_t frames, int framesPerPeak);

class TSongPeaks {
public:
    // Loads the module at `modulePath` into a player of its own and renders `seconds` of it (or up
    // to the song's end) on a worker thread, kPeaksPerSecond peaks a second.
    TSongPeaks(std::string modulePath, double seconds);
    // Stops the worker early when it is still rendering.
    ~TSongPeaks();
    TSongPeaks(const TSongPeaks&) = delete;
    TSongPeaks& operator=(const TSongPeaks&) = delete;

    bool Ready() const { return ready_.load(std::memory_order_acquire); }
    // Empty when the module could not be read.
    const std::vector<float>& Peaks() const { return peaks_; }

private:
    void Run(std::string modulePath, double seconds);

    std::vector<float> peaks_;
    std::atomic<bool> ready_{false};
    std::atomic<bool> stop_{false};
    std::thread worker_;
};
