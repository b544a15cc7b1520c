// Our reading of the module format against an independent player: modules written by our writer
// must give the same order and sample counts, a song length within one row of ours, and the same
// pitch for an isolated note. Loudness and effect details differ by design and are not compared.
#include <gtest/gtest.h>
#include <libopenmpt/libopenmpt.hpp>

#include <cmath>
#include <sstream>

#include "MusicFixtures.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kCycles = 100;       // sine cycles in a test sample
constexpr int kSampleFrames = 2000;

// A looped sine of kCycles cycles in kSampleFrames frames, in any of the four formats.
TSampleDescription SineSample(bool wide, bool stereo, bool packed, uint16_t c4Rate) {
    TSampleDescription sample;
    sample.Name = "sine";
    sample.Is16Bit = wide;
    sample.Stereo = stereo;
    sample.Packed = packed;
    sample.C4Rate = c4Rate;
    sample.Volume = 200;
    sample.Looped = true;
    for (int i = 0; i < kSampleFrames; ++i) {
        const double s = std::sin(2 * kPi * kCycles * i / kSampleFrames);
        for (int channel = 0; channel < (stereo ? 2 : 1); ++channel) {
            if (wide) {
                const int v = int(std::lround(20000 * s));
                sample.Data.push_back(uint8_t(v & 0xFF));
                sample.Data.push_back(uint8_t((v >> 8) & 0xFF));
            } else {
                sample.Data.push_back(uint8_t(int8_t(std::lround(100 * s))));
            }
        }
    }
    sample.LoopStart = 0;
    sample.LoopEnd = uint32_t(sample.Data.size());
    return sample;
}

std::unique_ptr<openmpt::module> OpenWithLibopenmpt(const std::vector<uint8_t>& bytes, std::ostream& log) {
    auto module = std::make_unique<openmpt::module>(bytes, log);
    module->set_render_param(openmpt::module::RENDER_INTERPOLATIONFILTER_LENGTH, 2);
    return module;
}

// The strongest frequency between 40 Hz and 8 kHz: a Hann-windowed scan, coarse then fine.
double DominantFrequency(const std::vector<float>& signal) {
    const size_t n = signal.size();
    std::vector<double> windowed(n);
    for (size_t i = 0; i < n; ++i) windowed[i] = signal[i] * (0.5 - 0.5 * std::cos(2 * kPi * double(i) / double(n - 1)));
    auto power = [&](double frequency) {  // Goertzel: one bin at any frequency
        const double coefficient = 2 * std::cos(2 * kPi * frequency / kDmfOutputRate);
        double s1 = 0, s2 = 0;
        for (size_t i = 0; i < n; ++i) {
            const double s0 = windowed[i] + coefficient * s1 - s2;
            s2 = s1;
            s1 = s0;
        }
        return s1 * s1 + s2 * s2 - coefficient * s1 * s2;
    };
    auto scan = [&](double from, double to, double ratio) {
        double best = from, bestPower = -1;
        for (double f = from; f <= to; f *= ratio) {
            const double p = power(f);
            if (p > bestPower) {
                bestPower = p;
                best = f;
            }
        }
        return best;
    };
    const double coarse = scan(40, 8000, 1.004);
    return scan(coarse / 1.005, coarse * 1.005, 1.0002);
}

// Left plus right over a window that starts after the note has begun.
std::vector<float> TWindow(const std::vector<int16_t>& stereo, size_t firstFrame, size_t frames) {
    std::vector<float> out(frames);
    for (size_t i = 0; i < frames; ++i) out[i] = float(stereo[2 * (firstFrame + i)]) + float(stereo[2 * (firstFrame + i) + 1]);
    return out;
}

constexpr size_t kSkipFrames = 2205;      // 50 ms
constexpr size_t kAnalyseFrames = 8192;

