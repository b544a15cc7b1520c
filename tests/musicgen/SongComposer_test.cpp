// The composed module: the same seed gives the same bytes as the build's copy, our reader loads it at
// the length the timeline needs, it uses what the sequencer offers, and a stretch of it sounds with
// drums, bass and lead in a mix that does not clip.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <set>

#include "SampleSynth.h"
#include "SongComposer.h"
#include "music/ModulePlayer.h"

namespace {

// A file that cannot be opened gives an empty vector rather than an error, so a caller has to test
// for emptiness before it compares bytes.
std::vector<uint8_t> ReadFile(const char* path) {
    std::ifstream file(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Each call makes a separate player, so a caller may change its patterns without touching
// another's. A failed load shows only in the player's Loaded.
std::unique_ptr<TModulePlayer> Load(const std::vector<uint8_t>& bytes) {
    auto dmf = std::make_unique<TModulePlayer>();
    dmf->LoadFromMemory(bytes.data(), bytes.size(), "DO6DAZO.DMF");
    return dmf;
}

// Composed on the first call and then shared by the tests of this process. The reference stays
// valid until the program ends, and callers can only read it.
const std::vector<uint8_t>& SongBytes() {
    static const std::vector<uint8_t> bytes = WriteDmf(ComposeSong(kDefaultMusicSeed));
    return bytes;
}

TEST(ComposeSong, SameSeedGivesTheBuildsBytesAndAnotherSeedOthers) {
    const std::vector<uint8_t> again = WriteDmf(ComposeSong(kDefaultMusicSeed));
    EXPECT_TRUE(again == SongBytes());
    // The build's module came from another process: nothing may depend on addresses or timing.
    const std::vector<uint8_t> built = ReadFile(TARVEX_MUSIC_MODULE);
    ASSERT_FALSE(built.empty()) << TARVEX_MUSIC_MODULE;
    EXPECT_TRUE(built == SongBytes());
    // Without this check, a composer that ignored its seed would pass the two comparisons above.
    EXPECT_FALSE(WriteDmf(ComposeSong(kDefaultMusicSeed + 1)) == SongBytes());
}

TEST(ComposeSong, ReadsBackAtTheTimelinesLengthWithEveryStorageForm) {
    const auto dmf = Load(SongBytes());
    ASSERT_TRUE(dmf->Loaded);
    EXPECT_NEAR(dmf->LengthMs / 1000.0, kDemoEndSeconds, 0.25);

    // Our own timing agrees with the player's measurement, and the final chord comes with the fade.
    const TModuleDescription song = ComposeSong(kDefaultMusicSeed);
    const std::vector<TSongSection> sections = SongSections(song);
    // The last entry marks the end of the song and the one before it is the final chord, so both
    // indexes below need the list to be this long.
    ASSERT_GE(sections.size(), 3u);
    EXPECT_NEAR(sections.back().StartSeconds, dmf->LengthMs / 1000.0, 0.001);
    EXPECT_NEAR(sections[sections.size() - 2].StartSeconds, kFadeStartSeconds, 0.1);

    int wide = 0, narrow = 0, stereo = 0, looped = 0, packed = 0;
    for (int s = 1; s <= dmf->SampleCount; ++s) {
        const TSample& sample = *dmf->GetSample(s);
        EXPECT_GT(sample.Length, 0) << sample.Name;
        (sample.Is16Bit ? wide : narrow) += 1;
        stereo += sample.Stereo;
        looped += sample.Looped;
        packed += sample.Packed;
        // A loop must fit the data, and its end frame must repeat its start frame for a seamless wrap.
        if (sample.Looped) {
            ASSERT_LT(sample.LoopStart, sample.LoopEnd) << sample.Name;
            // Loop positions are byte offsets into Data. Four bytes is the largest frame, 16-bit
            // stereo, so this bound lets the whole frame at LoopEnd be read below.
            ASSERT_LE(sample.LoopEnd + 4, sample.Length) << sample.Name;
            const int frameBytes = (sample.Is16Bit ? 2 : 1) * (sample.Stereo ? 2 : 1);
            // Steps through one frame channel by channel: 16-bit stereo has a 4-byte frame and
            // compares at b = 0 and 2, 8-bit stereo at b = 0 and 1.
            for (int b = 0; b < frameBytes; b += sample.Is16Bit ? 2 : 1) {
                // The low byte comes first, and the cast brings the sign back: bytes FE FF join to
                // 0xFFFE, which is -2. Compared as raw bytes, -1 and 0 would look far apart
                // although they are neighbours.
                const int start = sample.Is16Bit ? int16_t(sample.Data[sample.LoopStart + b] | sample.Data[sample.LoopStart + b + 1] << 8)
                                                 : int8_t(sample.Data[sample.LoopStart + b]);
                const int end = sample.Is16Bit ? int16_t(sample.Data[sample.LoopEnd + b] | sample.Data[sample.LoopEnd + b + 1] << 8)
                                               : int8_t(sample.Data[sample.LoopEnd + b]);
                EXPECT_NEAR(start, end, sample.Is16Bit ? 4 : 1) << sample.Name;
            }
        }
    }
    EXPECT_GT(wide, 0);
    EXPECT_GT(narrow, 0);
    EXPECT_GT(stereo, 0);
    EXPECT_GT(looped, 0);
    EXPECT_GE(packed, 3);
}

TEST(ComposeSong, PlayedPatternsUseEverySequencerFeature) {
    const auto dmf = Load(SongBytes());
    ASSERT_TRUE(dmf->Loaded);
    std::set<int> played;
    // LoopEnd is itself a played order, hence the <=. The set drops repeats, and a pattern that no
    // order reaches is left out, so a feature found only there does not count.
    for (int o = 0; o <= dmf->Orders.LoopEnd; ++o) played.insert(dmf->Orders.GetOrder(o));
    auto anyGlobal = [&](const std::function<bool(const TGlobalSector&)>& test) {
        for (int p : played)
            for (const TGlobalSector& cell : dmf->GetPattern(p)->GlobalTrack.Cells)
                if (test(cell)) return true;
        return false;
    };
    auto anyCell = [&](const std::function<bool(const TSector&)>& test) {
        for (int p : played)
            for (const TTrack& track : dmf->GetPattern(p)->Tracks)
                for (const TSector& cell : track.Cells)
                    if (test(cell)) return true;
        return false;
    };
    EXPECT_TRUE(anyGlobal([](const TGlobalSector& c) { return c.Command == 1; })) << "ticks-per-second tempo";
    EXPECT_TRUE(anyGlobal([](const TGlobalSector& c) { return c.Command == 2; })) << "beats-per-minute tempo";
    // Several rows ask for more than the effect number, so that a cell without effect on the sound
    // does not pass: slides need a nonzero parameter, and a sample offset needs an instrument in
    // the same cell. Note-off is accepted in both of its encodings, 0x7F and 0xFF.
    const struct {
        const char* feature;
        std::function<bool(const TSector&)> test;
    } features[] = {
        {"volume column", [](const TSector& c) { return c.Volume != 0 && c.Note != 0; }},
        {"pan", [](const TSector& c) { return c.VolEffect == 7; }},
        {"volume slide up", [](const TSector& c) { return c.VolEffect == 1 && c.VolParam > 0; }},
        {"volume slide down", [](const TSector& c) { return c.VolEffect == 2 && c.VolParam > 0; }},
        {"slide to note", [](const TSector& c) { return c.NoteEffect == 6 && c.Note >= 0x80 && c.NoteParam > 0; }},
        {"sample offset", [](const TSector& c) { return c.InstrEffect >= 6 && c.InstrEffect <= 9 && c.Instrument != 0; }},
        {"note-off", [](const TSector& c) { return c.Note == 0x7F || c.Note == 0xFF; }},
    };
    for (const auto& f : features) EXPECT_TRUE(anyCell(f.test)) << f.feature;
}

// Renders from the song's start to `toSeconds` with only the given instruments sounding (all when
// empty) and returns the frames from `fromSeconds` on, left and right interleaved.
std::vector<int16_t> Render(const std::set<int>& instruments, double fromSeconds, double toSeconds) {
    const auto dmf = Load(SongBytes());
    // Only cells naming an unwanted instrument are blanked. Cells without an instrument and the
    // global track stay, so the tempo, and with it the time window, is the same as in the full
    // mix.
    if (!instruments.empty())
        for (int p = 0; p < dmf->PatternCount; ++p)
            for (TTrack& track : dmf->GetPattern(p)->Tracks)
                for (TSector& cell : track.Cells)
                    if (cell.Instrument != 0 && !instruments.count(cell.Instrument)) cell.Clear();
    dmf->PlaySong();
    constexpr int kBlockBytes = 44100;  // a quarter second
    // Counts 16-bit values, two per frame. Doubling after the cast keeps both indexes even, so the
    // returned slice starts on a left value.
    const size_t first = size_t(fromSeconds * kDmfOutputRate) * 2, last = size_t(toSeconds * kDmfOutputRate) * 2;
    // Whole blocks of 22050 values are written, so the last may run past `last`. With last = 50000
    // the third block ends at 66150, inside the 72050 allocated.
    std::vector<int16_t> all(last + kBlockBytes / 2);
    for (size_t done = 0; done < last; done += kBlockBytes / 2) dmf->Render(reinterpret_cast<uint8_t*>(&all[done]), kBlockBytes);
    return std::vector<int16_t>(all.begin() + std::ptrdiff_t(first), all.begin() + std::ptrdiff_t(last));
}

// Level relative to full scale: a steady 16384 gives a quarter of full power, about -6 dB. The
// tiny term keeps silence finite at -200 dB. `values` must not be empty, as 0 / 0 is not a number.
double RmsDb(const std::vector<int16_t>& values) {
    double sum = 0;
    for (int16_t v : values) sum += double(v) * v;
    return 10 * std::log10(sum / double(values.size()) / (32768.0 * 32768.0) + 1e-20);
}

TEST(ComposeSong, FirstSceneHasDrumsBassAndLeadAndDoesNotClip) {
    // The first phrase of scene 1 that carries the lead.
    const TModuleDescription song = ComposeSong(kDefaultMusicSeed);
    const double from = OrderStartSeconds(song, 4), to = OrderStartSeconds(song, 5);
    // Also makes sure the window holds frames before their level is taken.
    ASSERT_GT(to - from, 5.0);

    const std::vector<int16_t> mix = Render({}, from, to);
    int fullScale = 0, peak = 0;
    for (int16_t v : mix) {
        // A mixer that limits its sum leaves clipped values at exactly these two extremes, so a
        // single one fails the test.
        fullScale += v == 32767 || v == -32768;
        // Widened to int first, because 32768, the magnitude of the lowest value, does not fit in
        // 16 bits.
        peak = std::max(peak, std::abs(int(v)));
    }
    EXPECT_EQ(fullScale, 0);
    EXPECT_GT(peak, 32768 / 4) << "the mix is far below full scale";
    EXPECT_GT(RmsDb(mix), -24.0);

    const struct {
        const char* part;
        std::set<int> instruments;
    } parts[] = {
        {"drums", {kKick, kSnare, kClosedHat, kOpenHat}},
        {"bass", {kBass}},
        {"lead", {kLead}},
    };
    // Each part is rendered alone over the same window, so a loud part cannot hide a missing one.
    // The floor is 12 dB below the one for the full mix.
    for (const auto& part : parts) EXPECT_GT(RmsDb(Render(part.instruments, from, to)), -36.0) << part.part;
}

}  // namespace
