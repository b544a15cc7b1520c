#include <gtest/gtest.h>

#include <cmath>

#include "MusicFixtures.h"

namespace {

// Ticks until the next row has been played (a row sets the divider back to 4).
void PlayNextRow(TModulePlayer& dmf) {
    for (int i = 0; i < kDmfTicksPerRow; ++i) {
        TModulePlayerProbe::Tick(dmf);
        if (TModulePlayerProbe::Sequencer(dmf).TickDivider == kDmfTicksPerRow) return;
    }
    FAIL() << "no row within four ticks";
}

// Samples 1 to 3 with C4 rate 8287 and volume 50; sample 2 is 4000 bytes with jump points.
TModuleDescription ThreeSampleModule(int rows) {
    TModuleDescription module = SimpleModule(rows, 2);
    module.Samples = {PlainSample(4000, 50), PlainSample(4000, 50), PlainSample(4000, 50)};
    module.Samples[1].JumpPoints = {100, 2500};
    return module;
}

std::unique_ptr<TModulePlayer> StartSong(const TModuleDescription& module) {
    auto dmf = LoadModule(module);
    EXPECT_TRUE(dmf->Loaded);
    dmf->PlaySong();
    return dmf;
}

TEST(ModuleSequencer, TempoCommandsSetBytesPerTick) {
    struct TCase {
        uint8_t command, param, beatByte;
        int32_t expected;
    };
    const TCase cases[] = {
        {2, 125, 0x40, 5292},    // 125 beats per minute of 4 rows: 33.33 ticks per second
        {1, 5, 0x40, 29400},     // 6 ticks per second
        {1, 0, 0x40, 176400},    // 1 tick per second
        {2, 0, 0x40, 2940},      // 0 ticks per second: ignored
        {3, 50, 0x40, 2940},     // not a tempo command
        {2, 255, 0xF0, 692},     // the fastest the command reaches: 255 tick/s
    };
    for (const TCase& c : cases) {
        TModuleDescription module = SimpleModule(4);
        module.Patterns[0].BeatByte = c.beatByte;
        module.Patterns[0].GlobalCell(0) = TGlobalSector{.Command = c.command, .Param = c.param};
        auto dmf = LoadModule(module);
        TModulePlayerProbe::Sequencer(*dmf).BytesPerTick = kDmfDefaultBytesPerTick;
        dmf->PlaySong();
        PlayNextRow(*dmf);
        EXPECT_EQ(TModulePlayerProbe::Sequencer(*dmf).BytesPerTick, c.expected) << int(c.command) << " " << int(c.param);
    }
    TModulePlayer dmf;
    TModulePlayerProbe::SetTickRate(dmf, 0.05);
    EXPECT_EQ(TModulePlayerProbe::Sequencer(dmf).BytesPerTick, kDmfDefaultBytesPerTick);
    TModulePlayerProbe::SetTickRate(dmf, 0.1);
    EXPECT_EQ(TModulePlayerProbe::Sequencer(dmf).BytesPerTick, kDmfMaxBytesPerTick);
}

TEST(ModuleSequencer, VolumeSlidesMoveAQuarterPerTickAndStopAtTheirEnds) {
    struct TCase {
        uint8_t volume, effect, param;
        std::vector<double> perTick;  // VolumeF after each tick from the row on
    };
    const TCase cases[] = {
        {100, 1, 10, {100, 102.5, 105, 107.5, 110, 110}},  // +10 per row; the next row ends it
        {250, 1, 10, {250, 252.5, 254, 254, 254}},
        {3, 2, 10, {3, 0, 0}},  // 3 - 2.5 falls below 1: 0, and the slide ends
    };
    for (const TCase& c : cases) {
        TModuleDescription module = ThreeSampleModule(8);
        module.Patterns[0].Cell(0, 0) = TSector{.Instrument = 1, .Note = 37, .Volume = c.volume, .VolEffect = c.effect,
                .VolParam = c.param};
        auto dmf = StartSong(module);
        PlayNextRow(*dmf);
        const TVoice& voice = TModulePlayerProbe::Voices(*dmf)[0];
        for (size_t i = 0; i < c.perTick.size(); ++i) {
            if (i > 0) TModulePlayerProbe::Tick(*dmf);
            EXPECT_DOUBLE_EQ(voice.VolumeF, c.perTick[i]) << int(c.volume) << " tick " << i;
            EXPECT_EQ(voice.Volume, int(std::nearbyint(c.perTick[i])));
        }
    }
}

TEST(ModuleSequencer, RowsStartStopAndPositionVoices) {
    TModuleDescription module = ThreeSampleModule(8);
    TPatternDescription& p = module.Patterns[0];
    // sample default volume, pan 30
    p.Cell(0, 0) = TSector{.Instrument = 3, .Note = 37, .VolEffect = kVolPan, .VolParam = 30};
    // start at byte 2 * 256
    p.Cell(0, 1) = TSector{.Instrument = 3, .Note = 37, .InstrEffect = kInstrSampleOffset, .InstrParam = 2};
    p.Cell(0, 2) = TSector{.Note = 37};  // offset effect still set: position kept
    p.Cell(0, 3) = TSector{.Note = kNoteOffHigh};
    // jump point 1 of sample 2: not yet playing
    p.Cell(1, 0) = TSector{.Instrument = 2, .Note = 49, .Volume = 20, .InstrEffect = kInstrJumpPoint, .InstrParam = 1};
    p.Cell(1, 1) = TSector{.InstrEffect = kInstrJumpPoint, .InstrParam = 1};  // now it is: position 2500
    p.Cell(1, 2) = TSector{.Note = kNoteOff};
    auto dmf = StartSong(module);

    PlayNextRow(*dmf);
    std::array<TVoice, kDmfChannelCount>& voices = TModulePlayerProbe::Voices(*dmf);
    const TVoice& voice = voices[0];
    EXPECT_TRUE(voice.Active);
    EXPECT_EQ(voice.Freq, 8287u);
    EXPECT_EQ(voice.Pos, 0u);
    EXPECT_EQ(voice.Volume, 50);
    EXPECT_EQ(voice.Pan, 30);
    EXPECT_EQ(voice.SampleNo, 3);
    EXPECT_EQ(voices[1].Freq, uint32_t(NoteTable[49]));
    EXPECT_EQ(voices[1].Pos, 0u);
    EXPECT_EQ(voices[1].Volume, 20);

    PlayNextRow(*dmf);
    EXPECT_EQ(voice.Pos, 512u);
    EXPECT_EQ(voices[1].Pos, 2500u);

    voices[0].Pos = 700;  // as if mixing had moved it on
    PlayNextRow(*dmf);
    EXPECT_TRUE(voice.Active);
    EXPECT_EQ(voice.Pos, 700u);
    EXPECT_FALSE(voices[1].Active);  // note-off 0x7F

    PlayNextRow(*dmf);
    EXPECT_FALSE(voice.Active);  // note-off 0xFF
}

TEST(ModuleSequencer, SlideToNoteClimbsToTheTargetRate) {
    TModuleDescription module = ThreeSampleModule(64);
    module.Patterns[0].Cell(0, 0) = TSector{.Instrument = 1, .Note = 37};
    // Target note 48 at 64 Hz per tick; each row ends the slide, so the effect is repeated.
    module.Patterns[0].Cell(0, 1) = TSector{.Note = 0xB0, .NoteEffect = kNoteSlideToNote, .NoteParam = 4};
    for (int row = 2; row < 64; ++row) module.Patterns[0].Cell(0, row) = TSector{.NoteEffect = kNoteSlideToNote,
            .NoteParam = 4};
    auto dmf = StartSong(module);
    PlayNextRow(*dmf);
    PlayNextRow(*dmf);
    const TVoice& voice = TModulePlayerProbe::Voices(*dmf)[0];
    EXPECT_EQ(voice.Freq, 8287u);  // no note started
    TModulePlayerProbe::Tick(*dmf);
    EXPECT_EQ(voice.Freq, 8287u + 64);
    for (int i = 0; i < 200; ++i) TModulePlayerProbe::Tick(*dmf);
    EXPECT_EQ(voice.Freq, uint32_t(NoteTable[48]));
    EXPECT_EQ(TModulePlayerProbe::Sequencer(*dmf).Channels[0].PitchSlide, 0);
}

int64_t FirstLoadTicks(int rows) { return int64_t(kDmfTicksPerRow) * rows - (kDmfTicksPerRow - 1); }
uint32_t Milliseconds(int64_t ticks, int bytesPerTick) { return uint32_t(std::llround(double(ticks) * bytesPerTick / 176.4)); }

TEST(ModuleSequencer, MeasuredLengthFollowsOrdersUpToLoopEnd) {
    // A new player's first row comes on its first tick, so a song of R rows lasts 4R - 3 ticks.
    struct TCase {
        const char* name;
        std::vector<uint16_t> orders;
        uint16_t loopEnd;
        int rowsPlayed;
    };
    // Patterns: 0 has 2 rows, 1 has 3, 2 has 5, 3 has 7, 4 has none; 9 does not exist.
    const TCase cases[] = {
        {"loop end 2 plays three orders", {0, 1, 2, 3}, 2, 2 + 3 + 5},
        {"loop end 0 plays the first order", {1, 2, 3}, 0, 3},
        {"missing and empty patterns are skipped", {0, 9, 4, 3}, 3, 2 + 7},
        {"a song of nothing but skipped orders", {9, 4}, 1, 0},
    };
    for (const TCase& c : cases) {
        TModuleDescription module = SimpleModule();
        module.Patterns.clear();
        for (int rows : {2, 3, 5, 7, 0}) {
            TPatternDescription pattern;
            pattern.RowCount = rows;
            pattern.Tracks.assign(1, std::vector<TSector>(size_t(rows)));
            module.Patterns.push_back(pattern);
        }
        module.Orders = c.orders;
        module.LoopEnd = c.loopEnd;
        const auto dmf = LoadModule(module);
        const int64_t ticks = c.rowsPlayed ? FirstLoadTicks(c.rowsPlayed) : 1;
        EXPECT_EQ(dmf->LengthMs, Milliseconds(ticks, kDmfDefaultBytesPerTick)) << c.name;
        EXPECT_FALSE(dmf->Playing());
    }
}

TEST(ModuleSequencer, LongestSongIsMeasured) {
    TModuleDescription module = SimpleModule(kDmfMaxRows, kDmfMaxTracks);
    module.Patterns[0].Cell(0, 0) = TSector{.Instrument = 1, .Note = 37, .VolEffect = kVolSlideUp, .VolParam = 1};
    module.Orders.assign(kDmfMaxOrders, 0);
    module.LoopEnd = kDmfMaxOrders - 1;
    const auto dmf = LoadModule(module);
    EXPECT_EQ(dmf->LengthMs, Milliseconds(FirstLoadTicks(kDmfMaxOrders * kDmfMaxRows), kDmfDefaultBytesPerTick));
}

}  // namespace
