#include "music/MixKernel.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace {

constexpr float kWeightScale = 1.0f / 65536.0f;  // 16-bit position fraction to a weight

template <uint8_t Format>
struct TFrame {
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
    using F = TFrame<Format>;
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

#if defined(__SSE2__)
// Four frames at a time with the same per-frame arithmetic as MixSegment: every lane does the same
// IEEE single-precision operations in the same order, so the sums are identical to the scalar ones.
// One load per frame fetches the frame and its successor together; shifts split them apart.
template <uint8_t Format>
struct TLanes {
    using F = TFrame<Format>;
    // The frame at each offset and the one after it, as 32-bit integers per channel.
    struct TPair {
        __m128i a, b;    // mono, or left
        __m128i aR, bR;  // right (stereo only)
    };
    static TPair Load(const uint8_t* base, const uint32_t* offsets) {
        TPair pair;
        if constexpr (!F::kStereo && !F::k16Bit) {
            uint16_t w[4];
            for (int k = 0; k < 4; ++k) std::memcpy(&w[k], base + offsets[k], 2);
            const __m128i lane = _mm_setr_epi32(w[0], w[1], w[2], w[3]);  // b << 8 | a
            pair.a = _mm_srai_epi32(_mm_slli_epi32(lane, 24), 16);
            pair.b = _mm_and_si128(_mm_srai_epi32(_mm_slli_epi32(lane, 16), 16), _mm_set1_epi32(~0xFF));
        } else if constexpr (!F::kStereo && F::k16Bit) {
            int32_t w[4];
            for (int k = 0; k < 4; ++k) std::memcpy(&w[k], base + offsets[k], 4);
            const __m128i lane = _mm_setr_epi32(w[0], w[1], w[2], w[3]);  // b << 16 | a
            pair.a = _mm_srai_epi32(_mm_slli_epi32(lane, 16), 16);
            pair.b = _mm_srai_epi32(lane, 16);
        } else if constexpr (F::kStereo && !F::k16Bit) {
            int32_t w[4];
            for (int k = 0; k < 4; ++k) std::memcpy(&w[k], base + offsets[k], 4);
            const __m128i lane = _mm_setr_epi32(w[0], w[1], w[2], w[3]);  // bR bL aR aL, high to low
            const __m128i highBytes = _mm_set1_epi32(~0xFF);
            pair.a = _mm_srai_epi32(_mm_slli_epi32(lane, 24), 16);
            pair.aR = _mm_and_si128(_mm_srai_epi32(_mm_slli_epi32(lane, 16), 16), highBytes);
            pair.b = _mm_and_si128(_mm_srai_epi32(_mm_slli_epi32(lane, 8), 16), highBytes);
            pair.bR = _mm_and_si128(_mm_srai_epi32(lane, 16), highBytes);
        } else {
            int64_t w[4];
            for (int k = 0; k < 4; ++k) std::memcpy(&w[k], base + offsets[k], 8);
            // Each 64-bit load is (aR aL) then (bR bL); gather the a words and the b words.
            const __m128 first = _mm_castsi128_ps(_mm_set_epi64x(w[1], w[0]));
            const __m128 second = _mm_castsi128_ps(_mm_set_epi64x(w[3], w[2]));
            const __m128i a = _mm_castps_si128(_mm_shuffle_ps(first, second, _MM_SHUFFLE(2, 0, 2, 0)));
            const __m128i b = _mm_castps_si128(_mm_shuffle_ps(first, second, _MM_SHUFFLE(3, 1, 3, 1)));
            pair.a = _mm_srai_epi32(_mm_slli_epi32(a, 16), 16);
            pair.aR = _mm_srai_epi32(a, 16);
            pair.b = _mm_srai_epi32(_mm_slli_epi32(b, 16), 16);
            pair.bR = _mm_srai_epi32(b, 16);
        }
        return pair;
    }
};

// Adds first (and then second) to four interleaved frames of the mix: left of each, then right.
inline void Accumulate(float* out, __m128 left, __m128 right) {
    _mm_storeu_ps(out, _mm_add_ps(_mm_loadu_ps(out), _mm_unpacklo_ps(left, right)));
    _mm_storeu_ps(out + 4, _mm_add_ps(_mm_loadu_ps(out + 4), _mm_unpackhi_ps(left, right)));
}

// Mixes `count` frames, four at a time while the 16.16 position relative to `pos` fits 32 bits;
// returns how many it mixed (a multiple of 4).
template <uint8_t Format>
int MixSegmentWide(const uint8_t* data, uint32_t pos, uint32_t frac, uint32_t step, int count,
                   const TVoiceGains& gains, float* mix) {
    using F = TFrame<Format>;
    constexpr int kFrameShift = (F::k16Bit ? 1 : 0) + (F::kStereo ? 1 : 0);
    // Keep the relative position below 2^31 so the 32-bit lanes never wrap.
    const uint64_t room = (uint64_t(1) << 31) - 65536;
    int quads = count / 4;
    if (step != 0 && uint64_t(count) * step + frac > room) quads = int((room - frac) / step / 4);
    if (quads <= 0) return 0;
    const uint8_t* base = data + pos;
    const __m128 weightScale = _mm_set1_ps(kWeightScale);
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128i fracMask = _mm_set1_epi32(0xFFFF);
    const __m128i quadStep = _mm_set1_epi32(int32_t(4 * step));
    __m128i position = _mm_setr_epi32(int32_t(frac), int32_t(frac + step), int32_t(frac + 2 * step), int32_t(frac + 3 * step));
    const __m128 gainL = _mm_set1_ps(gains.L), gainR = _mm_set1_ps(gains.R);
    const __m128 gainLL = _mm_set1_ps(gains.LL), gainLR = _mm_set1_ps(gains.LR);
    const __m128 gainRL = _mm_set1_ps(gains.RL), gainRR = _mm_set1_ps(gains.RR);
    alignas(16) uint32_t offsets[4];
    for (int q = 0; q < quads; ++q) {
        _mm_store_si128(reinterpret_cast<__m128i*>(offsets), _mm_slli_epi32(_mm_srli_epi32(position, 16), kFrameShift));
        const typename TLanes<Format>::TPair pair = TLanes<Format>::Load(base, offsets);
        const __m128 w = _mm_mul_ps(_mm_cvtepi32_ps(_mm_and_si128(position, fracMask)), weightScale);
        const __m128 keep = _mm_sub_ps(one, w);
        const __m128 left = _mm_add_ps(_mm_mul_ps(_mm_cvtepi32_ps(pair.a), keep), _mm_mul_ps(_mm_cvtepi32_ps(pair.b), w));
        float* out = mix + 8 * q;
        if constexpr (F::kStereo) {
            const __m128 right = _mm_add_ps(_mm_mul_ps(_mm_cvtepi32_ps(pair.aR), keep), _mm_mul_ps(_mm_cvtepi32_ps(pair.bR), w));
            Accumulate(out, _mm_mul_ps(left, gainLL), _mm_mul_ps(left, gainLR));
            Accumulate(out, _mm_mul_ps(right, gainRL), _mm_mul_ps(right, gainRR));
        } else {
            Accumulate(out, _mm_mul_ps(left, gainL), _mm_mul_ps(left, gainR));
        }
        position = _mm_add_epi32(position, quadStep);
    }
    return 4 * quads;
}

#if defined(__x86_64__) || defined(__i386__)
#define TARVEX_MIX_AVX2 1
// Eight frames at a time where the processor has AVX2 (chosen at run time): the same lane
// arithmetic again, with each frame and its successor fetched by one 32-bit gather. Gathers read
// up to 4 bytes from a frame's first byte, which the guard bytes after the data cover. FMA is
// deliberately not enabled: a fused multiply-add would round differently.
__attribute__((target("avx2"))) inline void Accumulate8(float* out, __m256 left, __m256 right) {
    const __m256 low = _mm256_unpacklo_ps(left, right);   // frames 0, 1 | 4, 5
    const __m256 high = _mm256_unpackhi_ps(left, right);  // frames 2, 3 | 6, 7
    _mm256_storeu_ps(out, _mm256_add_ps(_mm256_loadu_ps(out), _mm256_permute2f128_ps(low, high, 0x20)));
    _mm256_storeu_ps(out + 8, _mm256_add_ps(_mm256_loadu_ps(out + 8), _mm256_permute2f128_ps(low, high, 0x31)));
}

// Steps up to this many 1/65536 frames keep eight frames and their successors within eight
// consecutive source frames: (65535 + 7 * step) / 65536 < 7.
constexpr uint32_t kWindowStepLimit = 56173;

// Eight consecutive source frames from `at`, one 32-bit lane per frame and channel, 8-bit data
// scaled to the 16-bit range.
template <uint8_t Format>
__attribute__((target("avx2"))) inline void LoadWindow(const uint8_t* at, __m256i& left, __m256i& right) {
    using F = TFrame<Format>;
    if constexpr (!F::kStereo && !F::k16Bit) {
        left = _mm256_slli_epi32(_mm256_cvtepi8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(at))), 8);
    } else if constexpr (!F::kStereo && F::k16Bit) {
        left = _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)));
    } else {
        const __m256i frames = F::k16Bit ? _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at))
                                         : _mm256_cvtepi8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)));
        constexpr int kScale = F::k16Bit ? 0 : 8;
        left = _mm256_slli_epi32(_mm256_srai_epi32(_mm256_slli_epi32(frames, 16), 16), kScale);
        right = _mm256_slli_epi32(_mm256_srai_epi32(frames, 16), kScale);
    }
}

