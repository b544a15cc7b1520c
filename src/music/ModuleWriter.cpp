/*
 * Serialises a song description into one byte buffer, front to back. A chunk's length is not known
 * until its body is written, so BeginChunk leaves a gap and EndChunk fills it in. Pattern cells go
 * through EncodePatternRows, which folds runs of empty rows into a count, unless the pattern
 * carries ready-made bytes. The three sample chunks carry no sample numbers and match up by
 * position, so they must be written from the same list in the same order. The chunk writers share
 * no state but the output buffer, which is why they can also be called singly.
 */
#include "music/ModuleWriter.h"

#include <algorithm>

#include "music/SampleCompression.h"

namespace {
constexpr uint8_t kFlagLooped = 0x01;
constexpr uint8_t kFlag16Bit = 0x02;
constexpr uint8_t kFlagPacked = 0x04;
constexpr uint8_t kFlagStereo = 0x10;
constexpr int kMaxRunRows = 255;  // a count byte skips at most 255 rows

// Starts a chunk with a length field and returns where the length goes.
size_t BeginChunk(TByteWriter& out, const char* tag) {
    out.Bytes(tag, 4);
    out.U32le(0);
    // This is the offset of the length field, not of the tag: in an empty buffer the tag fills
    // bytes 0 to 3 and 4 is returned.
    return out.Size() - 4;
}
// The length counts the body alone, without tag and length field. With the field at offset 4 and a
// buffer of 18 bytes, 18 - 4 - 4 gives 10.
void EndChunk(TByteWriter& out, size_t lengthOffset) {
    out.PatchU32le(lengthOffset, uint32_t(out.Size() - lengthOffset - 4));
}

// Tracks may be shorter than the pattern or absent; null stands for such a cell, and callers treat
// it as empty.
const TSector* TrackCell(const TPatternDescription& pattern, size_t track, int row) {
    if (track >= pattern.Tracks.size() || size_t(row) >= pattern.Tracks[track].size()) return nullptr;
    return &pattern.Tracks[track][size_t(row)];
}
bool IsEmpty(const TSector* cell) { return !cell || *cell == TSector{}; }
bool IsEmpty(const TPatternDescription& pattern, int row) {
    return size_t(row) >= pattern.Global.size() || !pattern.Global[size_t(row)].HasCommand();
}

// SMPD stores the size of this result, while SMPI stores the size of the unpacked data.
std::vector<uint8_t> StoredBytes(const TSampleDescription& sample) {
    return sample.Packed ? PackSample(sample.Data.data(), sample.Data.size()) : sample.Data;
}
}  // namespace

// The returned reference is good until the same track grows again. RowCount is not raised here, so
// a cell placed at or beyond it is not encoded.
TSector& TPatternDescription::Cell(int track, int row) {
    if (Tracks.size() <= size_t(track)) Tracks.resize(size_t(track) + 1);
    auto& cells = Tracks[size_t(track)];
    if (cells.size() <= size_t(row)) cells.resize(size_t(row) + 1);
    return cells[size_t(row)];
}

TGlobalSector& TPatternDescription::GlobalCell(int row) {
    if (Global.size() <= size_t(row)) Global.resize(size_t(row) + 1);
    return Global[size_t(row)];
}

