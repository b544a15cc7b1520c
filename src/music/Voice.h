#pragma once
// One voice of the mixer (the sample it plays, where it stands, its gains) and the output format it is
// mixed into. The sequencer sets voices through TMixer, the inner kernel (MixKernel) moves them on;
// this header is all the two share, so the kernel needs nothing of the mixer.
#include <cstddef>
#include <cstdint>

// Output format: 44100 frames per second, 16-bit stereo, 4 bytes per frame.
constexpr int kDmfOutputRate = 44100;
constexpr int kDmfBytesPerFrame = 4;
constexpr int kDmfBytesPerSecond = kDmfOutputRate * kDmfBytesPerFrame;  // 176400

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
