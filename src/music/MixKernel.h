#pragma once
// The inner mixing kernel: one voice, one tick, added into the float mix buffer.
//
// The arithmetic is fixed so that every build gives the same bytes: linear interpolation
// a * (1 - w) + b * w in 32-bit floats, the weight w being the position's 16-bit fraction / 65536,
// each product with a gain of gain / 255 added to the running left and right sums in voice order.
// Because w only ever holds multiples of 1/65536 below 2, a weight carried from frame to frame and
// one computed afresh from the fraction are the same float; the kernel computes it afresh, which
// removes the frame-to-frame dependency.
#include <cstdint>

#include "music/Voice.h"

struct TVoiceGains {
    float L, R;             // mono data
    float LL, LR, RL, RR;   // stereo data: source channel to output channel
};

// Mixes `frames` frames of an active voice into mix (left, right interleaved) and stores the voice's
// new position; the voice becomes inactive when it runs past End without a loop.
void MixVoice(TVoice& voice, const TVoiceGains& gains, float* mix, int frames);

// Moves an active voice on by `frames` frames exactly as MixVoice would, without reading its data.
void SkipVoice(TVoice& voice, int frames);

// Rounds each value to the nearest integer (halves to even), divides by 4 rounding down and
// saturates to 16 bits.
void ConvertMix(const float* mix, int16_t* out, int valueCount);
