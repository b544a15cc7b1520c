/*
 * Builds small modules as descriptions, turns them into bytes and checks what the module player
 * holds after loading them. Most tests pass a description to LoadModule, which writes and loads it
 * in one step; others alter the bytes first, cut them short, or have Compose lay out the chunks in
 * an order of their own. The checks then read the player's public fields and its GetPattern and
 * GetSample results. Loaded tells whether the whole file was read to its end chunk, while patterns
 * and samples read before a missing end can still be inspected.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "MusicFixtures.h"

namespace {

TEST(ModuleLoad, ReadsHeaderMessageOrdersAndSamples) {
    TModuleDescription module = SimpleModule();
    module.Version = 9;
    // The explicit length 8 keeps the two zero bytes and the "v1" after them; without it the
    // string would end after "XTRK".
    module.TrackerName = std::string("XTRK\0\0v1", 8);
    module.SongName = "a song name longer than thirty characters";
    module.Composer = "someone";
    module.Orders = {0, 0, 0};
    module.LoopEnd = 1;
    TSampleDescription packed = PlainSample(900);
    packed.Name = "a sample name of more than thirty characters";
    packed.Packed = true;
    packed.Looped = true;
    packed.LoopStart = 100;
    packed.LoopEnd = 5000;  // beyond the length: held to it
    TSampleDescription wide;
    wide.Name = "wide";
    // Four 16-bit values make 8 bytes, which is two stereo frames. Lengths and loop points in
    // these tests count bytes, not frames.
    wide.Data = Bytes16({1000, -1000, 2000, -2000});
    wide.Is16Bit = true;
    wide.Stereo = true;
    wide.C4Rate = 22050;
    wide.Volume = 200;
    module.Samples = {packed, wide};

    const auto dmf = LoadModule(module);
    ASSERT_TRUE(dmf->Loaded);
    EXPECT_EQ(dmf->Version, 9);
    EXPECT_EQ(dmf->TrackerName, module.TrackerName);  // zero bytes included
    EXPECT_EQ(dmf->SongName, module.SongName.substr(0, 30));
    EXPECT_EQ(dmf->Composer, "someone");
    EXPECT_EQ(dmf->FileName, "memory.dmf");
    EXPECT_EQ(dmf->Orders.Count, 3);
    EXPECT_EQ(dmf->Orders.LoopEnd, 1);

    ASSERT_EQ(dmf->SampleCount, 2);
    // Samples are numbered from 1, so GetSample(1) is module.Samples[0], whereas GetPattern counts
    // from 0.
    const TSample& first = *dmf->GetSample(1);
    EXPECT_EQ(first.Name, packed.Name.substr(0, 30));
    EXPECT_EQ(first.Length, 900);
    EXPECT_EQ(first.LoopEnd, 900);
    EXPECT_EQ(first.LoopStart, 100);
    EXPECT_TRUE(first.Looped);
    // The description holds plain bytes and the writer packs them, so equality here covers the
    // packing and the unpacking together.
    EXPECT_EQ(std::vector<uint8_t>(first.Data, first.Data + 900), packed.Data);
    // Data points past a run of zero guard bytes, so negative indices down to -kSampleGuardBytes
    // are readable. The cast to int comes before the minus because negating a size_t would wrap to
    // a huge index.
    for (size_t i = 1; i <= kSampleGuardBytes; ++i) EXPECT_EQ(first.Data[-int(i)], 0);
    const TSample& second = *dmf->GetSample(2);
    EXPECT_EQ(second.Name, "wide");  // the long name before it was skipped whole
    EXPECT_TRUE(second.Is16Bit && second.Stereo && !second.Looped);
    EXPECT_EQ(second.C4Rate, 22050);
    EXPECT_EQ(second.Volume, 200);
    EXPECT_EQ(std::vector<uint8_t>(second.Data, second.Data + second.Length), wide.Data);
    // The same number of zero bytes follows the last data byte, starting at index Length.
    for (size_t i = 0; i < kSampleGuardBytes; ++i) EXPECT_EQ(second.Data[second.Length + int(i)], 0);
}

TEST(ModuleLoad, MessageLinesAreFortyCharactersAndTheShortRestIsDropped) {
    TModuleDescription module = SimpleModule();
    // 85 characters split into 40 + 40 + 5: two full lines are kept and the last five characters
    // are dropped.
    std::string text(85, 'x');
    // A zero byte inside a line reads back as a space and does not end the line, hence "xxx "
    // followed by 36 more characters.
    text[3] = '\0';
    module.Message = text;
    const auto dmf = LoadModule(module);
    ASSERT_EQ(dmf->Messages.size(), 2u);
    EXPECT_EQ(dmf->Messages[0], "xxx " + std::string(36, 'x'));
    EXPECT_EQ(dmf->Messages[1], std::string(40, 'x'));
}

TEST(ModuleLoad, OrderLoopEndAndBeatCases) {
    struct TCase {
        std::vector<uint16_t> orders;
        uint16_t loopEnd;
        uint8_t beatByte;
        int expectedLoopEnd;
        int expectedBeat;
    };
    // The beat is the upper half of the beat byte: 0x83 gives 8, and the low 3 plays no part. 0x20
    // is the smallest byte taken as it stands and gives 2. The loop end is an index, so with three
    // orders 5 becomes 2, while 1 in a list of two is already the last order and stays.
    const TCase cases[] = {
        {{0, 0, 0}, 0, 0x10, 0, 4},  // loop end 0 keeps 0; a beat byte below 0x20 counts as 0x40
        {{0, 0, 0}, 5, 0x83, 2, 8},  // a loop end beyond the list is held to its last order
        {{0, 0}, 1, 0x20, 1, 2},
    };
    for (const TCase& c : cases) {
        TModuleDescription module = SimpleModule();
        module.Orders = c.orders;
        module.LoopEnd = c.loopEnd;
        module.Patterns[0].BeatByte = c.beatByte;
        const auto dmf = LoadModule(module);
        EXPECT_EQ(dmf->Orders.LoopEnd, c.expectedLoopEnd);
        EXPECT_EQ(dmf->GetPattern(0)->Beat, c.expectedBeat);
    }
}

TEST(ModuleLoad, DecodesPackedRowsWithCountsAndTheGlobalTrack) {
    TModuleDescription module = SimpleModule();
    TPatternDescription& pattern = module.Patterns[0];
    pattern.RowCount = 6;
    pattern.RawTrackCount = 1;
    // In each row the global entry comes first, then the track's. Bit 0x80 of an info byte says
    // that a count of empty rows follows directly, before the values. 0x81 0x00 0x1F is thus
    // command 1, count 0, value 31, and 0xC1 0x03 0x05 is a track entry with count 3 and
    // instrument 5. That count covers rows 1 to 3, so those rows hold global bytes alone and the
    // track's next info byte, 0x7E, is in row 4. Its six set bits announce instrument, note,
    // volume and three effect pairs, in that order.
    pattern.RawData = {
        0x81, 0x00, 0x1F, 0xC1, 0x03, 0x05,  // row 0: global command 1 (31); track: instrument 5, 3 empty rows
        0x02, 0x10,                          // row 1: global command 2 (16); the track is skipping
        0x00,                                // row 2
        0x00,                                // row 3
        0x00, 0x7E, 0x07, 0x30, 0x40, 0x08, 0x02, 0x04, 0x06, 0x01, 0x0A,  // row 4: every field
        0x00,  // row 5: the global info byte; the track's byte is missing and reads as empty
    };
    const auto dmf = LoadModule(module);
    const TPattern& p = *dmf->GetPattern(0);
    ASSERT_EQ(p.RowCount, 6);
    EXPECT_EQ(p.GlobalTrack.Cells[0], (TGlobalSector{.Command = kGlobalTickRate, .Param = 31}));
    EXPECT_EQ(p.GlobalTrack.Cells[1], (TGlobalSector{.Command = kGlobalBpm, .Param = 16}));
    EXPECT_FALSE(p.GlobalTrack.Cells[2].HasCommand());
    const auto& cells = p.Tracks[0].Cells;
    EXPECT_EQ(cells[0], (TSector{.Instrument = 5}));
    for (int row = 1; row <= 3; ++row) EXPECT_EQ(cells[size_t(row)], TSector{}) << row;
    EXPECT_EQ(cells[4], (TSector{.Instrument = 7, .Note = 0x30, .Volume = 0x40, .InstrEffect = 0x08,
            .InstrParam = 0x02, .NoteEffect = 0x04, .NoteParam = 0x06, .VolEffect = 0x01, .VolParam = 0x0A}));
    EXPECT_EQ(cells[5], TSector{});
}

TEST(ModuleLoad, WriterPatternsReadBackCellForCell) {
    // 300 rows are more than one count byte can express, so a long gap between cells has to be
    // split by the writer and joined again by the reader.
    TModuleDescription module = SimpleModule(300, 3);
    TPatternDescription& pattern = module.Patterns[0];
    pattern.Cell(0, 0) = TSector{.Instrument = 1, .Note = 37};
    pattern.Cell(1, 5) = TSector{.Note = kNoteOffHigh};
    pattern.Cell(2, 299) = TSector{.Instrument = 1, .Note = 40, .Volume = 9, .InstrEffect = kInstrSampleOffset,
            .InstrParam = 2, .NoteEffect = kNotePortaUp, .NoteParam = 3, .VolEffect = kVolPan, .VolParam = 200};
    // Track 0 is empty from row 1 to row 289, a run of 289 rows against the 255 one byte can hold.
    pattern.Cell(0, 290) = TSector{.Volume = 30};  // after a run longer than one count byte
    pattern.GlobalCell(270) = TGlobalSector{.Command = kGlobalTickRate, .Param = 5};
    const auto dmf = LoadModule(module);
    const TPattern& p = *dmf->GetPattern(0);
    // Comparing empty cells as well catches values that land in the wrong row or track. ASSERT
    // stops at the first mismatch, which keeps one shift in the stream from reporting hundreds of
    // failures.
    for (int t = 0; t < 3; ++t)
        for (int row = 0; row < 300; ++row)
            ASSERT_EQ(p.Tracks[size_t(t)].Cells[size_t(row)], pattern.Tracks[size_t(t)][size_t(row)]) << t << "," << row;
    EXPECT_EQ(p.GlobalTrack.Cells[270], (TGlobalSector{.Command = kGlobalTickRate, .Param = 5}));
}

// A file composed chunk by chunk, for orders the module writer would not produce.
std::vector<uint8_t> Compose(const TModuleDescription& module, const std::vector<std::string>& chunks) {
    TByteWriter out;
    for (const std::string& chunk : chunks) {
        // Chunks are written in the order given. A tag that matches no branch, such as "XYZW",
        // becomes a chunk with 13 bytes of 0x41 as its body, so a misspelt tag in a test case
        // silently turns into an unknown chunk.
        if (chunk == "DDMF") WriteDmfHeader(out, module);
        else if (chunk == "SEQU") WriteDmfOrders(out, module);
        else if (chunk == "PATT") WriteDmfPatterns(out, module.Patterns);
        else if (chunk == "SMPI") WriteDmfSampleInfo(out, module);
        else if (chunk == "SMPD") WriteDmfSampleData(out, module.Samples);
        else if (chunk == "SMPJ") WriteDmfJumpPoints(out, module.Samples);
        else if (chunk == "ENDE") WriteDmfEnd(out);
        else WriteDmfChunk(out, chunk.c_str(), std::vector<uint8_t>(13, 0x41));
    }
    return out.Take();
}

TEST(ModuleLoad, ChunkOrderCases) {
    TModuleDescription module = SimpleModule(8);
    module.Samples[0].JumpPoints = {10, 5000, -5};
    struct TCase {
        const char* name;
        std::vector<std::string> chunks;
        bool loaded;
        int sampleLength;  // -1: no sample
    };
    // Without the end chunk Loaded stays false, yet the sample still has its 4000 bytes: data is
    // stored as it is read, not when the file is complete.
    const TCase cases[] = {
        {"unknown tags are skipped by their length", {"DDMF", "XYZW", "SEQU", "PATT", "ABCD", "SMPI", "SMPD", "SMPJ", "ENDE"}, true, 4000},
        {"sample data without headers is skipped", {"DDMF", "SEQU", "PATT", "SMPD", "ENDE"}, true, -1},
        {"headers without data leave silent samples", {"DDMF", "SEQU", "PATT", "SMPI", "ENDE"}, true, 0},
        {"no end chunk: not loaded", {"DDMF", "SEQU", "PATT", "SMPI", "SMPD"}, false, 4000},
    };
    for (const TCase& c : cases) {
        const auto dmf = LoadModule(Compose(module, c.chunks));
        EXPECT_EQ(dmf->Loaded, c.loaded) << c.name;
        // All four cases contain PATT, so the pattern must come through whatever happens to the
        // chunks around it.
        EXPECT_EQ(dmf->GetPattern(0)->RowCount, 8) << c.name;
        if (c.sampleLength < 0) {
            EXPECT_EQ(dmf->SampleCount, 0) << c.name;
        } else {
            // ASSERT, not EXPECT, because the next line dereferences the sample.
            ASSERT_EQ(dmf->SampleCount, 1) << c.name;
            EXPECT_EQ(dmf->GetSample(1)->Length, c.sampleLength) << c.name;
        }
    }
    // An unloaded module measures one tick of the default length.
    const auto unloaded = LoadModule(Compose(module, {"DDMF", "SEQU"}));
    // 176.4 is the number of bytes in a millisecond of output: 44100 frames a second at 4 bytes a
    // frame, divided by 1000.
    EXPECT_EQ(unloaded->LengthMs, uint32_t(std::lround(kDmfDefaultBytesPerTick / 176.4)));
    // Jump points: one beyond the length is stored as the length, -5 as -1.
    const auto withJumps = LoadModule(module);
    // The sample is 4000 bytes long, so 10 is kept and 5000 becomes 4000. Index 3 was never given
    // and index 256 lies far beyond the three entries; both answer -1, the same value a negative
    // jump point is stored as.
    EXPECT_EQ(withJumps->GetSample(1)->GetJumpPoint(0), 10);
    EXPECT_EQ(withJumps->GetSample(1)->GetJumpPoint(1), 4000);
    EXPECT_EQ(withJumps->GetSample(1)->GetJumpPoint(2), -1);
    EXPECT_EQ(withJumps->GetSample(1)->GetJumpPoint(3), -1);
    EXPECT_EQ(withJumps->GetSample(1)->GetJumpPoint(256), -1);
}

TEST(ModuleLoad, LimitsKeepWhatFitsAndReadOn) {
    TModuleDescription module = SimpleModule();
    // 40 tracks of 1100 rows: 32 tracks and 1024 rows are kept, cells of the kept ones intact.
    TPatternDescription big;
    big.RowCount = 1100;
    big.Tracks.assign(40, std::vector<TSector>(1100));
    // Track 35 is beyond the kept tracks, but its bytes must still be consumed. It shares row 3
    // with track 31, so a reader that stopped early in the row would lose its place in the stream,
    // and one that wrote the cell anyway could spoil a kept track.
    big.Cell(35, 3) = TSector{.Instrument = 9, .Note = 9, .Volume = 9};
    big.Cell(31, 3) = TSector{.Instrument = 2, .Note = 50};
    // Row 1023 is the last row kept, so this cell checks the edge of the limit from the inside.
    big.Cell(0, 1023) = TSector{.Instrument = 3};
    module.Patterns.assign(258, module.Patterns[0]);
    module.Patterns[1] = big;
    module.Orders.assign(2100, 0);
    // 3000 lies beyond both the 2100 orders written and the shorter list that is kept; it must be
    // held to the last kept order.
    module.LoopEnd = 3000;
    const auto dmf = LoadModule(module);
    ASSERT_TRUE(dmf->Loaded);  // every chunk after PATT was still found
    EXPECT_EQ(dmf->PatternCount, kDmfMaxPatterns);
    EXPECT_EQ(dmf->Orders.Count, kDmfMaxOrders);
    EXPECT_EQ(dmf->Orders.LoopEnd, kDmfMaxOrders - 1);
    const TPattern& p = *dmf->GetPattern(1);
    EXPECT_EQ(p.TrackCount(), kDmfMaxTracks);
    EXPECT_EQ(p.RowCount, kDmfMaxRows);
    EXPECT_EQ(p.Tracks[31].Cells[3], (TSector{.Instrument = 2, .Note = 50}));
    EXPECT_EQ(p.Tracks[0].Cells[1023].Instrument, 3);
    EXPECT_EQ(dmf->SampleCount, 1);
    EXPECT_EQ(dmf->GetSample(1)->Length, 4000);
}

TEST(ModuleLoad, DamagedSamplesStaySilentOrEndTheFile) {
    TModuleDescription module = SimpleModule();
    // A packed sample whose code tree never ends.
    TSampleDescription runaway = PlainSample(400);  // 3200 bits of ones: more than 256 nodes
    module.Samples = {runaway, PlainSample(50)};
    std::vector<uint8_t> bytes = WriteDmf(module);
    // Rewrite sample 1 as packed with a stream of ones: flags byte is the 21st byte of its record
    // (name length, 4-byte name "tone", 3 x 4 bytes, 2-byte rate, volume).
    const std::string smpi = "SMPI";
    const size_t smpiAt = std::string(bytes.begin(), bytes.end()).find(smpi);
    ASSERT_NE(smpiAt, std::string::npos);
    // Skips the 4-byte tag, the 4-byte chunk length and the one-byte sample count to reach the
    // first record.
    const size_t firstRecord = smpiAt + 4 + 4 + 1;
    // 0x04 is the packed flag; OR leaves the other flags as written.
    bytes[firstRecord + 1 + 4 + 12 + 2 + 1] |= 0x04;
    const size_t smpd = std::string(bytes.begin(), bytes.end()).find("SMPD");
    // The 12 bytes skipped are the tag, the chunk length and the first sample's own 4-byte length.
    // Exactly 400 bytes are overwritten, so the second sample's length and data stay intact and
    // the reader can find them by the first sample's stored length.
    std::fill(bytes.begin() + long(smpd + 12), bytes.begin() + long(smpd + 12 + 400), 0xFF);
    const auto dmf = LoadModule(bytes);
    ASSERT_TRUE(dmf->Loaded);
    EXPECT_EQ(dmf->GetSample(1)->Length, 0);   // silent
    EXPECT_EQ(dmf->GetSample(2)->Length, 50);  // the next sample was read from the right place
}

TEST(ModuleLoad, EveryTruncationLoadsCleanlyAndOnlyTheWholeFileLoads) {
    // Message, two tracks, a plain and a packed sample give the cuts below many different places
    // to fall in.
    TModuleDescription module = SimpleModule(12, 2);
    module.Message = std::string(45, 'm');
    module.Patterns[0].Cell(0, 0) = TSector{.Instrument = 1, .Note = 37};
    module.Samples = {PlainSample(200), PlainSample(300)};
    module.Samples[1].Packed = true;
    const std::vector<uint8_t> bytes = WriteDmf(module);
    for (size_t size = 0; size < bytes.size(); ++size) {
        // The copy ends exactly at the cut, so the reader cannot pick up the remaining bytes of
        // the full file by running past the given size. Size 0 is included, where the pointer may
        // be null.
        const std::vector<uint8_t> prefix(bytes.begin(), bytes.begin() + long(size));
        EXPECT_FALSE(LoadModule(prefix)->Loaded) << size;
    }
    EXPECT_TRUE(LoadModule(bytes)->Loaded);
}

TEST(ModuleLoad, ReloadReplacesTheModuleAndUnloadFreesSamples) {
    // Both modules have 16 rows and one track, so the second load could reuse the first one's
    // cells. Anything the second file does not set must still come out as default.
    TModuleDescription first = SimpleModule(16);
    first.Patterns[0].Cell(0, 10) = TSector{.Instrument = 1, .Note = 37};
    first.Orders = {0, 0, 0};
    first.LoopEnd = 2;
    TModuleDescription second = SimpleModule(16);  // loop end 0
    second.Patterns[0].RawTrackCount = 1;
    second.Patterns[0].RawData = {0x00, 0x00};  // row 0 only; the other rows are never decoded
    TModulePlayer dmf;
    const std::vector<uint8_t> a = WriteDmf(first), b = WriteDmf(second);
    dmf.LoadFromMemory(a.data(), a.size(), "a.dmf");
    // These two checks make sure the old values are really there; otherwise the checks after the
    // second load would prove nothing.
    ASSERT_EQ(dmf.GetPattern(0)->Tracks[0].Cells[10].Note, 37);
    ASSERT_EQ(dmf.Orders.LoopEnd, 2);
    dmf.LoadFromMemory(b.data(), b.size(), "b.dmf");
    EXPECT_EQ(dmf.GetPattern(0)->Tracks[0].Cells[10], TSector{});
    EXPECT_EQ(dmf.Orders.LoopEnd, 0);
    EXPECT_EQ(dmf.FileName, "b.dmf");
    dmf.Unload();
    EXPECT_FALSE(dmf.Loaded);
    EXPECT_EQ(dmf.SampleCount, 0);
}

TEST(ModuleLoad, MissingFileGivesAnUnloadedPlayer) {
    TModulePlayer dmf;
    dmf.LoadFromFile("/nonexistent/song.dmf");
    EXPECT_FALSE(dmf.Loaded);
    // Starting playback after a failed load must leave the player stopped.
    dmf.PlaySong();
    EXPECT_FALSE(dmf.Playing());
}

}  // namespace