// Walks the rows in playing order, global track first and then each track. A cell that is followed
// by empty rows carries their count, and its track then stays out of the stream until the count
// has run out.
std::vector<uint8_t> EncodePatternRows(const TPatternDescription& pattern) {
    TByteWriter out;
    const size_t trackCount = pattern.Tracks.size();
    // Counters hold the rows left until a track's next cell. Starting at 1 makes each track write
    // a cell on row 0, even an empty one.
    int globalCounter = 1;
    std::vector<int> counters(trackCount, 1);
    // The rows after `row` that are empty, as many as one count byte can skip.
    auto emptyRun = [&](auto isEmpty, int row) {
        int run = 0;
        while (run < kMaxRunRows && row + 1 + run < pattern.RowCount && isEmpty(row + 1 + run)) ++run;
        return run;
    };
    for (int row = 0; row < pattern.RowCount; ++row) {
        if (--globalCounter == 0) {
            const TGlobalSector cell = IsEmpty(pattern, row) ? TGlobalSector{} : pattern.Global[size_t(row)];
            const int run = emptyRun([&](int r) { return IsEmpty(pattern, r); }, row);
            // The top bit announces a count byte, so the command itself has seven bits. The
            // parameter follows only a nonzero command.
            out.U8(uint8_t((cell.Command & 0x7F) | (run ? 0x80 : 0)));
            if (run) out.U8(uint8_t(run));
            if (cell.Command & 0x7F) out.U8(cell.Param);
            // The cell covers its own row and the run. In 300 rows with nothing after row 0, the
            // first count is 255, the next cell falls on row 256 and its count is 43.
            globalCounter = run + 1;
        }
        for (size_t t = 0; t < trackCount; ++t) {
            if (--counters[t] != 0) continue;
            const TSector* found = TrackCell(pattern, t, row);
            const TSector cell = found ? *found : TSector{};
            const int run = emptyRun([&](int r) { return IsEmpty(TrackCell(pattern, t, r)); }, row);
            // Each bit tells the decoder which bytes follow, in the order written below. A lone
            // note on row 0 of 64 rows gives 0xA0, 63 and the note: three bytes for the whole
            // track.
            uint8_t info = run ? 0x80 : 0;
            if (cell.Instrument) info |= 0x40;
            if (cell.Note) info |= 0x20;
            if (cell.Volume) info |= 0x10;
            if (cell.InstrEffect) info |= 0x08;
            if (cell.NoteEffect) info |= 0x04;
            if (cell.VolEffect) info |= 0x02;
            out.U8(info);
            if (run) out.U8(uint8_t(run));
            if (cell.Instrument) out.U8(cell.Instrument);
            if (cell.Note) out.U8(cell.Note);
            if (cell.Volume) out.U8(cell.Volume);
            // The effect number decides whether the pair is present, so a parameter without an
            // effect is not written.
            if (cell.InstrEffect) { out.U8(cell.InstrEffect); out.U8(cell.InstrParam); }
            if (cell.NoteEffect) { out.U8(cell.NoteEffect); out.U8(cell.NoteParam); }
            if (cell.VolEffect) { out.U8(cell.VolEffect); out.U8(cell.VolParam); }
            counters[t] = run + 1;
        }
    }
    return out.Take();
}

// The header has no length field, unlike the chunks after it, so its layout must stay fixed.
void WriteDmfHeader(TByteWriter& out, const TModuleDescription& module) {
    out.Text("DDMF");
    out.U8(module.Version);
    out.FixedString(module.TrackerName, 8);
    out.FixedString(module.SongName, 30);
    out.FixedString(module.Composer, 20);
    out.FixedString("", 3);
}

void WriteDmfMessage(TByteWriter& out, const std::string& text) {
    const size_t length = BeginChunk(out, "CMSG");
    out.U8(0);
    out.Text(text);
    EndChunk(out, length);
}

// No order count is stored. It follows from the chunk length: three orders give 4 + 3 * 2 = 10
// bytes.
void WriteDmfOrders(TByteWriter& out, const TModuleDescription& module) {
    const size_t length = BeginChunk(out, "SEQU");
    out.U16le(module.LoopStart);
    out.U16le(module.LoopEnd);
    for (uint16_t order : module.Orders) out.U16le(order);
    EndChunk(out, length);
}

