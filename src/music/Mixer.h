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

constexpr int kDmfChannelCount = 32;  // one channel per track column, one mixer voice per channel

// Output format: 44100 frames per second, 16-bit stereo, 4 bytes per frame.
constexpr int kDmfOutputRate = 44100;
constexpr int kDmfBytesPerFrame = 4;
constexpr int kDmfBytesPerSecond = kDmfOutputRate * kDmfBytesPerFrame;  // 176400
constexpr int kDmfMaxBytesPerTick = 441000;                                // 2.5 s, the slowest tempo
constexpr int kDmfDefaultBytesPerTick = 2940;                              // 735 frames, 60 ticks/s

// Sample data carries zero guard bytes on both sides: interpolation reads one frame (up to 4 bytes)
// beyond the frame at End, and the mixer may start at End itself.
constexpr size_t kSampleGuardBytes = 16;

// Voice format bits: 16-bit data, interleaved stereo data.
constexpr uint8_t kVoiceFormat16Bit = 2;
constexpr uint8_t kVoiceFormatStereo = 4;

struct TVoice {
    const uint8_t* Data = nullptr;
    uint32_t End = 0;  // byte position where the voice stops or wraps
    uint32_t Freq = 0;  // Hz
    bool Active = false;
    bool Looped = false;
    uint32_t LoopStart = 0;  // bytes
    uint16_t PosFrac = 0;    // 1/65536 of a frame
    uint32_t Pos = 0;        // byte offset of the current frame from Data
    uint8_t EffVol = 0;
    uint8_t Pan = 127;  // 0 left, 127 centre, 255 right
    int16_t Volume = 0;  // 0 to 254
    uint16_t GainL = 0, GainR = 0;  // mono data
    uint8_t SampleNo = 0;
    uint8_t Format = 0;
    uint16_t GainLL = 0, GainLR = 0, GainRL = 0, GainRR = 0;  // stereo data: source to output
    double VolumeF = 0;  // the volume as the volume slide sees it

    int FrameBytes() const { return 1 << (((Format & kVoiceFormat16Bit) ? 1 : 0) + ((Format & kVoiceFormatStereo) ? 1 : 0)); }
};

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
