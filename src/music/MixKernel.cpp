#include "music/MixKernel.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr float kWeightScale = 1.0f / 65536.0f;  // 16-bit position fraction to a weight

template <uint8_t Format>
struct Frame {
    static constexpr bool k16Bit = (Format & kVoiceFormat16Bit) != 0;
    static constexpr bool kStereo = (Format & kVoiceFormatStereo) != 0;
    static constexpr uint32_t kBytes = (k16Bit ? 2 : 1) * (kStereo ? 2 : 1);

    // The value of one channel at `at`: 8-bit data is scaled to the 16-bit range.
    static float Value(const uint8_t* at) {
        if constexpr (k16Bit) {
            int16_t v;
            std::memcpy(&v, at, 2);  // sample positions need not be even
            return float(v);
        } else {
            return float(int8_t(*at) * 256);
        }
    }
};

// Mixes `count` frames starting at byte position `pos` with fraction `frac`, without any end check:
// the caller has worked out that every one of them lies at or before End.
template <uint8_t Format>
void MixSegment(const uint8_t* data, uint32_t pos, uint32_t frac, uint32_t step, int count,
                const TVoiceGains& gains, float* mix) {
    using F = Frame<Format>;
    constexpr uint32_t kSecond = F::k16Bit ? 2 : 1;  // offset of the right value in a stereo frame
    uint64_t position = frac;  // frames since `pos` in 16.16
    for (int i = 0; i < count; ++i) {
        const uint8_t* at = data + pos + size_t(position >> 16) * F::kBytes;
        const float w = float(uint32_t(position) & 0xFFFF) * kWeightScale;
        const float keep = 1.0f - w;
        float* out = mix + 2 * i;
        if constexpr (F::kStereo) {
            const float left = F::Value(at) * keep + F::Value(at + F::kBytes) * w;
            const float right = F::Value(at + kSecond) * keep + F::Value(at + F::kBytes + kSecond) * w;
            float sumL = out[0], sumR = out[1];
            sumL += left * gains.LL;
            sumR += left * gains.LR;
            sumL += right * gains.RL;
            sumR += right * gains.RR;
            out[0] = sumL;
            out[1] = sumR;
        } else {
            const float v = F::Value(at) * keep + F::Value(at + F::kBytes) * w;
            out[0] += v * gains.L;
            out[1] += v * gains.R;
        }
        position += step;
    }
}

template <uint8_t Format>
void MixVoiceAs(TVoice& voice, const TVoiceGains& gains, float* mix, int frames) {
    constexpr uint32_t kFrameBytes = Frame<Format>::kBytes;
    // (Freq * 65536) / 44100 in 64 bits: the fastest notes of high-rate samples overflow 32.
    const uint32_t step = uint32_t((uint64_t(voice.Freq) << 16) / uint64_t(kDmfOutputRate));
    const uint64_t end = voice.End;
    const bool looped = voice.Looped && voice.LoopStart < voice.End;
    const uint64_t loopLength = looped ? end - voice.LoopStart : 0;
    uint64_t pos = voice.Pos;
    uint32_t frac = voice.PosFrac;
    if (pos > end) {
        voice.Active = false;
        return;
    }
    int done = 0;
    while (done < frames) {
        // Frames until the position passes End: frame i sits at pos + kFrameBytes * ((frac + i * step) >> 16).
        const uint64_t lastFrame = (end - pos) / kFrameBytes;
        int count = frames - done;
        if (step != 0) {
            const uint64_t limit = ((lastFrame + 1) << 16) - frac;  // > 0 since frac < 65536
            const uint64_t reachable = (limit + step - 1) / step;
            if (reachable < uint64_t(count)) count = int(reachable);
        }
        MixSegment<Format>(voice.Data, uint32_t(pos), frac, step, count, gains, mix + 2 * done);
        const uint64_t advanced = uint64_t(frac) + uint64_t(step) * uint64_t(count);
        pos += (advanced >> 16) * kFrameBytes;
        frac = uint32_t(advanced & 0xFFFF);
        done += count;
        if (pos > end) {
            if (!looped) {
                voice.Active = false;
                break;
            }
            pos -= loopLength * ((pos - end + loopLength - 1) / loopLength);
        }
    }
    voice.Pos = uint32_t(pos);
    voice.PosFrac = uint16_t(frac);
}

}  // namespace

void MixVoice(TVoice& voice, const TVoiceGains& gains, float* mix, int frames) {
    switch (voice.Format & (kVoiceFormat16Bit | kVoiceFormatStereo)) {
    case 0: MixVoiceAs<0>(voice, gains, mix, frames); break;
    case kVoiceFormat16Bit: MixVoiceAs<kVoiceFormat16Bit>(voice, gains, mix, frames); break;
    case kVoiceFormatStereo: MixVoiceAs<kVoiceFormatStereo>(voice, gains, mix, frames); break;
    default: MixVoiceAs<kVoiceFormat16Bit | kVoiceFormatStereo>(voice, gains, mix, frames); break;
    }
}

void ConvertMix(const float* mix, int16_t* out, int valueCount) {
    int i = 0;
#if defined(__SSE2__)
    // cvtps rounds in the current mode, which stays round-to-nearest-even; packs saturates.
    for (; i + 8 <= valueCount; i += 8) {
        const __m128i a = _mm_srai_epi32(_mm_cvtps_epi32(_mm_loadu_ps(mix + i)), 2);
        const __m128i b = _mm_srai_epi32(_mm_cvtps_epi32(_mm_loadu_ps(mix + i + 4)), 2);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packs_epi32(a, b));
    }
#endif
    for (; i < valueCount; ++i) {
        const int32_t rounded = int32_t(std::nearbyint(mix[i])) >> 2;
        out[i] = int16_t(std::clamp(rounded, -32768, 32767));
    }
}