void WriteDmfPatterns(TByteWriter& out, const std::vector<TPatternDescription>& patterns) {
    const size_t length = BeginChunk(out, "PATT");
    // Our reader skips this byte; other readers take it as the module's channel count, so it holds
    // the widest pattern's track count.
    int trackCountMost = 0;
    for (const TPatternDescription& pattern : patterns)
        trackCountMost = std::max(trackCountMost, pattern.RawData.empty() ? int(pattern.Tracks.size()) : pattern.RawTrackCount);
    out.U16le(uint16_t(patterns.size()));
    out.U8(uint8_t(std::min(trackCountMost, 255)));
    for (const TPatternDescription& pattern : patterns) {
        // The track count must describe the bytes actually written, so raw rows bring their own
        // count and the tables are ignored.
        const bool raw = !pattern.RawData.empty();
        const std::vector<uint8_t> rows = raw ? pattern.RawData : EncodePatternRows(pattern);
        out.U8(uint8_t(raw ? pattern.RawTrackCount : int(pattern.Tracks.size())));
        out.U8(pattern.BeatByte);
        out.U16le(uint16_t(pattern.RowCount));
        out.U32le(uint32_t(rows.size()));
        out.Bytes(rows.data(), rows.size());
    }
    EndChunk(out, length);
}

void WriteDmfSampleInfo(TByteWriter& out, const TModuleDescription& module) {
    const size_t length = BeginChunk(out, "SMPI");
    out.U8(uint8_t(module.Samples.size()));
    for (const TSampleDescription& sample : module.Samples) {
        const std::string name = sample.Name.substr(0, 255);
        out.U8(uint8_t(name.size()));
        out.Text(name);
        // This is the length after unpacking, also for packed samples, and the loop points refer
        // to the same unpacked bytes.
        out.U32le(uint32_t(sample.Data.size()));
        out.U32le(sample.LoopStart);
        out.U32le(sample.LoopEnd);
        out.U16le(sample.C4Rate);
        out.U8(sample.Volume);
        out.U8(uint8_t((sample.Looped ? kFlagLooped : 0) | (sample.Is16Bit ? kFlag16Bit : 0) |
                       (sample.Packed ? kFlagPacked : 0) | (sample.Stereo ? kFlagStereo : 0)));
        // The entry is 8 bytes longer from version 8 on, so the version in the header must be the
        // one used here.
        if (module.Version > 7) out.FixedString("", 8);
        out.FixedString("", 2 + 4);
    }
    EndChunk(out, length);
}

void WriteDmfSampleData(TByteWriter& out, const std::vector<TSampleDescription>& samples) {
    const size_t length = BeginChunk(out, "SMPD");
    for (const TSampleDescription& sample : samples) {
        const std::vector<uint8_t> stored = StoredBytes(sample);
        out.U32le(uint32_t(stored.size()));
        out.Bytes(stored.data(), stored.size());
    }
    EndChunk(out, length);
}

// A sample without jump points still writes a zero count; leaving it out would shift the entries
// of the samples after it.
void WriteDmfJumpPoints(TByteWriter& out, const std::vector<TSampleDescription>& samples) {
    const size_t length = BeginChunk(out, "SMPJ");
    for (const TSampleDescription& sample : samples) {
        const size_t count = std::min<size_t>(sample.JumpPoints.size(), 255);
        out.U8(uint8_t(count));
        for (size_t i = 0; i < count; ++i) out.I32le(sample.JumpPoints[i]);
    }
    EndChunk(out, length);
}

// The body is complete beforehand, so its size is written directly and needs no patching.
void WriteDmfChunk(TByteWriter& out, const char* tag, const std::vector<uint8_t>& body) {
    out.Bytes(tag, 4);
    out.U32le(uint32_t(body.size()));
    out.Bytes(body.data(), body.size());
}

void WriteDmfEnd(TByteWriter& out) { out.Text("ENDE"); }

std::vector<uint8_t> WriteDmf(const TModuleDescription& module) {
    TByteWriter out;
    WriteDmfHeader(out, module);
    if (!module.Message.empty()) WriteDmfMessage(out, module.Message);
    WriteDmfOrders(out, module);
    WriteDmfPatterns(out, module.Patterns);
    WriteDmfSampleInfo(out, module);
    WriteDmfSampleData(out, module.Samples);
    WriteDmfJumpPoints(out, module.Samples);
    if (module.WriteEnd) WriteDmfEnd(out);
    return out.Take();
}
