#pragma once
// TModulePlayer: one tracker module in the DMF chunk format, its sequencer and its software mixer in one
// object. The code is split by role: ModuleReader.cpp (song model and file reader),
// Sequencer.cpp (order list, rows, effects, tick timing), Mixer.cpp (gains, tick mixing,
// the render buffer) with the inner voice kernel in MixKernel.cpp.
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

// Limits of the song model. A file that exceeds one keeps what fits; the bytes of the rest are still
// consumed so the following chunks are read from the right place.
constexpr int kDmfMaxPatterns = 256;
constexpr int kDmfMaxTracks = 32;
constexpr int kDmfMaxRows = 1024;
constexpr int kDmfMaxSamples = 255;
constexpr int kDmfMaxOrders = 2048;
constexpr int kDmfMaxJumpPoints = 256;
constexpr int kDmfChannelCount = 32;  // one channel per track column, one mixer voice per channel

// Output format: 44100 frames per second, 16-bit stereo, 4 bytes per frame.
constexpr int kDmfOutputRate = 44100;
constexpr int kDmfBytesPerFrame = 4;
constexpr int kDmfBytesPerSecond = kDmfOutputRate * kDmfBytesPerFrame;  // 176400
constexpr int kDmfMaxBytesPerTick = 441000;                                // 2.5 s, the slowest tempo
constexpr int kDmfDefaultBytesPerTick = 2940;                              // 735 frames, 60 ticks/s
constexpr int kDmfTicksPerRow = 4;
constexpr int kDmfNoteCount = 108;
constexpr int kDmfReferenceNote = 37;  // the note a sample's C4Rate refers to
constexpr int kDmfReferenceRate = 8287;  // NoteTable[37], Hz

// Sample data carries zero guard bytes on both sides: interpolation reads one frame (up to 4 bytes)
// beyond the frame at End, and the mixer may start at End itself.
constexpr size_t kSampleGuardBytes = 16;
// Packed samples are given a wider zero tail than plain ones; only the 16 guard bytes matter to the
// mixer, the rest is slack the unpacked data never reaches.
constexpr size_t kPackedSampleTailBytes = 272;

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

class TSequencer {
public:
    void SetOrder(int index, int32_t pattern);
    int32_t GetOrder(int index) const;
    void SetLoopEnd(int orderIndex);

    std::array<int32_t, kDmfMaxOrders> Orders{};  // pattern numbers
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

// Voice format bits: 16-bit data, interleaved stereo data.
constexpr uint8_t kVoiceFormat16Bit = 2;
constexpr uint8_t kVoiceFormatStereo = 4;

struct TVoice {
    const uint8_t* Data = nullptr;
    uint32_t End = 0;  // byte position where the voice stops or wraps
    uint32_t Freq = 0;  // Hz
    bool Active = false;
    bool Looped = false;
    uint32_t LoopStart = 0;  // bytes
    uint16_t PosFrac = 0;    // 1/65536 of a frame
    uint32_t Pos = 0;        // byte offset of the current frame from Data
    uint8_t EffVol = 0;
    uint8_t Pan = 127;  // 0 left, 127 centre, 255 right
    int16_t Volume = 0;  // 0 to 254
    uint16_t GainL = 0, GainR = 0;  // mono data
    uint8_t SampleNo = 0;
    uint8_t Format = 0;
    uint16_t GainLL = 0, GainLR = 0, GainRL = 0, GainRR = 0;  // stereo data: source to output
    double VolumeF = 0;  // the volume as the volume slide sees it

    int FrameBytes() const { return 1 << (((Format & kVoiceFormat16Bit) ? 1 : 0) + ((Format & kVoiceFormatStereo) ? 1 : 0)); }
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

// Where one row of the song starts in the render that began with PlaySong.
struct TRowStart {
    int64_t Frame = 0;   // frames since PlaySong
    uint16_t Order = 0;  // index into the order list
    uint16_t Row = 0;
};

class TModulePlayer {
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
    void SetPatternCount(int n);
    TPattern* GetPattern(int index) const;
    TSample* GetSample(int number) const;  // 1 to SampleCount, else nullptr
    void Lock() { CritSect.lock(); }
    void Unlock() { CritSect.unlock(); }

