#pragma once
// The mixer's state and the operations that own it: the 32 voices, one tick of mixing into a 16-bit
// buffer, and the render buffer that hands the ticks out in blocks of any size. The voices are set by
// the sequencer (Sequencer.cpp); the inner voice kernel is MixKernel.cpp.
//
// Threads: a TMixer belongs to its TModulePlayer and is only touched under the player's lock.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "music/Voice.h"

constexpr int kDmfChannelCount = 32;  // one channel per track column, one mixer voice per channel

// Tick sizes in output bytes (the output format is in Voice.h).
constexpr int kDmfMaxBytesPerTick = 441000;                                // 2.5 s, the slowest tempo
constexpr int kDmfDefaultBytesPerTick = 2940;                              // 735 frames, 60 ticks/s

class TMixer {
public:
    // The buffers are sized once for the slowest tick so that rendering never allocates.
    TMixer();
    TMixer(const TMixer&) = delete;
    TMixer& operator=(const TMixer&) = delete;

    // Each voice's effective volume and channel gains from its volume, pan and the master volume.
    void ComputeGains(int masterVolume);
    // One tick of every active voice into TickOutput: tickBytes / 4 frames of left and right.
    void MixTick(int32_t tickBytes);
    // One tick without mixing: every active voice moves on exactly as MixTick would move it.
    void SkipTick(int32_t tickBytes);
    // The last mixed tick, host-order 16-bit values, left and right interleaved.
    const int16_t* TickOutput() const { return OutBuf.get(); }
    int ActiveVoiceCount() const;

    // --- the render buffer: mixed bytes not yet handed out ---
    int32_t Buffered() const { return BufferedBytes; }
    // Appends the last mixed tick (tickBytes bytes).
    void QueueTick(int32_t tickBytes);
    // Hands out the first count bytes; count is at most Buffered().
    void Take(uint8_t* dest, int count);
    // Drops the first count bytes; count is at most Buffered().
    void Drop(int32_t count);
    void ClearBuffer();
    std::vector<uint8_t> BufferedCopy() const;
    // Replaces what is buffered with bytes (at most 2 * kDmfMaxBytesPerTick of them).
    void RefillBuffer(const std::vector<uint8_t>& bytes);

    std::array<TVoice, kDmfChannelCount> Voices{};

private:
    std::unique_ptr<float[]> MixBuf;     // 2 * kDmfMaxBytesPerTick / 4 values, left and right
    std::unique_ptr<int16_t[]> OutBuf;   // kDmfMaxBytesPerTick bytes of 16-bit frames
    std::unique_ptr<uint8_t[]> Fifo;     // 2 * kDmfMaxBytesPerTick bytes
    int32_t FifoStart = 0;               // first buffered byte; compacted only when a tick won't fit
    int32_t BufferedBytes = 0;
};
