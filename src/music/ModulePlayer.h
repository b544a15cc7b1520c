#pragma once
// TModulePlayer: one tracker module in the DMF chunk format, its sequencer and its software mixer in one
// object whose state comes in three groups, each with the operations that own it:
//   the module's data (TModuleData: what the file says; ModuleReader.cpp reads it),
//   the sequencer's state (TSequencerState: order, row, tick, channels; Sequencer.cpp plays it),
//   the mixer's state (TMixer, Mixer.h: voices and buffers; Mixer.cpp, with the kernel in MixKernel.cpp).
// The module's data is the player's public base, for the tools and tests that read the song model;
// the sequencer and the mixer are private to the player.
//
// Threads: the main thread loads, starts and stops the song; the audio thread calls Render. Every
// operation that touches song or voice state holds the re-entrant lock `CritSect`; MasterVolume is
// the one value shared without it (an atomic byte the main thread fades). The music never writes to
// the console: a damaged module simply loads as far as it is sound.
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "music/Mixer.h"

// Limits of the song model. A file that exceeds one keeps what fits; the bytes of the rest are still
// consumed so the following chunks are read from the right place.
constexpr int kDmfMaxPatterns = 256;
constexpr int kDmfMaxTracks = 32;
constexpr int kDmfMaxRows = 1024;
constexpr int kDmfMaxSamples = 255;
constexpr int kDmfMaxOrders = 2048;
constexpr int kDmfMaxJumpPoints = 256;
constexpr int kDmfTicksPerRow = 4;
constexpr int kDmfNoteCount = 108;
constexpr int kDmfReferenceNote = 37;  // the note a sample's C4Rate refers to
constexpr int kDmfReferenceRate = 8287;  // NoteTable[37], Hz

// Packed samples are given a wider zero tail than plain ones; only the 16 guard bytes matter to the
// mixer, the rest is slack the unpacked data never reaches.
constexpr size_t kPackedSampleTailBytes = 272;

// Effect codes, numbered as the format numbers them. A cell's three effect columns each have their
// own codes, kept in the low four bits of the effect byte; the global track has its own commands.
enum TInstrumentEffect : uint8_t {
    kInstrSampleOffset = 6,      // 6 to 9: (code - 6) * 65536 + param * 256 bytes into the sample
    kInstrSampleOffsetLast = 9,
    kInstrJumpPoint = 0x0B,      // to the sample's jump point number param
};
enum TNoteEffect : uint8_t {
    kNotePortaUp = 4,       // param * 16 Hz a tick
    kNotePortaDown = 5,     // param * 16 Hz a tick
    kNoteSlideToNote = 6,   // param * 16 Hz a tick towards the row's target note (a note byte 0x80 | n)
};
enum TVolumeEffect : uint8_t {
    kVolSlideUp = 1,    // param / 4 a tick
    kVolSlideDown = 2,  // param / 4 a tick
    kVolPan = 7,        // param is the pan, 0 left to 255 right
};
enum TGlobalCommand : uint8_t {
    kGlobalTickRate = 1,  // param + 1 ticks per second
    kGlobalBpm = 2,       // param beats per minute, a beat being the pattern's Beat rows
};
// Note bytes that end a voice instead of starting one.
constexpr uint8_t kNoteOff = 0x7F;
constexpr uint8_t kNoteOffHigh = 0xFF;

extern const int32_t NoteTable[kDmfNoteCount + 1];  // Hz, index 1 to 108; [0] unused

struct TSector {
    uint8_t Instrument = 0;
    uint8_t Note = 0;
    uint8_t Volume = 0;
    uint8_t InstrEffect = 0;
    uint8_t InstrParam = 0;
    uint8_t NoteEffect = 0;
    uint8_t NoteParam = 0;
    uint8_t VolEffect = 0;
    uint8_t VolParam = 0;

    void Clear() { *this = TSector{}; }
    bool HasInstrument() const { return Instrument != 0; }
    bool HasNote() const { return Note != 0; }
    bool HasVolume() const { return Volume != 0; }
    bool HasInstrEffect() const { return InstrEffect != 0; }
    bool HasNoteEffect() const { return NoteEffect != 0; }
    bool HasVolEffect() const { return VolEffect != 0; }
    bool operator==(const TSector&) const = default;
};

struct TGlobalSector {
    uint8_t Command = 0;
    uint8_t Param = 0;

    void Clear() { *this = TGlobalSector{}; }
    bool HasCommand() const { return Command != 0; }
    bool operator==(const TGlobalSector&) const = default;
};