// Mono samples only: the other player lays stereo sample data out differently from our interleaved
// frames (it hears our stereo sine an octave low), so stereo pitch is not a shared model. Stereo
// samples still take part in the count and length comparison below, and our own stereo pitch is
// checked against the expected rate.
TEST(ModuleOpenmptCheck, IsolatedNotesHaveTheSamePitch) {
    struct TCase {
        const char* name;
        bool wide, stereo, packed;
        uint16_t c4Rate;
        uint8_t note;
        bool compareWithOther;
    };
    const TCase cases[] = {
        {"8-bit packed mono", false, false, true, 8287, 37, true},
        {"16-bit mono", true, false, false, 22050, 44, true},
        {"8-bit mono, high note", false, false, false, 11025, 61, true},
        {"16-bit packed mono, low note", true, false, true, 8000, 20, true},
        {"16-bit stereo", true, true, false, 16000, 30, false},
        {"8-bit stereo", false, true, false, 11025, 50, false},
    };
    for (const TCase& c : cases) {
        TModuleDescription module = SimpleModule(32, 1);
        module.Samples = {SineSample(c.wide, c.stereo, c.packed, c.c4Rate)};
        module.Patterns[0].Cell(0, 0) = TSector{.Instrument = 1, .Note = c.note};
        // 60 ticks per second
        module.Patterns[0].GlobalCell(0) = TGlobalSector{.Command = kGlobalTickRate, .Param = 59};
        const std::vector<uint8_t> bytes = WriteDmf(module);

        auto dmf = LoadModule(bytes);
        ASSERT_TRUE(dmf->Loaded) << c.name;
        dmf->PlaySong();
        std::vector<int16_t> ours((kSkipFrames + kAnalyseFrames) * 2);
        dmf->Render(reinterpret_cast<uint8_t*>(ours.data()), int(ours.size() * 2));

        std::ostringstream log;
        auto theirs = OpenWithLibopenmpt(bytes, log);
        std::vector<int16_t> other((kSkipFrames + kAnalyseFrames) * 2);
        ASSERT_EQ(theirs->read_interleaved_stereo(kDmfOutputRate, kSkipFrames + kAnalyseFrames, other.data()),
                  kSkipFrames + kAnalyseFrames) << c.name;

        const double ourPitch = DominantFrequency(TWindow(ours, kSkipFrames, kAnalyseFrames));
        const double theirPitch = DominantFrequency(TWindow(other, kSkipFrames, kAnalyseFrames));
        // What the sample should sound like: kCycles per kSampleFrames at the note's rate.
        const double expected = TModulePlayer::NoteFrequency(c.note, c.c4Rate) * kCycles / kSampleFrames;
        EXPECT_NEAR(ourPitch, expected, expected * 0.01) << c.name;
        if (c.compareWithOther) {
            EXPECT_NEAR(theirPitch, ourPitch, ourPitch * 0.01) << c.name;
        }
    }
}

TEST(ModuleOpenmptCheck, OrderAndSampleCountsAndLengthAgree) {
    struct TCase {
        const char* name;
        std::vector<uint16_t> orders;
        uint16_t loopEnd;
        uint8_t command, param, beatByte;
        std::vector<int> patternRows;
    };
    const TCase cases[] = {
        {"ticks per second", {0, 1, 0}, 2, 1, 11, 0x40, {16, 24}},
        {"beats per minute, 4 rows a beat", {1, 0, 2, 2}, 3, 2, 140, 0x40, {20, 32, 12}},
        {"beats per minute, 6 rows a beat, loop end short of the list", {0, 1, 0, 1}, 2, 2, 90, 0x60, {24, 30}},
    };
    for (const TCase& c : cases) {
        TModuleDescription module;
        module.SongName = c.name;
        module.Orders = c.orders;
        module.LoopEnd = c.loopEnd;
        for (size_t p = 0; p < c.patternRows.size(); ++p) {
            TPatternDescription pattern;
            pattern.RowCount = c.patternRows[p];
            pattern.BeatByte = c.beatByte;
            pattern.Tracks.assign(3, std::vector<TSector>(size_t(pattern.RowCount)));
            pattern.Cell(int(p % 3), 0) = TSector{.Instrument = uint8_t(1 + p % 3), .Note = uint8_t(40 + p)};
            pattern.GlobalCell(0) = TGlobalSector{.Command = c.command, .Param = c.param};
            module.Patterns.push_back(pattern);
        }
        module.Samples = {SineSample(false, false, true, 8287), SineSample(true, false, false, 8287),
                          SineSample(true, true, false, 8287)};
        const std::vector<uint8_t> bytes = WriteDmf(module);

        const auto dmf = LoadModule(bytes);
        ASSERT_TRUE(dmf->Loaded) << c.name;
        std::ostringstream log;
        const auto theirs = OpenWithLibopenmpt(bytes, log);
        EXPECT_EQ(theirs->get_num_orders(), dmf->Orders.Count) << c.name;
        EXPECT_EQ(theirs->get_num_samples(), dmf->SampleCount) << c.name;
        const int32_t tickBytes = TModulePlayerProbe::Sequencer(*dmf).BytesPerTick;
        const double rowSeconds = double(kDmfTicksPerRow) * tickBytes / kDmfBytesPerSecond;
        EXPECT_NEAR(theirs->get_duration_seconds(), dmf->LengthMs / 1000.0, rowSeconds) << c.name;
    }
}

}  // namespace