// `readable`: bytes from data + pos that may be read (up to End plus the guard bytes).
template <uint8_t Format>
__attribute__((target("avx2"))) int MixSegmentAvx2(const uint8_t* data, uint32_t pos, uint32_t frac, uint32_t step,
                                                   int count, uint64_t readable, const TVoiceGains& gains, float* mix) {
    using F = TFrame<Format>;
    constexpr int kFrameShift = (F::k16Bit ? 1 : 0) + (F::kStereo ? 1 : 0);
    const uint64_t room = (uint64_t(1) << 31) - 65536;
    int octets = count / 8;
    if (step != 0 && uint64_t(count) * step + frac > room) octets = int((room - frac) / step / 8);
    if (octets <= 0) return 0;
    const int* base = reinterpret_cast<const int*>(data + pos);
    const __m256 weightScale = _mm256_set1_ps(kWeightScale);
    const __m256 one = _mm256_set1_ps(1.0f);
    const __m256i fracMask = _mm256_set1_epi32(0xFFFF);
    const __m256i highBytes = _mm256_set1_epi32(~0xFF);
    const __m256i octetStep = _mm256_set1_epi32(int32_t(8 * step));
    const __m256 gainL = _mm256_set1_ps(gains.L), gainR = _mm256_set1_ps(gains.R);
    const __m256 gainLL = _mm256_set1_ps(gains.LL), gainLR = _mm256_set1_ps(gains.LR);
    const __m256 gainRL = _mm256_set1_ps(gains.RL), gainRR = _mm256_set1_ps(gains.RR);
    __m256i position = _mm256_add_epi32(_mm256_set1_epi32(int32_t(frac)),
                                        _mm256_mullo_epi32(_mm256_set1_epi32(int32_t(step)), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7)));
    const __m256i nextLane = _mm256_set1_epi32(1);
    const bool windowed = step <= kWindowStepLimit;
    uint64_t scalarPosition = frac;  // lane 0 of `position`, in 64 bits
    for (int o = 0; o < octets; ++o, scalarPosition += uint64_t(8) * step) {
        __m256i a, b, aR = _mm256_setzero_si256(), bR = _mm256_setzero_si256();
        const uint64_t firstFrame = scalarPosition >> 16;
        if (windowed && (firstFrame + 8) * F::kBytes <= readable) {
            // Slow steps: one contiguous load and two permutes instead of a gather.
            __m256i windowLeft, windowRight = _mm256_setzero_si256();
            LoadWindow<Format>(data + pos + firstFrame * F::kBytes, windowLeft, windowRight);
            const __m256i index = _mm256_sub_epi32(_mm256_srli_epi32(position, 16), _mm256_set1_epi32(int32_t(firstFrame)));
            const __m256i indexNext = _mm256_add_epi32(index, nextLane);
            a = _mm256_permutevar8x32_epi32(windowLeft, index);
            b = _mm256_permutevar8x32_epi32(windowLeft, indexNext);
            if constexpr (F::kStereo) {
                aR = _mm256_permutevar8x32_epi32(windowRight, index);
                bR = _mm256_permutevar8x32_epi32(windowRight, indexNext);
            }
        } else {
            const __m256i offsets = _mm256_slli_epi32(_mm256_srli_epi32(position, 16), kFrameShift);
            const __m256i lane = _mm256_i32gather_epi32(base, offsets, 1);
            if constexpr (!F::kStereo && !F::k16Bit) {  // low bytes: a, then b
                a = _mm256_srai_epi32(_mm256_slli_epi32(lane, 24), 16);
                b = _mm256_and_si256(_mm256_srai_epi32(_mm256_slli_epi32(lane, 16), 16), highBytes);
            } else if constexpr (!F::kStereo && F::k16Bit) {  // b << 16 | a
                a = _mm256_srai_epi32(_mm256_slli_epi32(lane, 16), 16);
                b = _mm256_srai_epi32(lane, 16);
            } else if constexpr (F::kStereo && !F::k16Bit) {  // bR bL aR aL
                a = _mm256_srai_epi32(_mm256_slli_epi32(lane, 24), 16);
                aR = _mm256_and_si256(_mm256_srai_epi32(_mm256_slli_epi32(lane, 16), 16), highBytes);
                b = _mm256_and_si256(_mm256_srai_epi32(_mm256_slli_epi32(lane, 8), 16), highBytes);
                bR = _mm256_and_si256(_mm256_srai_epi32(lane, 16), highBytes);
            } else {  // aR << 16 | aL, and the next frame 4 bytes on
                const __m256i next = _mm256_i32gather_epi32(base + 1, offsets, 1);
                a = _mm256_srai_epi32(_mm256_slli_epi32(lane, 16), 16);
                aR = _mm256_srai_epi32(lane, 16);
                b = _mm256_srai_epi32(_mm256_slli_epi32(next, 16), 16);
                bR = _mm256_srai_epi32(next, 16);
            }
        }
        const __m256 w = _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_and_si256(position, fracMask)), weightScale);
        const __m256 keep = _mm256_sub_ps(one, w);
        const __m256 left = _mm256_add_ps(_mm256_mul_ps(_mm256_cvtepi32_ps(a), keep), _mm256_mul_ps(_mm256_cvtepi32_ps(b), w));
        float* out = mix + 16 * o;
        if constexpr (F::kStereo) {
            const __m256 right = _mm256_add_ps(_mm256_mul_ps(_mm256_cvtepi32_ps(aR), keep), _mm256_mul_ps(_mm256_cvtepi32_ps(bR), w));
            Accumulate8(out, _mm256_mul_ps(left, gainLL), _mm256_mul_ps(left, gainLR));
            Accumulate8(out, _mm256_mul_ps(right, gainRL), _mm256_mul_ps(right, gainRR));
        } else {
            Accumulate8(out, _mm256_mul_ps(left, gainL), _mm256_mul_ps(left, gainR));
        }
        position = _mm256_add_epi32(position, octetStep);
    }
    return 8 * octets;
}