// One column of cells, one per row, at most kDmfMaxRows.
template <class Cell>
class TCellTrack {
public:
    int RowCount() const { return int(Cells.size()); }
    // New rows are cleared; rows beyond n are dropped. n is held to 0..kDmfMaxRows.
    void SetRowCount(int n) { Cells.resize(size_t(n < 0 ? 0 : n > kDmfMaxRows ? kDmfMaxRows : n)); }
    void Clear() { for (Cell& cell : Cells) cell.Clear(); }

    std::vector<Cell> Cells;
};
using TTrack = TCellTrack<TSector>;
using TGlobalTrack = TCellTrack<TGlobalSector>;

class TPattern {
public:
    int TrackCount() const { return int(Tracks.size()); }
    // New tracks get RowCount rows. n is held to 0..kDmfMaxTracks.
    void SetTrackCount(int n);
    // Sets the rows of every track and of the global track; n is held to 0..kDmfMaxRows.
    void SetRowCount(int n);
    void ClearCells();  // every track, not the global track

    std::vector<TTrack> Tracks;
    int32_t RowCount = 0;
    TGlobalTrack GlobalTrack;
    int32_t Beat = 4;  // rows per beat, for the beats-per-minute tempo command
};

// The order list: the pattern played at each position of the song.
class TOrderList {
public:
    void SetOrder(int index, int32_t pattern);
    int32_t GetOrder(int index) const;
    void SetLoopEnd(int orderIndex);

    std::array<int32_t, kDmfMaxOrders> Patterns{};  // pattern numbers
    int32_t Count = 0;
    int32_t LoopEnd = 0;  // index of the last order played
};

class TModulePlayer;

class TSample {
public:
    explicit TSample(TModulePlayer* owner) : Owner(owner) { JumpPoints.fill(-1); }

    void SetName(const std::string& name) { Name = name.substr(0, 30); }
    void SetJumpPoint(int index, int32_t position);
    int32_t GetJumpPoint(int index) const;
    // Gives the sample a zeroed block for dataBytes bytes with the guard bytes around them.
    void AllocateData(size_t dataBytes, size_t tailBytes);

    TModulePlayer* Owner;
    std::string Name;
    int32_t Length = 0;     // bytes; 0 is silent
    int32_t LoopStart = 0;  // bytes
    int32_t LoopEnd = 0;    // bytes
    int32_t C4Rate = 0;     // Hz of note 37; 0 plays the table rate
    uint8_t Volume = 0;
    bool Looped = false;
    bool Is16Bit = false;
    bool Stereo = false;
    bool Packed = false;  // how the file stored it; playback does not care
    std::unique_ptr<uint8_t[]> Buffer;
    uint8_t* Data = nullptr;  // Buffer + kSampleGuardBytes
    std::array<int32_t, kDmfMaxJumpPoints> JumpPoints;  // bytes from Data, -1 for none
};

// The module's data: the song as the file gives it, and what the load measured (ModuleReader.cpp).
struct TModuleData {
    TPattern* GetPattern(int index) const;
    TSample* GetSample(int number) const;  // 1 to SampleCount, else nullptr
    void SetPatternCount(int n);

    std::array<std::unique_ptr<TSample>, kDmfMaxSamples + 1> Samples;  // [0] unused
    int SampleCount = 0;
    std::array<std::unique_ptr<TPattern>, kDmfMaxPatterns> Patterns;
    int PatternCount = 0;
    TOrderList Orders;
    std::vector<std::string> Messages;  // 40-character lines
    std::string SongName, Composer, TrackerName;
    int Version = 0;
    std::string FileName, FilePath;
    uint32_t LengthMs = 0;  // saturates for songs longer than 49 days of ticks
    bool Loaded = false;
};

struct TChannel {
    uint8_t Instrument = 0;
    uint8_t InstrEffect = 0;
    uint16_t InstrParam = 0;
    uint8_t NoteEffect = 0;
    uint8_t NoteParam = 0;
    uint8_t VolEffect = 0;
    int32_t VolParam = 0;
    uint8_t Note = 0;        // note to start in this row, 0 for none
    uint8_t LastNote = 0;    // last plain note or note-off
    uint8_t TargetNote = 0;  // last slide target
    int32_t RowVolume = 0;
    int32_t VolSlide = 0;    // volume changes by VolSlide / 4 per tick
    int32_t PitchSlide = 0;  // Hz per tick
    int32_t SlideTarget = 0;  // Hz
};

// The sequencer's state: where the song is, its tempo, and what each channel plays (Sequencer.cpp).
struct TSequencerState {
    bool Playing = false;
    int32_t BytesPerTick = kDmfDefaultBytesPerTick;
    uint8_t TickDivider = 1;  // ticks left until the next row
    uint16_t NextOrder = 0;
    uint8_t CurPattern = 0;
    uint16_t RowIndex = 0;   // the next row of CurPattern
    std::array<TChannel, kDmfChannelCount> Channels{};
    uint16_t PlayedOrder = 0;  // order index and row of the row played last
    uint16_t PlayedRow = 0;
    uint64_t RowsPlayed = 0;   // counts the rows played
};

