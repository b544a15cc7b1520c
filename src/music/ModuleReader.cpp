// TModulePlayer, module side: the song model and the DMF chunk reader.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "common/ByteReader.h"
#include "music/SampleCompression.h"
#include "music/ModulePlayer.h"

// --- song model ---

void TPattern::SetTrackCount(int n) {
    n = std::clamp(n, 0, kDmfMaxTracks);
    const int old = TrackCount();
    Tracks.resize(size_t(n));
    for (int t = old; t < n; ++t) Tracks[size_t(t)].SetRowCount(RowCount);
}

void TPattern::SetRowCount(int n) {
    n = std::clamp(n, 0, kDmfMaxRows);
    for (TTrack& track : Tracks) track.SetRowCount(n);
    GlobalTrack.SetRowCount(n);
    RowCount = n;
}

void TPattern::ClearCells() {
    for (TTrack& track : Tracks) track.Clear();
}

void TOrderList::SetOrder(int index, int32_t pattern) {
    if (index < 0 || index >= kDmfMaxOrders) return;
    Patterns[size_t(index)] = pattern;
    if (Count < index + 1) Count = index + 1;
}

int32_t TOrderList::GetOrder(int index) const {
    if (index < 0 || index >= kDmfMaxOrders || index >= Count) return 0;
    return Patterns[size_t(index)];
}

void TOrderList::SetLoopEnd(int orderIndex) {
    if (orderIndex <= 0) return;
    // Never below 0, even for an empty order list: the song must be able to end.
    LoopEnd = std::max(0, std::min(orderIndex, int(Count) - 1));
}

void TSample::SetJumpPoint(int index, int32_t position) {
    if (index < 0 || index >= kDmfMaxJumpPoints) return;
    JumpPoints[size_t(index)] = std::clamp(position, int32_t(-1), std::max(Length, int32_t(-1)));
}

int32_t TSample::GetJumpPoint(int index) const {
    if (index < 0 || index >= kDmfMaxJumpPoints) return -1;
    return JumpPoints[size_t(index)];
}

void TSample::AllocateData(size_t dataBytes, size_t tailBytes) {
    const size_t total = kSampleGuardBytes + dataBytes + tailBytes;
    Buffer = std::make_unique<uint8_t[]>(total);  // value-initialised: all zero
    Data = Buffer.get() + kSampleGuardBytes;
}

// --- TModulePlayer module side ---

TModulePlayer::TModulePlayer() { ResetChannels(); }

TModulePlayer::~TModulePlayer() {
    std::lock_guard<std::recursive_mutex> guard(CritSect);
    if (Loaded) Unload();
    SetSampleCount(0);
}

TPattern* TModuleData::GetPattern(int index) const {
    if (index < 0 || index >= PatternCount) return nullptr;
    return Patterns[size_t(index)].get();
}

TSample* TModuleData::GetSample(int number) const {
    if (number < 1 || number > SampleCount) return nullptr;
    return Samples[size_t(number)].get();
}

void TModulePlayer::SwitchOffVoicesOf(int sampleNumber) {
    for (TVoice& voice : Mixer.Voices)
        if (voice.SampleNo == sampleNumber) voice.Active = false;
}

void TModulePlayer::SetSampleCount(int n) {
    std::lock_guard<std::recursive_mutex> guard(CritSect);
    n = std::clamp(n, 0, kDmfMaxSamples);
    for (int s = SampleCount + 1; s <= n; ++s) Samples[size_t(s)] = std::make_unique<TSample>(this);
    for (int s = n + 1; s <= SampleCount; ++s) {
        // A voice must never read from a freed block.
        SwitchOffVoicesOf(s);
        Samples[size_t(s)].reset();
    }
    SampleCount = n;
}

void TModuleData::SetPatternCount(int n) {
    n = std::clamp(n, 0, kDmfMaxPatterns);
    for (int p = PatternCount; p < n; ++p) Patterns[size_t(p)] = std::make_unique<TPattern>();
    for (int p = n; p < PatternCount; ++p) Patterns[size_t(p)].reset();
    PatternCount = n;
}

