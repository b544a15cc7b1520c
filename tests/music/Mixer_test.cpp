/*
 * Checks the mixer's arithmetic and the way the player's Render cuts mixed ticks into blocks. The
 * first tests set up voices by hand and compare gains, samples and end-of-sample behaviour with
 * worked values. A random test then runs the mixer beside a plain reference, comparing the output
 * and the voice positions after every tick. The last tests compare the stream from Render with
 * ticks mixed one by one, and try requests at and beyond its limits. Voices hold bare pointers
 * into sample memory, so that memory has to outlive the mixing.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>

#include "MusicFixtures.h"

namespace {

// The mixing arithmetic written out plainly, frame by frame, with the interpolation weight carried
// from frame to frame: the reference the mixer must match bit for bit.
std::vector<int16_t> ReferenceMixTick(std::array<TVoice, kDmfChannelCount>& voices, int bytesPerTick) {
    const int frames = bytesPerTick / 4;
    std::vector<float> mix(size_t(2 * frames), 0.0f);
    for (TVoice& v : voices) {
        if (!v.Active) continue;
        // The step is 16.16 fixed point, in sample frames per output frame: 22050 Hz gives 32768,
        // no whole frame and half a frame of fraction. The product needs 64 bits, since any
        // frequency from 65536 up would overflow 32.
        const uint32_t step = uint32_t(uint64_t(v.Freq) * 65536 / 44100);
        const uint32_t stepInt = step / 65536, stepFrac = step % 65536;
        // Weights are multiples of 1/65536 and stay below 2, which a float holds exactly, so the
        // running weight does not drift from the integer fraction.
        float w = float(v.PosFrac) / 65536.0f;
        const float wStep = float(stepFrac) / 65536.0f;
        // Positions are byte offsets. They are signed and 64 bits wide here so that a large step
        // past the end cannot wrap around.
        int64_t p = v.Pos;
        const int64_t end = v.End;
        const int64_t loopLength = end - int64_t(v.LoopStart);
        // Bit 2 of the format means 16-bit samples and bit 4 means stereo, so a sample frame takes
        // 1, 2 or 4 bytes. In a stereo frame the right value follows the left one directly.
        const bool wide = v.Format & 2, stereo = v.Format & 4;
        const int fs = (wide ? 2 : 1) * (stereo ? 2 : 1);
        const int second = wide ? 2 : 1;
        // 16-bit values are stored low byte first; 8-bit ones are scaled by 256 so that both
        // formats share one range.
        auto value = [&](int64_t at) -> float {
            if (wide) return float(int16_t(v.Data[at] | v.Data[at + 1] << 8));
            return float(int8_t(v.Data[at]) * 256);
        };
        // Multiplying by 1.0f / 255 can round differently from dividing by 255, and the output has
        // to agree to the last bit.
        const float gl = float(v.GainL) * (1.0f / 255), gr = float(v.GainR) * (1.0f / 255);
        const float gll = float(v.GainLL) * (1.0f / 255), glr = float(v.GainLR) * (1.0f / 255);
        const float grl = float(v.GainRL) * (1.0f / 255), grr = float(v.GainRR) * (1.0f / 255);
        uint16_t frac = v.PosFrac;
        // A voice that is already past its end adds nothing and keeps its position.
        if (p > end) {
            v.Active = false;
            continue;
        }
        for (int i = 0; i < frames; ++i) {
            // Each value blends a frame with its right-hand neighbour, which is read even when its
            // weight is 0. At the end of the sample that read goes past the last frame into the
            // bytes behind it. The order of the additions matters too, because float sums depend
            // on it.
            if (stereo) {
                const float vl = value(p) * (1 - w) + value(p + fs) * w;
                const float vr = value(p + second) * (1 - w) + value(p + fs + second) * w;
                mix[size_t(2 * i)] += vl * gll;
                mix[size_t(2 * i + 1)] += vl * glr;
                mix[size_t(2 * i)] += vr * grl;
                mix[size_t(2 * i + 1)] += vr * grr;
            } else {
                const float x = value(p) * (1 - w) + value(p + fs) * w;
                mix[size_t(2 * i)] += x * gl;
                mix[size_t(2 * i + 1)] += x * gr;
            }
            w += wStep;
            p += int64_t(stepInt) * fs;
            const uint32_t sum = uint32_t(frac) + stepFrac;
            frac = uint16_t(sum);
            // The fraction has passed a whole frame: the position moves one frame further and the
            // weight drops back below 1. At half rate this happens on every second output frame.
            if (sum > 65535) {
                w -= 1;
                p += fs;
            }
            bool stopped = false;
            // A step can be longer than the loop, so the length may have to come off several
            // times: with End 20, loop start 18 and position 25 it goes 23, 21, 19. A loop length
            // of zero or less would never bring the position back, so such a voice stops. The test
            // is strict, so the frame at End itself is played.
            while (p > end) {
                if (v.Looped && loopLength > 0) {
                    p -= loopLength;
                } else {
                    v.Active = false;
                    stopped = true;
                    break;
                }
            }
            if (stopped) break;
        }
        // Written back for a stopped voice as well, with the position it reached past the end; the
        // random test compares that too.
        v.PosFrac = frac;
        v.Pos = uint32_t(p);
    }
    std::vector<int16_t> out(mix.size());
    // The sum is rounded to an integer first, then shifted right by 2, which divides by 4 and
    // rounds down (-1 stays -1), and clipped last. Another order would change low bits or the
    // clipping point.
    for (size_t i = 0; i < mix.size(); ++i)
        out[i] = int16_t(std::clamp(int32_t(std::nearbyint(mix[i])) >> 2, -32768, 32767));
    return out;
}

// Mixes one tick and copies it out, two values per frame, so the result does not depend on what
// the mixer does next.
std::vector<int16_t> MixerOutput(TMixer& mixer, int32_t tickBytes) {
    mixer.MixTick(tickBytes);
    return std::vector<int16_t>(mixer.TickOutput(), mixer.TickOutput() + tickBytes / 2);
}

// Sample memory laid out as the loader lays it out: zero guard bytes on both sides.
struct TSampleMemory {
    explicit TSampleMemory(const std::vector<uint8_t>& data) : bytes(data.size() + 2 * kSampleGuardBytes, 0) {
        std::copy(data.begin(), data.end(), bytes.begin() + long(kSampleGuardBytes));
    }
    // Points behind the front guard bytes, so position 0 is the first byte of the sample. The
    // pointer is valid only as long as this object.
    const uint8_t* Data() const { return bytes.data() + kSampleGuardBytes; }
    std::vector<uint8_t> bytes;
};

// Sets the gains directly, so the voice can be heard without a call to ComputeGains. End is a byte
// offset, not a frame count, and the format may also be a stereo one.
TVoice MonoVoice(const TSampleMemory& memory, uint32_t end, uint32_t freq, uint8_t format = 0) {
    TVoice voice;
    voice.Data = memory.Data();
    voice.End = end;
    voice.Freq = freq;
    voice.Format = format;
    voice.Active = true;
    voice.GainL = voice.GainR = 200;
    voice.GainLL = voice.GainRR = 200;
    return voice;
}

TEST(ModuleMixer, GainsFromVolumeMasterVolumeAndPan) {
    struct TCase {
        int volume, master, pan;
        uint8_t format;
        int effVol, gainL, gainR;          // mono
        int gainLL, gainLR, gainRL, gainRR;  // stereo
    };
    // The effective volumes agree with volume x master / 256 rounded down: 254 x 255 gives 253 and
    // 100 x 128 gives 50. For a stereo voice pan moves one channel across and leaves the other
    // alone: at 200 the left channel is split 42 to 56 while the right one stays at 99.
    const TCase cases[] = {
        {254, 255, 127, 0, 253, 253, 249, 0, 0, 0, 0},
        {254, 255, 0, 0, 253, 254, 0, 0, 0, 0, 0},   // hard left: capped at 254
        {254, 255, 127, kVoiceFormatStereo, 253, 0, 0, 254, 0, 0, 254},
        {254, 255, 0, kVoiceFormatStereo, 253, 0, 0, 254, 0, 254, 0},      // both channels left
        {254, 255, 255, kVoiceFormatStereo, 253, 0, 0, 0, 254, 0, 254},    // both channels right
        {100, 128, 127, kVoiceFormatStereo, 50, 0, 0, 99, 0, 0, 99},
        {100, 128, 200, kVoiceFormatStereo, 50, 0, 0, 42, 56, 0, 99},
        {100, 128, 127, 0, 50, 50, 49, 0, 0, 0, 0},
    };
    for (const TCase& c : cases) {
        TMixer mixer;
        TVoice& voice = mixer.Voices[0];
        voice.Volume = int16_t(c.volume);
        voice.Pan = uint8_t(c.pan);
        voice.Format = c.format;
        mixer.ComputeGains(c.master);
        EXPECT_EQ(voice.EffVol, c.effVol);
        // Only the gains that belong to the voice's format are compared; the zeros in the other
        // columns of the table are fillers.
        if (c.format & kVoiceFormatStereo) {
            EXPECT_EQ(voice.GainLL, c.gainLL) << c.pan;
            EXPECT_EQ(voice.GainLR, c.gainLR) << c.pan;
            EXPECT_EQ(voice.GainRL, c.gainRL) << c.pan;
            EXPECT_EQ(voice.GainRR, c.gainRR) << c.pan;
        } else {
            EXPECT_EQ(voice.GainL, c.gainL) << c.pan;
            EXPECT_EQ(voice.GainR, c.gainR) << c.pan;
        }
    }
}

TEST(ModuleMixer, ExactOutputValues) {
    const TSampleMemory fullScale(Bytes16(std::vector<int>(64, 32767)));
    const TSampleMemory fullNegative(Bytes16(std::vector<int>(64, -32768)));
    struct TCase {
        const char* name;
        const TSampleMemory* memory;
        int voiceCount;
        int volume, pan;
        int16_t left, right;
    };
    // Five is the smallest number of voices that clips: four add up to 4 x 32510 / 4 = 32510, five
    // to about 40637.
    const TCase cases[] = {
        // 32767 x 253 / 255 = 32510 after rounding, 8127 after the shift; 32767 x 249 / 255 -> 7999.
        {"one voice, centre", &fullScale, 1, 254, 127, 8127, 7999},
        {"pan 0", &fullScale, 1, 254, 0, 8159, 0},
        {"five voices clip high", &fullScale, 5, 254, 127, 32767, 32767},
        {"five voices clip low", &fullNegative, 5, 254, 127, -32768, -32768},
    };
    for (const TCase& c : cases) {
        TMixer mixer;
        for (int v = 0; v < c.voiceCount; ++v) {
            mixer.Voices[size_t(v)] = MonoVoice(*c.memory, 100, kDmfOutputRate, kVoiceFormat16Bit);
            mixer.Voices[size_t(v)].Volume = int16_t(c.volume);
            mixer.Voices[size_t(v)].Pan = uint8_t(c.pan);
        }
        // Replaces the fixed gains from MonoVoice with those for the volume and pan of the case;
        // without it every case would sound alike.
        mixer.ComputeGains(255);
        const std::vector<int16_t> out = MixerOutput(mixer, 16);
        for (int frame = 0; frame < 4; ++frame) {
            EXPECT_EQ(out[size_t(2 * frame)], c.left) << c.name;
            EXPECT_EQ(out[size_t(2 * frame + 1)], c.right) << c.name;
        }
    }
}

TEST(ModuleMixer, FullRateFollowsTheBytesAndHalfRateInterpolatesMidway) {
    const std::vector<int> values = {-20, 40, 100, -126, 6, 60, 0, 2};
    std::vector<int> means;
    // The sum times 128 is the mean times 256, the scale that 8-bit values get in the mixer: -20
    // and 40 give 2560, which is 10 x 256.
    for (size_t i = 0; i + 1 < values.size(); ++i) means.push_back((values[i] + values[i + 1]) * 128);
    const TSampleMemory bytes8(Bytes8({-20, 40, 100, -126, 6, 60, 0, 2}));
    const TSampleMemory meanValues(Bytes16(means));

    TMixer full;
    full.Voices[0] = MonoVoice(bytes8, 8, kDmfOutputRate);
    const std::vector<int16_t> fullOut = MixerOutput(full, 4 * 7);
    for (size_t i = 0; i < 7; ++i) {
        // Weight 0 at every frame: the byte itself, scaled by 256 and the gain, then divided by 4.
        const float scaled = float(values[i] * 256) * (200 * (1.0f / 255));
        // Repeats the mixer's last steps: byte 40 becomes 10240, 8031 after the gain of 200 / 255,
        // and 2007 after the shift.
        EXPECT_EQ(fullOut[2 * i], int16_t(int32_t(std::nearbyint(scaled)) >> 2)) << i;
    }

    // At half rate every odd frame lies midway: the same as the full-rate mean of two neighbours.
    TMixer half, mean;
    // Each output frame moves half a byte, so 12 frames cover the first six bytes and the midpoint
    // after each. The seven means take 14 bytes as 16-bit samples, hence the other voice's End.
    half.Voices[0] = MonoVoice(bytes8, 8, kDmfOutputRate / 2);
    mean.Voices[0] = MonoVoice(meanValues, 14, kDmfOutputRate, kVoiceFormat16Bit);
    const std::vector<int16_t> halfOut = MixerOutput(half, 4 * 12), meanOut = MixerOutput(mean, 4 * 12);
    for (size_t k = 0; k < 6; ++k) {
        EXPECT_EQ(halfOut[2 * (2 * k)], fullOut[2 * k]) << k;           // even frames: the bytes
        EXPECT_EQ(halfOut[2 * (2 * k + 1)], meanOut[2 * k]) << k;       // odd frames: the means
    }
}

TEST(ModuleMixer, VoicesStopAfterEndOrWrapIntoTheLoop) {
    const TSampleMemory memory(Bytes8({10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120, 126, 126, 126, 126, 126, 126, 126, 126, 126, 126, 126, 126}));
    TMixer mixer;
    // A step of exactly 6 bytes from 17 lands on 23, 3 past End 20: the loop from 10 resumes at 13.
    TVoice& looped = mixer.Voices[0] = MonoVoice(memory, 20, 6 * kDmfOutputRate);
    looped.Looped = true;
    looped.LoopStart = 10;
    looped.Pos = 17;
    // Without a loop the frame at End still plays, then the voice stops.
    TVoice& plain = mixer.Voices[1] = MonoVoice(memory, 5, kDmfOutputRate);
    plain.Pos = 5;
    // A loop start at or beyond End cannot loop: the voice stops as if not looped.
    TVoice& degenerate = mixer.Voices[2] = MonoVoice(memory, 5, kDmfOutputRate);
    degenerate.Looped = true;
    degenerate.LoopStart = 5;
    degenerate.Pos = 5;
    // The end is checked after a frame has been mixed, so one frame is enough to see all three
    // voices play and then wrap or stop.
    const std::vector<int16_t> first = MixerOutput(mixer, 4);  // one frame
    EXPECT_TRUE(looped.Active);
    EXPECT_EQ(looped.Pos, 13u);
    EXPECT_FALSE(plain.Active);
    EXPECT_FALSE(degenerate.Active);
    EXPECT_NE(first[0], 0);

    // The plain voice runs alone here, since the looped voice of the first mixer would cover the
    // silence after it.
    TMixer stopped;
    stopped.Voices[0] = MonoVoice(memory, 5, kDmfOutputRate);
    stopped.Voices[0].Pos = 5;
    const std::vector<int16_t> out = MixerOutput(stopped, 8);
    EXPECT_NE(out[0], 0);  // the frame at End
    EXPECT_EQ(out[2], 0);  // nothing after it
}

TEST(ModuleMixer, MatchesTheScalarReferenceBitForBit) {
    // A fixed seed makes a failing round come back on the next run with the same standard library.
    std::mt19937 random(1234);
    auto uniform = [&](uint32_t low, uint32_t high) { return std::uniform_int_distribution<uint32_t>(low, high)(random); };
    // One sample per channel, all built before any voice takes a pointer into them.
    std::vector<TSampleMemory> memories;
    for (int s = 0; s < kDmfChannelCount; ++s) {
        std::vector<uint8_t> data(uniform(8, 3000));
        for (auto& b : data) b = uint8_t(random());
        memories.emplace_back(data);
    }
    TMixer mixer;
    std::array<TVoice, kDmfChannelCount> reference{};
    for (int round = 0; round < 60; ++round) {
        for (int v = 0; v < kDmfChannelCount; ++v) {
            // Every fifth round restarts all voices, while the others replace only those that have
            // stopped. Running voices thus carry their position and fraction over ticks of
            // different sizes.
            if (round % 5 != 0 && mixer.Voices[size_t(v)].Active) continue;  // let most voices run on
            const TSampleMemory& memory = memories[size_t(v)];
            const uint32_t length = uint32_t(memory.bytes.size() - 2 * kSampleGuardBytes);
            // Slow voices (below about 0.86 of a frame per output frame) and fast ones take
            // different paths through the mixer; both must give the reference's bytes.
            const uint32_t freq = uniform(0, 1) ? uniform(0, 38000) : uniform(0, 250000);
            // Twice 0 to 3 gives all four formats. The position below may be any byte up to End,
            // even in the middle of a frame.
            TVoice voice = MonoVoice(memory, uniform(0, length), freq, uint8_t(uniform(0, 3) * 2));
            voice.Pos = uniform(0, voice.End);
            voice.PosFrac = uint16_t(uniform(0, 65535));
            voice.Looped = uniform(0, 3) != 0;
            // Up to 2 past End, so that empty and reversed loops, which must stop the voice, also
            // turn up.
            voice.LoopStart = uniform(0, voice.End + 2);
            voice.GainL = uint16_t(uniform(0, 254));
            voice.GainR = uint16_t(uniform(0, 254));
            voice.GainLL = uint16_t(uniform(0, 254));
            voice.GainLR = uint16_t(uniform(0, 254));
            voice.GainRL = uint16_t(uniform(0, 254));
            voice.GainRR = uint16_t(uniform(0, 254));
            mixer.Voices[size_t(v)] = voice;
        }
        // Copied before mixing, because both sides move their voices on; the copies point to the
        // same sample bytes.
        reference = mixer.Voices;
        const int32_t tickBytes = int32_t(4 * uniform(1, 3000));
        const std::vector<int16_t> expected = ReferenceMixTick(reference, tickBytes);
        ASSERT_EQ(MixerOutput(mixer, tickBytes), expected) << "round " << round;
        // A wrong position might not be heard until a later tick. Comparing the state after each
        // round finds it in the round that caused it.
        for (int v = 0; v < kDmfChannelCount; ++v) {
            ASSERT_EQ(mixer.Voices[size_t(v)].Active, reference[size_t(v)].Active) << v;
            ASSERT_EQ(mixer.Voices[size_t(v)].Pos, reference[size_t(v)].Pos) << v;
            ASSERT_EQ(mixer.Voices[size_t(v)].PosFrac, reference[size_t(v)].PosFrac) << v;
        }
    }
}

// A song whose tempo changes mid-way, with a voice on each of four tracks.
std::vector<uint8_t> RenderModule() {
    TModuleDescription module = SimpleModule(32, 4);
    for (int t = 0; t < 4; ++t) module.Patterns[0].Cell(t, 0) = TSector{.Instrument = 1, .Note = uint8_t(30 + 7 * t)};
    // The loop keeps the four voices sounding, so the blocks after the tempo change carry sound to
    // compare as well.
    module.Samples[0].Looped = true;
    module.Samples[0].LoopStart = 1000;
    module.Samples[0].LoopEnd = 3000;
    module.Patterns[0].GlobalCell(8) = TGlobalSector{.Command = kGlobalBpm, .Param = 125};
    return WriteDmf(module);
}

TEST(ModuleMixer, RenderHandsOutTheTicksInOrderThroughItsBuffer) {
    const std::vector<uint8_t> bytes = RenderModule();
    auto rendered = LoadModule(bytes), ticked = LoadModule(bytes);
    const TSequencerState& renderedSequencer = TModulePlayerProbe::Sequencer(*rendered);
    const TSequencerState& tickedSequencer = TModulePlayerProbe::Sequencer(*ticked);
    // Both players start from the same known tick size, which the buffer arithmetic below relies
    // on.
    TModulePlayerProbe::Sequencer(*rendered).BytesPerTick = kDmfDefaultBytesPerTick;
    TModulePlayerProbe::Sequencer(*ticked).BytesPerTick = kDmfDefaultBytesPerTick;
    rendered->PlaySong();
    ticked->PlaySong();

    std::vector<uint8_t> stream;
    for (int block = 0; block < 200; ++block) {
        const int32_t before = rendered->BufferedBytes();
        uint8_t out[1024];
        rendered->Render(out, 1024);
        stream.insert(stream.end(), out, out + 1024);
        // Holds only while ticks have the default size. From an empty buffer the counts run 2940 -
        // 1024 = 1916, then 892; that is less than a block, so another tick is mixed and 2808
        // remain.
        if (renderedSequencer.BytesPerTick == kDmfDefaultBytesPerTick) {
            // One tick when fewer than 1024 bytes were waiting, none otherwise.
            EXPECT_EQ(rendered->BufferedBytes(), before < 1024 ? before + kDmfDefaultBytesPerTick - 1024 : before - 1024);
            EXPECT_LT(rendered->BufferedBytes(), kDmfDefaultBytesPerTick);
        }
    }
    std::vector<uint8_t> expected;
    while (expected.size() < stream.size()) {
        // The sequencer goes first, since its tick can change the tempo; the tick size is read
        // only afterwards, so the mix already has the new length.
        TModulePlayerProbe::Tick(*ticked);
        TMixer& mixer = TModulePlayerProbe::Mixer(*ticked);
        mixer.MixTick(tickedSequencer.BytesPerTick);
        const auto* tick = reinterpret_cast<const uint8_t*>(mixer.TickOutput());
        expected.insert(expected.end(), tick, tick + tickedSequencer.BytesPerTick);
    }
    // The last tick usually runs past the end of the rendered blocks, and the surplus is cut off.
    expected.resize(stream.size());
    // 5292 bytes are 1323 frames, a tick of 30 ms. Without the change the comparison would cover
    // one tick size only.
    EXPECT_EQ(renderedSequencer.BytesPerTick, 5292);  // the tempo change was reached
    EXPECT_TRUE(stream == expected);
    EXPECT_NE(std::count(stream.begin(), stream.end(), 0), long(stream.size()));
}

TEST(ModuleMixer, RenderIgnoresRequestsOutsideItsRange) {
    TModulePlayer dmf;
    for (int count : {0, -4, kDmfMaxBytesPerTick + 1}) {
        // The fill value shows any write. The buffer is far smaller than the largest count, so a
        // refused request must leave it untouched.
        std::vector<uint8_t> dest(16, 0xAB);
        dmf.Render(dest.data(), count);
        EXPECT_EQ(dest, std::vector<uint8_t>(16, 0xAB)) << count;
        EXPECT_EQ(dmf.BufferedBytes(), 0);
    }
    // The largest request is served, from a stopped player: silence.
    std::vector<uint8_t> big(size_t(kDmfMaxBytesPerTick), 0xAB);
    // The buffer was filled with a non-zero value, so the zeros must have been written by Render
    // and not left over.
    dmf.Render(big.data(), kDmfMaxBytesPerTick);
    EXPECT_EQ(std::count(big.begin(), big.end(), 0), long(big.size()));
}

}  // namespace