const bool kHaveAvx2 = [] {
    __builtin_cpu_init();  // this runs among the static constructors
    return __builtin_cpu_supports("avx2") != 0;
}();
#endif
#endif

// Walks a voice through `frames` frames, calling segment(pos, frac, step, count, done) for each run of
// frames that lies at or before End, and stores the voice's new position; the voice becomes inactive
// when it runs past End without a loop. Mixing and skipping share this walk so that a voice skipped
// silently ends exactly where a mixed one would.
template <uint32_t kFrameBytes, class Segment>
void WalkVoice(TVoice& voice, int frames, Segment&& segment) {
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
        segment(pos, frac, step, count, done);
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

template <uint8_t Format>
void MixVoiceAs(TVoice& voice, const TVoiceGains& gains, float* mix, int frames) {
    constexpr uint32_t kFrameBytes = TFrame<Format>::kBytes;
    // Only the wide kernels read it; a build without them (the web's) has none.
    [[maybe_unused]] const uint64_t end = voice.End;
    WalkVoice<kFrameBytes>(voice, frames, [&](uint64_t pos, uint32_t frac, uint32_t step, int count, int done) {
        // Widest first: AVX2 eights, SSE2 fours, then single frames; each picks up where the last stopped.
        int wide = 0;
#if defined(TARVEX_MIX_AVX2)
        if (kHaveAvx2)
            wide = MixSegmentAvx2<Format>(voice.Data, uint32_t(pos), frac, step, count, end + kSampleGuardBytes - pos, gains,
                                          mix + 2 * done);
#endif
#if defined(__SSE2__)
        if (count - wide >= 4) {
            const uint64_t skipped = uint64_t(frac) + uint64_t(step) * uint64_t(wide);
            wide += MixSegmentWide<Format>(voice.Data, uint32_t(pos + (skipped >> 16) * kFrameBytes), uint32_t(skipped & 0xFFFF),
                                           step, count - wide, gains, mix + 2 * (done + wide));
        }
#endif
        if (wide < count) {
            const uint64_t skipped = uint64_t(frac) + uint64_t(step) * uint64_t(wide);
            MixSegment<Format>(voice.Data, uint32_t(pos + (skipped >> 16) * kFrameBytes), uint32_t(skipped & 0xFFFF), step,
                               count - wide, gains, mix + 2 * (done + wide));
        }
    });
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

void SkipVoice(TVoice& voice, int frames) {
    const auto none = [](uint64_t, uint32_t, uint32_t, int, int) {};
    switch (voice.FrameBytes()) {
    case 1: WalkVoice<1>(voice, frames, none); break;
    case 2: WalkVoice<2>(voice, frames, none); break;
    case 4: WalkVoice<4>(voice, frames, none); break;
    default: WalkVoice<8>(voice, frames, none); break;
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