void TModulePlayer::Unload() {
    std::lock_guard<std::recursive_mutex> guard(CritSect);
    if (Sequencer.Playing) StopSong();
    if (Loaded) {
        SetSampleCount(0);
        Loaded = false;
        // The saved start refers to sample data that is gone.
        StartState.reset();
        RowStartTable.clear();
        ResetChannels();
    }
}

void TModulePlayer::ResetPlayback() {
    std::lock_guard<std::recursive_mutex> guard(CritSect);
    Sequencer = TSequencerState{};
    Mixer.Voices = {};
    Mixer.ClearBuffer();
    RenderedBytes = 0;
    StartState.reset();
    RowStartTable.clear();
    MasterVolume = 240;
    ResetChannels();
}

void TModulePlayer::LoadFromFile(const std::string& path) {
    std::lock_guard<std::recursive_mutex> guard(CritSect);
    std::vector<uint8_t> bytes;
    {
        // The file is read whole and closed before it is parsed; an unreadable file reads as empty.
        std::ifstream file(path, std::ios::binary);
        if (file) bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        if (file.bad()) bytes.clear();
    }
    LoadFromMemory(bytes.data(), bytes.size(), path);
}

namespace {

constexpr size_t kDdmfBytes = 62;
constexpr size_t kMessageLineChars = 40;
constexpr uint8_t kSampleFlagLooped = 0x01;
constexpr uint8_t kSampleFlag16Bit = 0x02;
constexpr uint8_t kSampleFlagPacked = 0x04;
constexpr uint8_t kSampleFlagStereo = 0x10;
// Sample lengths stay within a signed 32-bit byte position, with room for the guard bytes.
constexpr uint32_t kMaxSampleBytes = 0x7FFF0000u;

// One "SMPI" record, held until "SMPD" of the same file supplies the data.
struct TSampleHeader {
    std::string Name;   // first 30 characters
    uint32_t Length;     // bytes
    uint32_t LoopStart;  // bytes
    uint32_t LoopEnd;    // bytes
    uint16_t C4Rate;     // Hz
    uint8_t Volume;
    uint8_t Flags;
};

bool TagIs(const char* tag, const char* name) { return std::memcmp(tag, name, 4) == 0; }

void ReadMessage(TByteReader chunk, std::vector<std::string>& messages) {
    messages.clear();
    chunk.Skip(1);
    std::string line;
    while (!chunk.AtEnd()) {
        const char c = char(chunk.U8());
        line.push_back(c == 0 ? ' ' : c);
        if (line.size() == kMessageLineChars) {
            messages.push_back(line);
            line.clear();
        }
    }
}

void ReadOrders(TByteReader chunk, size_t length, TOrderList& orders) {
    chunk.U16le();  // loop start: playback always begins at order 0
    const uint16_t loopEnd = chunk.U16le();
    const size_t entryCount = length >= 4 ? (length - 4) / 2 : 0;
    // Entries beyond the order table are not kept: the song ends at its last stored order at the latest.
    orders.Count = int32_t(std::min(entryCount, size_t(kDmfMaxOrders)));
    for (size_t i = 0; i < entryCount && i < size_t(kDmfMaxOrders); ++i)
        orders.SetOrder(int(i), chunk.U16le());
    orders.SetLoopEnd(loopEnd);
}

// Decodes the packed rows of one pattern. Tracks beyond the pattern's table are decoded and dropped,
// because their bytes are interleaved with the kept ones; rows beyond the table end the decoding,
// since the record's data length already says where the next record starts.
void DecodePatternRows(TByteReader data, int trackCount, int rowCount, TPattern& pattern) {
    int globalCounter = 1;
    int trackCounters[256];
    std::fill(std::begin(trackCounters), std::end(trackCounters), 1);
    const int storedRows = std::min(rowCount, kDmfMaxRows);
    for (int row = 0; row < storedRows; ++row) {
        TGlobalSector global;
        if (--globalCounter == 0) {
            const uint8_t info = data.U8();
            globalCounter = (info & 0x80) ? data.U8() + 1 : 1;
            if (info & 0x7F) {
                global.Command = info & 0x7F;
                global.Param = data.U8();
            }
        }
        pattern.GlobalTrack.Cells[size_t(row)] = global;

        for (int t = 0; t < trackCount; ++t) {
            TSector cell;
            if (--trackCounters[t] == 0) {
                const uint8_t info = data.U8();
                trackCounters[t] = (info & 0x80) ? data.U8() + 1 : 1;
                if (info & 0x40) cell.Instrument = data.U8();
                if (info & 0x20) cell.Note = data.U8();
                if (info & 0x10) cell.Volume = data.U8();
                if (info & 0x08) {
                    cell.InstrEffect = data.U8();
                    cell.InstrParam = data.U8();
                }
                if (info & 0x04) {
                    cell.NoteEffect = data.U8();
                    cell.NoteParam = data.U8();
                }
                if (info & 0x02) {
                    cell.VolEffect = data.U8();
                    cell.VolParam = data.U8();
                }
            }
            if (t < pattern.TrackCount()) pattern.Tracks[size_t(t)].Cells[size_t(row)] = cell;
        }
        if (data.AtEnd()) break;
    }
}

void ReadPatterns(TByteReader& file, TModulePlayer& dmf) {
    file.U32le();  // chunk length: the records themselves say how long they are
    const int patternCount = file.U16le();
    file.U8();
    dmf.SetPatternCount(patternCount);
    for (int p = 0; p < patternCount && file.Ok(); ++p) {
        const uint8_t trackCount = file.U8();
        const uint8_t beatByte = file.U8();
        const uint16_t rowCount = file.U16le();
        const uint32_t dataLength = file.U32le();
        TByteReader data = file.Sub(dataLength);
        TPattern* pattern = dmf.GetPattern(p);
        if (!pattern) continue;  // beyond the pattern table: consumed, not kept
        pattern->SetTrackCount(trackCount);
        pattern->SetRowCount(rowCount);
        pattern->ClearCells();
        pattern->GlobalTrack.Clear();
        DecodePatternRows(data, trackCount, rowCount, *pattern);
        pattern->Beat = (beatByte < 0x20 ? 0x40 : beatByte) >> 4;
    }
}

void ReadSampleHeaders(TByteReader& file, TModulePlayer& dmf, std::vector<TSampleHeader>& headers) {
    file.U32le();
    const int sampleCount = file.U8();
    dmf.SetSampleCount(sampleCount);
    headers.clear();
    for (int s = 0; s < sampleCount && file.Ok(); ++s) {
        TSampleHeader header;
        const uint8_t nameLength = file.U8();
        std::string name(nameLength, '\0');
        file.Bytes(name.data(), nameLength);
        header.Name = name.substr(0, std::min(name.find('\0'), size_t(30)));
        header.Length = file.U32le();
        header.LoopStart = file.U32le();
        header.LoopEnd = file.U32le();
        header.C4Rate = file.U16le();
        header.Volume = file.U8();
        header.Flags = file.U8();
        if (dmf.Version > 7) file.Skip(8);
        file.Skip(2 + 4);
        headers.push_back(header);
    }
}

void ReadSampleData(TByteReader& file, TModulePlayer& dmf, const std::vector<TSampleHeader>& headers) {
    file.U32le();
    const int sampleCount = std::min(dmf.SampleCount, int(headers.size()));
    for (int s = 1; s <= sampleCount && file.Ok(); ++s) {
        const TSampleHeader& header = headers[size_t(s - 1)];
        TSample& sample = *dmf.GetSample(s);
        const uint32_t storedBytes = file.U32le();
        uint32_t length = header.Length;
        if (header.Flags & kSampleFlagPacked) {
            const size_t start = file.Position();
            if (storedBytes > file.Remaining()) {
                file.Seek(file.Size() + 1);  // the file ends inside this sample
                return;
            }
            // Every unpacked byte costs at least its sign bit, so a sample longer than eight times
            // its stored size cannot be in the file: it stays silent instead of claiming memory.
            if (length > kMaxSampleBytes || uint64_t(length) > uint64_t(storedBytes) * 8) length = 0;
            sample.AllocateData(length, kPackedSampleTailBytes);
            TSampleUnpacker unpacker(file);
            if (length > 0) {
                if (unpacker.InitUnpacker())
                    unpacker.Unpack(sample.Data, int(length));
                else
                    length = 0;  // an overflowing code tree: nothing sensible to play
            }
            file.Seek(start + storedBytes);
        } else {
            if (length > file.Remaining() || length > kMaxSampleBytes) {
                file.Seek(file.Size() + 1);
                return;
            }
            sample.AllocateData(length, kSampleGuardBytes);
            file.Bytes(sample.Data, length);
        }
        sample.Length = int32_t(length);
        sample.LoopStart = int32_t(std::min(header.LoopStart, length));
        sample.LoopEnd = int32_t(std::min(header.LoopEnd, length));
        sample.C4Rate = header.C4Rate;
        sample.Volume = header.Volume;
        sample.Looped = header.Flags & kSampleFlagLooped;
        sample.Is16Bit = header.Flags & kSampleFlag16Bit;
        sample.Stereo = header.Flags & kSampleFlagStereo;
        sample.Packed = header.Flags & kSampleFlagPacked;
        sample.SetName(header.Name);
    }
}

void ReadJumpPoints(TByteReader& file, TModulePlayer& dmf) {
    file.U32le();
    for (int s = 1; s <= dmf.SampleCount && file.Ok(); ++s) {
        TSample& sample = *dmf.GetSample(s);
        const int count = file.U8();
        for (int i = 0; i < count; ++i) sample.SetJumpPoint(i, file.I32le());
    }
}

}  // namespace

