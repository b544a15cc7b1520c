#pragma once
// Small module builders for the music tests: a song stated in a few lines, loaded from memory.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "music/ModuleWriter.h"
#include "music/ModulePlayer.h"

// 8-bit mono sample data from signed values.
inline std::vector<uint8_t> Bytes8(std::initializer_list<int> values) {
    std::vector<uint8_t> out;
    for (int v : values) out.push_back(uint8_t(int8_t(v)));
    return out;
}

// 16-bit little-endian sample data from signed values.
inline std::vector<uint8_t> Bytes16(const std::vector<int>& values) {
    std::vector<uint8_t> out;
    for (int v : values) {
        out.push_back(uint8_t(v & 0xFF));
        out.push_back(uint8_t((v >> 8) & 0xFF));
    }
    return out;
}

inline TSampleDescription PlainSample(size_t length, uint8_t volume = 64, uint16_t c4Rate = kDmfReferenceRate) {
    TSampleDescription sample;
    sample.Name = "tone";
    sample.Data.resize(length);
    for (size_t i = 0; i < length; ++i) sample.Data[i] = uint8_t(int8_t((i * 37) % 200 - 100));
    sample.Volume = volume;
    sample.C4Rate = c4Rate;
    return sample;
}

// One pattern of `rows` rows and `tracks` tracks, order list {0}, one sample of 4000 bytes.
inline TModuleDescription SimpleModule(int rows = 16, int tracks = 1) {
    TModuleDescription module;
    module.SongName = "test song";
    module.Orders = {0};
    TPatternDescription pattern;
    pattern.RowCount = rows;
    pattern.Tracks.assign(size_t(tracks), std::vector<TSector>(size_t(rows)));
    module.Patterns.push_back(pattern);
    module.Samples.push_back(PlainSample(4000));
    return module;
}

// The player's private sequencer and mixer, for the tests that pin them from inside.
struct TModulePlayerProbe {
    static TSequencerState& Sequencer(TModulePlayer& dmf) { return dmf.Sequencer; }
    static TMixer& Mixer(TModulePlayer& dmf) { return dmf.Mixer; }
    static std::array<TVoice, kDmfChannelCount>& Voices(TModulePlayer& dmf) { return dmf.Mixer.Voices; }
    static void Tick(TModulePlayer& dmf) { dmf.Tick(); }
    static void SetTickRate(TModulePlayer& dmf, double ticksPerSecond) { dmf.SetTickRate(ticksPerSecond); }
};

// A song of 64 rows at the default 60 ticks per second (a row is 1/15 s, four rows a beat) with one
// looped note from `noteRow` on, silent before it.
inline std::vector<uint8_t> OneNoteSong(int noteRow) {
    TModuleDescription module;
    module.Orders = {0};
    TPatternDescription pattern;
    pattern.RowCount = 64;
    pattern.Tracks.assign(1, std::vector<TSector>(64));
    pattern.Cell(0, noteRow) = TSector{.Instrument = 1, .Note = 37};
    module.Patterns.push_back(pattern);
    TSampleDescription sample;
    sample.Name = "tone";
    for (int i = 0; i < 2000; ++i) sample.Data.push_back(uint8_t(int8_t((i * 37) % 200 - 100)));
    sample.Looped = true;
    sample.LoopEnd = 2000;
    module.Samples.push_back(sample);
    return WriteDmf(module);
}

inline std::unique_ptr<TModulePlayer> LoadModule(const std::vector<uint8_t>& bytes) {
    auto dmf = std::make_unique<TModulePlayer>();
    dmf->LoadFromMemory(bytes.data(), bytes.size(), "memory.dmf");
    return dmf;
}

inline std::unique_ptr<TModulePlayer> LoadModule(const TModuleDescription& module) { return LoadModule(WriteDmf(module)); }

// Rows of SeekModule where something happens that a seek must land in the middle of.
constexpr int kSeekTempoRow = 4;      // 45 ticks per second: 3920-byte ticks, which 1024-byte blocks do not divide
constexpr int kSeekSlideRow = 12;     // track 0 slides up for the rest of the pattern
constexpr int kSeekNoteOffRow = 20;   // track 0 stops
constexpr int kSeekPortaRow = 16;     // track 1 slides to a target note

// Two orders of a 24-row pattern: a looped 16-bit stereo voice on track 0 that wraps many times,
// an 8-bit voice on track 1 with a volume slide, a sample offset and a slide to a target note, and
// a tempo change so that ticks stop dividing the audio thread's blocks evenly.
inline TModuleDescription SeekModule() {
    TModuleDescription module = SimpleModule(24, 2);
    module.Orders = {0, 0};
    module.LoopEnd = 1;
    TSampleDescription wide = PlainSample(800);
    wide.Name = "wide";
    wide.Is16Bit = wide.Stereo = wide.Looped = true;
    wide.LoopStart = 100;
    wide.LoopEnd = 800;
    module.Samples.push_back(wide);
    TPatternDescription& pattern = module.Patterns[0];
    // pan left of centre
    pattern.Cell(0, 0) = TSector{.Instrument = 2, .Note = 37, .VolEffect = kVolPan, .VolParam = 60};
    pattern.Cell(0, kSeekSlideRow) = TSector{.NoteEffect = kNotePortaUp, .NoteParam = 3};  // pitch up 48 Hz a tick
    pattern.Cell(0, kSeekNoteOffRow) = TSector{.Note = kNoteOff};
    // volume down 2 a tick
    pattern.Cell(1, 2) = TSector{.Instrument = 1, .Note = 49, .Volume = 200, .VolEffect = kVolSlideDown, .VolParam = 8};
    // starts 512 bytes in
    pattern.Cell(1, 10) = TSector{.Instrument = 1, .Note = 30, .InstrEffect = kInstrSampleOffset, .InstrParam = 2};
    pattern.Cell(1, kSeekPortaRow) = TSector{.Note = 0x80 | 40, .NoteEffect = kNoteSlideToNote, .NoteParam = 2};
    pattern.GlobalCell(kSeekTempoRow) = TGlobalSector{.Command = kGlobalTickRate, .Param = 44};
    return module;
}

// The whole song as the audio thread renders it, in its 1024-byte blocks, until the song stops
// and what its last ticks left is drained.
inline std::vector<uint8_t> RenderWholeSong(TModulePlayer& dmf) {
    std::vector<uint8_t> out;
    uint8_t block[1024];
    dmf.PlaySong();
    while (dmf.Playing()) {
        dmf.Render(block, sizeof block);
        out.insert(out.end(), block, block + sizeof block);
    }
    while (dmf.BufferedBytes() > 0) {
        const int count = std::min<int>(dmf.BufferedBytes(), sizeof block);
        dmf.Render(block, count);
        out.insert(out.end(), block, block + count);
    }
    return out;
}