    // --- sequencer (Sequencer.cpp) ---
    void PlaySong();
    void StopSong();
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
    // The rate of a note with a sample of the given C4 rate, Hz.
    static double NoteFrequency(int note, int32_t c4Rate);

    // Every row the song plays from PlaySong to its end, in order; made by PlaySong.
    const std::vector<TRowStart>& RowStarts() const { return RowStartTable; }

    // --- mixer (Mixer.cpp) ---
    void ComputeGains();
    void MixTick();
    // One tick without mixing: every active voice moves on exactly as MixTick would move it.
    void SkipTick();
    void Render(uint8_t* dest, int count);
    // Brings the player to the state of a render that began with the last PlaySong (started here
    // when it has not been) after `frame` frames, so that Render goes on with the very bytes that
    // render would give from there: the state at PlaySong comes back, the sequencer ticks
    // silently and the voices move on by arithmetic, and the tick under `frame` is mixed and cut.
    void SeekTo(int64_t frame);
    // Frames Render has handed out since PlaySong, counting a seek as having handed out its target.
    int64_t RenderedFrames() const { return RenderedBytes / kDmfBytesPerFrame; }

    // Module
    std::array<std::unique_ptr<TSample>, kDmfMaxSamples + 1> Samples;  // [0] unused
    int SampleCount = 0;
    std::array<std::unique_ptr<TPattern>, kDmfMaxPatterns> Patterns;
    int PatternCount = 0;
    TSequencer Sequencer;
    std::vector<std::string> Messages;  // 40-character lines
    std::string SongName, Composer, TrackerName;
    int Version = 0;
    std::string FileName, FilePath;
    uint32_t LengthMs = 0;  // saturates for songs longer than 49 days of ticks
    bool Loaded = false;
    std::recursive_mutex CritSect;

    // Playback
    bool Playing = false;
    int32_t BytesPerTick = kDmfDefaultBytesPerTick;
    uint8_t TickDivider = 1;
    uint16_t NextOrder = 0;
    uint8_t CurPattern = 0;
    uint16_t RowIndex = 0;
    std::atomic<uint8_t> MasterVolume{240};
    std::array<TChannel, kDmfChannelCount> Channels{};

    // Mixer: buffers sized once for the slowest tick so that Render never allocates.
    std::array<TVoice, kDmfChannelCount> Voices{};
    std::unique_ptr<float[]> MixBuf;     // 2 * kDmfMaxBytesPerTick / 4 values, left and right
    std::unique_ptr<int16_t[]> OutBuf;   // kDmfMaxBytesPerTick bytes of 16-bit frames
    std::unique_ptr<uint8_t[]> Fifo;     // 2 * kDmfMaxBytesPerTick bytes
    int32_t FifoStart = 0;               // first buffered byte; compacted only when a tick won't fit
    int32_t Buffered = 0;
    int64_t RenderedBytes = 0;           // handed out by Render since PlaySong
    uint16_t PlayedOrder = 0;            // order index and row of the row played last
    uint16_t PlayedRow = 0;

private:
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
    void SaveStartState();
    void RestoreStartState();
    // Ticks a copy of the song from the start state to its end, noting every row.
    void BuildRowStarts();

    void SwitchOffVoicesOf(int sampleNumber);
    // Plays one row of the current pattern, moving past orders that cannot be played.
    void PlayRow();
    // The end of the current pattern: the song stops after LoopEnd, else the next order comes.
    // Returns false when the song has stopped.
    bool AdvanceOrder();

    std::unique_ptr<TStartState> StartState;  // set by PlaySong
    std::vector<TRowStart> RowStartTable;
    uint64_t RowsPlayed = 0;  // counts PlayRow calls that played a row
};