void TModulePlayer::LoadFromMemory(const uint8_t* data, size_t size, const std::string& path) {
    std::lock_guard<std::recursive_mutex> guard(CritSect);
    if (Loaded) Unload();

    // The empty song: one pattern of 8 silent tracks, one order. Patterns are made afresh so that no
    // cell of an earlier module survives in rows the new file leaves undecoded.
    SetPatternCount(0);
    SetPatternCount(1);
    TPattern& first = *GetPattern(0);
    first.SetTrackCount(8);
    first.Beat = 8;
    first.SetRowCount(128);
    first.ClearCells();
    SetSampleCount(0);
    // The whole order list is reset, loop end included: a new module whose loop end is 0 must not
    // play on to the loop end of the one before it.
    Orders = TOrderList{};
    Orders.Count = 1;
    Messages.clear();
    SongName.clear();
    Composer.clear();

    TByteReader file(data, size);
    std::vector<TSampleHeader> headers;
    bool haveHeaders = false;
    while (!file.AtEnd() && file.Ok()) {
        char tag[4];
        if (!file.Bytes(tag, 4)) break;
        if (TagIs(tag, "DDMF")) {
            TByteReader header = file.Sub(kDdmfBytes);
            if (!file.Ok()) break;
            Version = header.U8();
            TrackerName.assign(reinterpret_cast<const char*>(header.Current()), 8);
            header.Skip(8);
            SongName = header.FixedString(30);
            Composer = header.FixedString(20);
        } else if (TagIs(tag, "CMSG") || TagIs(tag, "SEQU")) {
            const uint32_t length = file.U32le();
            TByteReader chunk = file.Sub(length);
            if (!file.Ok()) break;
            if (TagIs(tag, "CMSG"))
                ReadMessage(chunk, Messages);
            else
                ReadOrders(chunk, length, Orders);
        } else if (TagIs(tag, "PATT")) {
            ReadPatterns(file, *this);
        } else if (TagIs(tag, "SMPI")) {
            ReadSampleHeaders(file, *this, headers);
            haveHeaders = true;
        } else if (TagIs(tag, "SMPD")) {
            if (!haveHeaders) {
                // Sample data without headers from the same file cannot be placed: skip it whole.
                file.Skip(file.U32le());
                continue;
            }
            ReadSampleData(file, *this, headers);
        } else if (TagIs(tag, "SMPJ")) {
            ReadJumpPoints(file, *this);
        } else if (TagIs(tag, "ENDE")) {
            Loaded = true;
            FileName = std::filesystem::path(path).filename().string();
            FilePath = path;
            break;
        } else {
            file.Skip(file.U32le());
        }
    }
    MeasureLength();
}
