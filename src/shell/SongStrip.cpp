/*
 * Reduces a song to marks and peaks along a time axis. Row marks come straight from the player's
 * tables, while peaks are measured on sound that a worker thread renders one block per peak. The
 * worker collects them locally and publishes them once.
 */
#include "shell/SongStrip.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "music/ModulePlayer.h"
#include "shell/Song.h"

std::vector<TRowMark> SongRowMarks(const TModulePlayer& music) {
    std::vector<TRowMark> marks;
    marks.reserve(music.RowStarts().size());
    for (const TRowStart& start : music.RowStarts()) {
        int rowsPerBeat = 4;
        if (start.Order < kDmfMaxOrders) {
            const int32_t number = music.Orders.Patterns[start.Order];
            if (number >= 0 && number < kDmfMaxPatterns && music.Patterns[size_t(number)])
                rowsPerBeat = music.Patterns[size_t(number)]->Beat;
        }
        // At 4 rows per beat, rows 0, 4 and 8 are beats; testing the rate first avoids a division
        // by zero.
        marks.push_back({double(start.Frame) / kDmfOutputRate, rowsPerBeat > 0 && start.Row % rowsPerBeat == 0,
                         start.Row == 0});
    }
    return marks;
}

std::vector<float> PeaksOf(const int16_t* samples, size_t frames, int framesPerPeak) {
    std::vector<float> peaks;
    if (framesPerPeak <= 0) return peaks;
    for (size_t first = 0; first < frames; first += size_t(framesPerPeak)) {
        const size_t last = std::min(frames, first + size_t(framesPerPeak));
        int largest = 0;
        // As an int, -32768 has the magnitude 32768, which gives a peak of exactly 1.0.
        for (size_t i = first * 2; i < last * 2; ++i) largest = std::max(largest, std::abs(int(samples[i])));
        peaks.push_back(float(largest) / 32768.0f);
    }
    return peaks;
}

// worker_ is declared last, so the peaks and both flags exist before the thread can use them.
TSongPeaks::TSongPeaks(std::string modulePath, double seconds)
    : worker_([this, path = std::move(modulePath), seconds]() mutable { Run(std::move(path), seconds); }) {}

TSongPeaks::~TSongPeaks() {
    // Raised before the join, so that rendering ends after the current block.
    stop_.store(true);
    if (worker_.joinable()) worker_.join();
}

void TSongPeaks::Run(std::string modulePath, double seconds) {
    std::vector<float> peaks;
    // The copy plays from its own start, so the device's player is never touched.
    std::unique_ptr<TModulePlayer> music = LoadSongFile(modulePath);
    if (music->Loaded) {
        music->PlaySong();
        constexpr int kFramesPerPeak = kDmfOutputRate / kPeaksPerSecond;
        std::vector<int16_t> block(size_t(kFramesPerPeak) * 2);
        // Rounded up: 2.01 seconds at 50 peaks a second asks for 101 blocks.
        const auto count = int64_t(std::ceil(seconds * kPeaksPerSecond));
        peaks.reserve(size_t(std::max<int64_t>(count, 0)));
        for (int64_t i = 0; i < count && music->Playing() && !stop_.load(std::memory_order_relaxed); ++i) {
            music->Render(reinterpret_cast<uint8_t*>(block.data()), kFramesPerPeak * kDmfBytesPerFrame);
            peaks.push_back(PeaksOf(block.data(), size_t(kFramesPerPeak), kFramesPerPeak).front());
        }
        music->StopSong();
    }
    peaks_ = std::move(peaks);
    // Pairs with the acquire in Ready: a reader that sees true also sees the stored peaks.
    ready_.store(true, std::memory_order_release);
}