// Where one row of the song starts in the render that began with PlaySong.
struct TRowStart {
    int64_t Frame = 0;   // frames since PlaySong
    uint16_t Order = 0;  // index into the order list
    uint16_t Row = 0;
};

class TModulePlayer : public TModuleData {
public:
    TModulePlayer();
    ~TModulePlayer();
    TModulePlayer(const TModulePlayer&) = delete;
    TModulePlayer& operator=(const TModulePlayer&) = delete;

    // --- module (ModuleReader.cpp) ---
    void LoadFromFile(const std::string& path);
    // The reader behind LoadFromFile, for a module already in memory (fuzzing, tools, tests).
    void LoadFromMemory(const uint8_t* data, size_t size, const std::string& path);
    void Unload();
    void SetSampleCount(int n);
    // Back to the playback state of a new player; the module stays loaded.
    void ResetPlayback();

    // --- playback (Sequencer.cpp): the sequencer drives the mixer ---
    void PlaySong();
    void StopSong();
    bool Playing() const;
    // Brings the player to the state of a render that began with the last PlaySong (started here
    // when it has not been) after `frame` frames, so that Render goes on with the very bytes that
    // render would give from there: the state at PlaySong comes back, the sequencer ticks
    // silently and the voices move on by arithmetic, and the tick under `frame` is mixed and cut.
    void SeekTo(int64_t frame);
    // Every row the song plays from PlaySong to its end, in order; made by PlaySong.
    const std::vector<TRowStart>& RowStarts() const { return RowStartTable; }
    // The rate of a note with a sample of the given C4 rate, Hz.
    static double NoteFrequency(int note, int32_t c4Rate);
    // The tick length, bytes, that a tempo of ticksPerSecond gives; below 0.1 tick a second the
    // tempo is not a tempo and bytesPerTick stays.
    static int32_t TickBytes(double ticksPerSecond, int32_t bytesPerTick);
    // The next count bytes of the song (0 < count <= kDmfMaxBytesPerTick; others are ignored): the
    // audio thread's call.
    void Render(uint8_t* dest, int count);
    // Bytes mixed and not yet handed out by Render.
    int32_t BufferedBytes() const;
    int ActiveVoiceCount() const;
    // Frames Render has handed out since PlaySong, counting a seek as having handed out its target.
    int64_t RenderedFrames() const { return RenderedBytes / kDmfBytesPerFrame; }

    std::atomic<uint8_t> MasterVolume{240};

private:
    friend struct TModulePlayerProbe;  // the music tests, which pin the sequencer and mixer from inside

    // What a render from PlaySong starts from. PlaySong does not reset tempo, tick phase or the
    // voices (a song plays on from where the load's length measurement left them), so a seek needs
    // these to start again from the same point.
    struct TStartState {
        int32_t BytesPerTick = kDmfDefaultBytesPerTick;
        uint8_t TickDivider = 1;
        std::array<TChannel, kDmfChannelCount> Channels{};
        std::array<TVoice, kDmfChannelCount> Voices{};
        std::vector<uint8_t> Buffered;  // bytes Render had mixed and not yet handed out
    };

    // Sequencer.cpp
    void ResetPosition();
    void ResetChannels();
    void Tick();
    void SequencerTick();
    void GlobalRow(TPattern& pattern);
    void TrackRow(int channel, const TSector& cell);
    void StartVoice(int channel, int sampleNumber, int note);
    void SetTickRate(double ticksPerSecond);
    void SetVolume(int channel, int volume);
    void SetPan(int channel, int pan);
    void MeasureLength();
    // Plays one row of the current pattern, moving past orders that cannot be played.
    void PlayRow();
    // The end of the current pattern: the song stops after LoopEnd, else the next order comes.
    // Returns false when the song has stopped.
    bool AdvanceOrder();
    void SaveStartState();
    void RestoreStartState();
    // Ticks a copy of the song from the start state to its end, noting every row.
    void BuildRowStarts();

    // ModuleReader.cpp
    void SwitchOffVoicesOf(int sampleNumber);

    mutable std::recursive_mutex CritSect;
    TSequencerState Sequencer;
    TMixer Mixer;
    int64_t RenderedBytes = 0;  // handed out by Render since PlaySong
    std::unique_ptr<TStartState> StartState;  // set by PlaySong
    std::vector<TRowStart> RowStartTable;
};
