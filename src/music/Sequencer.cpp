// TModulePlayer, playback side: the order list, rows and their effects, tick timing, the length
// measurement, and the render and seek that drive the mixer from the sequencer.
#include <algorithm>
#include <cmath>
#include <limits>

#include "music/ModulePlayer.h"

// Hz per note; note 37 is the reference of a sample's C4Rate.
const int32_t NoteTable[kDmfNoteCount + 1] = {
    0,
    1036,   1098,   1164,   1232,   1308,   1385,   1468,   1556,   1648,   1745,   1847,   1962,
    2072,   2195,   2328,   2463,   2616,   2771,   2936,   3112,   3297,   3491,   3695,   3924,
    4144,   4390,   4655,   4926,   5231,   5542,   5872,   6223,   6593,   6982,   7389,   7847,
    8287,   8780,   9310,   9852,   10462,  11084,  11744,  12446,  13186,  13964,  14779,  15694,
    16574,  17560,  18620,  19704,  20924,  22168,  23488,  24892,  26372,  27928,  29557,  31388,
    33152,  35120,  37240,  39408,  41848,  44336,  46976,  49784,  52744,  55856,  59114,  62776,
    66304,  70240,  74480,  78816,  83696,  88672,  93952,  99568,  105488, 111712, 118228, 125552,
    132608, 140480, 148960, 157632, 167392, 177344, 187904, 199136, 210976, 223424, 236456, 251104,
    265216, 280960, 297920, 315264, 334784, 354688, 375808, 398272, 421952, 446848, 472912, 502208,
};

namespace {
constexpr uint8_t kSlideTargetFirst = 0x80;
// 0xFF lies outside the slide target range and is handled as an ordinary note value.
constexpr uint8_t kSlideTargetLast = 0xFE;
constexpr int32_t kSlideUpCeiling = 0x1FFFF;  // Hz
constexpr int kPitchSlideScale = 16;          // Hz per tick per parameter step
// Stands in for the table's entry 0, which is 0 Hz, when a slide aims at note 0.
constexpr int32_t kTargetRateOfNoteZero = 44100;

bool IsOffsetEffect(uint8_t effect) { return effect >= kInstrSampleOffset && effect <= kInstrSampleOffsetLast; }
}  // namespace

// Scales the table rate by the sample's own rate. Note 49 has 16574 Hz in the table, twice the
// 8287 of note 37, so an octave doubles the result for any C4 rate. The note is not checked here
// and must lie within the table.
double TModulePlayer::NoteFrequency(int note, int32_t c4Rate) {
    const double rate = NoteTable[note];
    return c4Rate > 0 ? rate * c4Rate / kDmfReferenceRate : rate;
}

// The start state must be saved before BuildRowStarts, which runs the sequencer through the whole
// song and then goes back to that state. The mutex is recursive because ResetPosition locks it
// again.
void TModulePlayer::PlaySong() {
    std::lock_guard<std::recursive_mutex> guard(CritSect);
    if (!Loaded) return;
    ResetPosition();
    Sequencer.Playing = true;
    RenderedBytes = 0;
    SaveStartState();
    BuildRowStarts();
}

// ResetPosition does not touch the tempo, the tick divider or bytes already mixed, so these are
// saved along with channels and voices. Without them a seek would not reproduce the same timing.
void TModulePlayer::SaveStartState() {
    if (!StartState) StartState = std::make_unique<TStartState>();
    StartState->BytesPerTick = Sequencer.BytesPerTick;
    StartState->TickDivider = Sequencer.TickDivider;
    StartState->Channels = Sequencer.Channels;
    StartState->Voices = Mixer.Voices;
    StartState->Buffered = Mixer.BufferedCopy();
}

// Needs a saved state, so SaveStartState must have run before. The position is not part of that
// state and is set to the start of order 0, and a stopped song is set playing again.
void TModulePlayer::RestoreStartState() {
    Sequencer.CurPattern = uint8_t(Orders.GetOrder(0));
    Sequencer.RowIndex = 0;
    Sequencer.NextOrder = 1;
    Sequencer.Playing = true;
    Sequencer.BytesPerTick = StartState->BytesPerTick;
    Sequencer.TickDivider = StartState->TickDivider;
    Sequencer.Channels = StartState->Channels;
    Mixer.Voices = StartState->Voices;
    Mixer.RefillBuffer(StartState->Buffered);
    RenderedBytes = 0;
}

void TModulePlayer::BuildRowStarts() {
    // The sequencer alone decides where rows fall: voice positions never feed back into it.
    RowStartTable.clear();
    // Bytes already in the buffer are heard before the first tick, so the first row starts after
    // them.
    int64_t bytes = Mixer.Buffered();
    while (Sequencer.Playing) {
        const uint64_t rowsBefore = Sequencer.RowsPlayed;
        Tick();
        // Ticks between rows leave RowsPlayed alone. A row is entered with the byte count before
        // its tick is added, which is the point where it starts to sound.
        if (Sequencer.RowsPlayed != rowsBefore)
            RowStartTable.push_back({bytes / kDmfBytesPerFrame, Sequencer.PlayedOrder, Sequencer.PlayedRow});
        bytes += Sequencer.BytesPerTick;  // a row's tempo command already sets the length of its own tick
    }
    RestoreStartState();
}

// Replays from the saved start, since tempo, slides and voice positions depend on the rows before.
// Ticks wholly before the target go through SkipTick instead of being mixed, and the tick holding
// the target is mixed and its front dropped. With ticks of 4000 bytes and 9000 to skip, two are
// skipped, the third is mixed, 1000 bytes are dropped and 3000 stay buffered.
void TModulePlayer::SeekTo(int64_t frame) {
    std::lock_guard<std::recursive_mutex> guard(CritSect);
    if (!Loaded) return;
    if (!StartState) PlaySong();
    RestoreStartState();
    int64_t skip = std::max<int64_t>(frame, 0) * kDmfBytesPerFrame;
    // RestoreStartState has just set this to 0, so the target must be stored after it. A negative
    // frame counts as 0.
    RenderedBytes = skip;
    if (skip <= Mixer.Buffered()) {
        Mixer.Drop(int32_t(skip));
        return;
    }
    skip -= Mixer.Buffered();
    Mixer.ClearBuffer();
    while (skip > 0) {
        // Once the song has stopped every voice is off and each tick is the same silence, so only
        // the position inside the last tick is left to find.
        if (!Sequencer.Playing) skip %= Sequencer.BytesPerTick;
        // The target falls exactly on a tick boundary; the buffer stays empty and the next Render
        // starts with a fresh tick.
        if (skip == 0) break;
        Tick();
        // The size is compared after Tick because a tempo command in that tick may have changed
        // it.
        if (skip >= Sequencer.BytesPerTick) {
            Mixer.SkipTick(Sequencer.BytesPerTick);
            skip -= Sequencer.BytesPerTick;
            continue;
        }
        Mixer.MixTick(Sequencer.BytesPerTick);
        Mixer.QueueTick(Sequencer.BytesPerTick);
        Mixer.Drop(int32_t(skip));
        skip = 0;
    }
}

// Mixes whole ticks until enough bytes are buffered; what is left over serves the next call. A
// count outside the range returns with dest untouched. After the song has ended the loop still
// produces ticks, now with all voices off.
void TModulePlayer::Render(uint8_t* dest, int count) {
    if (count <= 0 || count > kDmfMaxBytesPerTick) return;
    std::lock_guard<std::recursive_mutex> guard(CritSect);
    while (Mixer.Buffered() < count) {
        Tick();
        Mixer.MixTick(Sequencer.BytesPerTick);
        Mixer.QueueTick(Sequencer.BytesPerTick);
    }
    Mixer.Take(dest, count);
    RenderedBytes += count;
}

int32_t TModulePlayer::BufferedBytes() const {
    std::lock_guard<std::recursive_mutex> guard(CritSect);
    return Mixer.Buffered();
}

int TModulePlayer::ActiveVoiceCount() const {
    std::lock_guard<std::recursive_mutex> guard(CritSect);
    return Mixer.ActiveVoiceCount();
}

bool TModulePlayer::Playing() const {
    std::lock_guard<std::recursive_mutex> guard(CritSect);
    return Sequencer.Playing;
}

// Voices end at once, but bytes already mixed stay in the buffer and are still handed out by
// Render.
void TModulePlayer::StopSong() {
    std::lock_guard<std::recursive_mutex> guard(CritSect);
    Sequencer.Playing = false;
    for (TVoice& voice : Mixer.Voices) voice.Active = false;
}

void TModulePlayer::ResetPosition() {
    std::lock_guard<std::recursive_mutex> guard(CritSect);
    Sequencer.CurPattern = uint8_t(Orders.GetOrder(0));
    Sequencer.RowIndex = 0;
    // NextOrder is one past the order being played. Order 0 is already loaded into CurPattern, so
    // it starts at 1.
    Sequencer.NextOrder = 1;
    ResetChannels();
}

// Clears only these fields. The last note, the slide target and the stored effects keep their
// values, and the voices keep theirs apart from the pan, which goes to the middle.
void TModulePlayer::ResetChannels() {
    for (int c = 0; c < kDmfChannelCount; ++c) {
        TChannel& channel = Sequencer.Channels[size_t(c)];
        channel.Instrument = 0;
        channel.VolSlide = 0;
        channel.PitchSlide = 0;
        channel.Note = 0;
        Mixer.Voices[size_t(c)].Pan = 127;
    }
}

void TModulePlayer::Tick() {
    std::lock_guard<std::recursive_mutex> guard(CritSect);
    if (Sequencer.Playing) SequencerTick();
    // Gains are computed on stopped ticks too, and after the sequencer, so that volumes and pans
    // set by this tick's row already count in the mixing that follows.
    Mixer.ComputeGains(MasterVolume.load(std::memory_order_relaxed));
}

int32_t TModulePlayer::TickBytes(double ticksPerSecond, int32_t bytesPerTick) {
    // Written as a negated comparison so that NaN also fails it. A rate that is too low keeps the
    // current tick length.
    if (!(ticksPerSecond >= 0.1)) return bytesPerTick;
    // Rounding a quarter of the size and multiplying back gives a multiple of 4 bytes: 1001
    // becomes 250.25, then 250, then 1000. The clamp comes before the conversion, so a huge
    // quotient cannot overflow the integer.
    const double quarter = std::nearbyint(double(kDmfBytesPerSecond) / ticksPerSecond / 4.0);
    // A tick is at least one frame, so Render always makes progress.
    return int32_t(std::clamp(quarter * 4.0, double(kDmfBytesPerFrame), double(kDmfMaxBytesPerTick)));
}

void TModulePlayer::SetTickRate(double ticksPerSecond) {
    Sequencer.BytesPerTick = TickBytes(ticksPerSecond, Sequencer.BytesPerTick);
}

// Sets the whole and the fractional volume together; otherwise the next slide step would continue
// from the old value. A volume of 255 becomes 254.
void TModulePlayer::SetVolume(int channel, int volume) {
    volume = std::clamp(volume, 0, 254);
    TVoice& voice = Mixer.Voices[size_t(channel)];
    voice.Volume = int16_t(volume);
    voice.VolumeF = volume;
}

void TModulePlayer::SetPan(int channel, int pan) { Mixer.Voices[size_t(channel)].Pan = uint8_t(std::clamp(pan, 0, 255)); }

// Applies the running slides first and plays a row afterwards. A row's slides therefore begin one
// tick after it, and their last step falls in the tick that plays the next row.
void TModulePlayer::SequencerTick() {
    const TPattern* pattern = GetPattern(Sequencer.CurPattern);
    const int trackCount = pattern ? pattern->TrackCount() : 0;
    for (int c = 0; c < trackCount; ++c) {
        TChannel& channel = Sequencer.Channels[size_t(c)];
        TVoice& voice = Mixer.Voices[size_t(c)];
        if (channel.VolSlide != 0) {
            // A quarter of the parameter is added per tick. From volume 100 a slide of 10 goes to
            // 102.5, 105, 107.5 and 110 within four ticks; the fraction is kept in VolumeF so that
            // rounding does not add up.
            voice.VolumeF += channel.VolSlide / 4.0;
            if (voice.VolumeF < 1) {
                voice.VolumeF = 0;
                channel.VolSlide = 0;
            } else if (voice.VolumeF > 254) {
                voice.VolumeF = 254;
                channel.VolSlide = 0;
            }
            voice.Volume = int16_t(std::nearbyint(voice.VolumeF));
        }
        if (channel.PitchSlide != 0) {
            // Signed 64-bit arithmetic lets a downward slide pass below zero without wrapping, so
            // the comparison with the target still works.
            int64_t freq = int64_t(voice.Freq) + channel.PitchSlide;
            if ((channel.PitchSlide < 0 && freq <= channel.SlideTarget) ||
                (channel.PitchSlide > 0 && freq >= channel.SlideTarget)) {
                freq = channel.SlideTarget;
                channel.PitchSlide = 0;
            }
            voice.Freq = uint32_t(std::max<int64_t>(freq, 0));
        }
    }
    // Channels the current pattern has no track for are muted on each tick. With no pattern at all
    // this covers every channel.
    for (int c = trackCount; c < kDmfChannelCount; ++c) SetVolume(c, 0);

    if (--Sequencer.TickDivider == 0) {
        Sequencer.TickDivider = kDmfTicksPerRow;
        PlayRow();
    }
}

// NextOrder - 1 is the order just finished. With LoopEnd 2 the orders 0, 1 and 2 are played and
// then the song stops; with LoopEnd 0 it stops after order 0. On a stop CurPattern and NextOrder
// stay as they are.
bool TModulePlayer::AdvanceOrder() {
    // ">=" rather than "==": a loop end the order list cannot reach still ends the song.
    if (int(Sequencer.NextOrder) - 1 >= Orders.LoopEnd || Sequencer.NextOrder >= kDmfMaxOrders) {
        StopSong();
        return false;
    }
    Sequencer.CurPattern = uint8_t(Orders.GetOrder(Sequencer.NextOrder));
    ++Sequencer.NextOrder;
    return true;
}

void TModulePlayer::PlayRow() {
    // An order naming a missing pattern, or a pattern without rows, is skipped; the song still ends
    // after LoopEnd, so this loop ends within the order table.
    TPattern* pattern = GetPattern(Sequencer.CurPattern);
    while (!pattern || pattern->RowCount <= 0) {
        Sequencer.RowIndex = 0;
        if (!AdvanceOrder()) return;
        pattern = GetPattern(Sequencer.CurPattern);
    }
    // The global cell goes first: it moves RowIndex on, which the next line relies on, and its
    // tempo applies to this very tick.
    GlobalRow(*pattern);
    const int row = Sequencer.RowIndex - 1;
    // Recorded before the order can advance below. During the rest of a pattern's last row
    // CurPattern already names the next pattern, so it cannot tell which row is sounding.
    Sequencer.PlayedOrder = uint16_t(Sequencer.NextOrder - 1);
    Sequencer.PlayedRow = uint16_t(row);
    ++Sequencer.RowsPlayed;
    for (int c = 0; c < pattern->TrackCount(); ++c) {
        Sequencer.Channels[size_t(c)].VolSlide = 0;
        Sequencer.Channels[size_t(c)].PitchSlide = 0;
        TrackRow(c, pattern->Tracks[size_t(c)].Cells[size_t(row)]);
    }
    // The advance happens in the tick of the last row, not after it, so a song also stops in that
    // tick.
    if (Sequencer.RowIndex >= pattern->RowCount) {
        Sequencer.RowIndex = 0;
        AdvanceOrder();
    }
}

// RowIndex counts the rows already taken, so after the increment the current row is RowIndex - 1.
// For the tick rate command, parameter 0 means one tick per second. For the tempo command, 125
// with 4 rows per beat gives 125 * 4 * 4 / 60, about 33.3 ticks per second; a parameter of 0 is
// rejected by TickBytes and the tempo stays.
void TModulePlayer::GlobalRow(TPattern& pattern) {
    ++Sequencer.RowIndex;
    const TGlobalSector& cell = pattern.GlobalTrack.Cells[size_t(Sequencer.RowIndex - 1)];
    if (!cell.HasCommand()) return;
    if (cell.Command == kGlobalTickRate)
        SetTickRate(cell.Param + 1);
    else if (cell.Command == kGlobalBpm)  // a beat being Beat rows of 4 ticks
        SetTickRate(double(cell.Param) * pattern.Beat * kDmfTicksPerRow / 60.0);
}

// Works in a fixed order: store the cell's values, move the voice, set up slides, set the volume,
// start the note. Note and row volume last for one row, while instrument, target note, last note
// and effects are remembered for later rows.
void TModulePlayer::TrackRow(int c, const TSector& cell) {
    TChannel& channel = Sequencer.Channels[size_t(c)];
    TVoice& voice = Mixer.Voices[size_t(c)];
    channel.VolSlide = 0;
    channel.PitchSlide = 0;
    channel.RowVolume = 0;
    channel.Note = 0;

    if (cell.HasInstrument()) {
        voice.Pos = 0;
        channel.Instrument = cell.Instrument;
    }
    if (cell.HasNote()) {
        channel.Note = cell.Note;
        // Such a value names the note to slide to and starts nothing: 0xA5 gives target 37.
        // LastNote is left alone because the slide compares against it.
        if (cell.Note >= kSlideTargetFirst && cell.Note <= kSlideTargetLast) {
            channel.TargetNote = cell.Note & 0x7F;
            channel.Note = 0;
        } else {
            channel.LastNote = cell.Note;
        }
    }
    if (cell.HasVolume()) channel.RowVolume = cell.Volume;

    // Offsets and jump points are measured against the voice as it plays before this row's note.
    if (cell.HasInstrEffect()) {
        channel.InstrEffect = cell.InstrEffect & 0x0F;
        channel.InstrParam = cell.InstrParam;
        if (channel.InstrEffect == kInstrJumpPoint) {
            if (const TSample* sample = GetSample(channel.Instrument)) {
                const int32_t position = sample->GetJumpPoint(channel.InstrParam);
                if (position > -1 && uint32_t(position) < voice.End) voice.Pos = uint32_t(position);
            }
        } else if (IsOffsetEffect(channel.InstrEffect)) {
            // The parameter counts steps of 256 and the effect number steps of 65536. One effect
            // above the first with parameter 2 gives (256 + 2) * 256 = 66048. A position at or
            // past the voice's end is ignored.
            const uint32_t position = ((channel.InstrEffect - unsigned(kInstrSampleOffset)) * 256u + channel.InstrParam) * 256u;
            if (position < voice.End) voice.Pos = position;
        }
    }

    if (cell.HasNoteEffect()) {
        channel.NoteEffect = cell.NoteEffect & 0x0F;
        channel.NoteParam = cell.NoteParam;
        // A parameter of 5 moves the pitch by 80 Hz on each tick.
        const int32_t slide = channel.NoteParam * kPitchSlideScale;
        if (channel.NoteEffect == kNotePortaUp) {
            channel.PitchSlide = slide;
            channel.SlideTarget = kSlideUpCeiling;
        } else if (channel.NoteEffect == kNotePortaDown) {
            channel.PitchSlide = -slide;
            channel.SlideTarget = 0;
        } else if (channel.NoteEffect == kNoteSlideToNote && channel.TargetNote != channel.LastNote) {
            // Clearing the note keeps the sounding voice going instead of starting it anew. When
            // target and last note are equal this branch is not entered and no slide is set.
            channel.Note = 0;
            const TSample* sample = GetSample(channel.Instrument);
            if (sample && channel.TargetNote <= kDmfNoteCount) {
                // A sample without a C4 rate plays its notes at the table rate, so its slide target
                // is the table rate too (the plain product would slide to 0 Hz).
                const int64_t tableRate = channel.TargetNote == 0 ? kTargetRateOfNoteZero : NoteTable[channel.TargetNote];
                channel.SlideTarget = int32_t(sample->C4Rate > 0 ? tableRate * sample->C4Rate / kDmfReferenceRate : tableRate);
                // The direction comes from the note numbers. Repeating the effect after the target
                // is reached does no harm, as SequencerTick limits the next step to the target
                // again.
                channel.PitchSlide = channel.TargetNote > channel.LastNote ? slide : -slide;
            }
        }
    }

    if (cell.HasVolEffect()) {
        channel.VolEffect = cell.VolEffect & 0x0F;
        channel.VolParam = cell.VolParam;
        if (channel.VolEffect == kVolSlideUp)
            channel.VolSlide = channel.VolParam;
        else if (channel.VolEffect == kVolSlideDown)
            channel.VolSlide = -channel.VolParam;
        else if (channel.VolEffect == kVolPan)
            SetPan(c, channel.VolParam);
    }

    if (channel.RowVolume != 0) SetVolume(c, channel.RowVolume);

    // The instrument may come from an earlier row, so a note alone is enough to start one.
    if (channel.Note >= 1 && channel.Note <= kDmfNoteCount && channel.Instrument >= 1) {
        // An offset set above must survive the start of the note, so the position is cleared only
        // when the effect last stored is not an offset.
        if (!IsOffsetEffect(channel.InstrEffect)) voice.Pos = 0;
        StartVoice(c, channel.Instrument, channel.Note);
        // Without a volume in the row, the note takes the sample's own volume rather than what the
        // channel was left with.
        if (channel.RowVolume == 0)
            if (const TSample* sample = GetSample(channel.Instrument)) SetVolume(c, sample->Volume);
    }
    if (channel.Note == kNoteOff || channel.Note == kNoteOffHigh) voice.Active = false;
}

// Leaves the voice's position alone, because TrackRow has already chosen it. With a missing or
// empty sample or a note out of range it returns before changing anything, and whatever was
// playing goes on.
void TModulePlayer::StartVoice(int c, int sampleNumber, int note) {
    const TSample* sample = GetSample(sampleNumber);
    if (!sample || sample->Length < 1 || note < 1 || note > kDmfNoteCount) return;
    TVoice& voice = Mixer.Voices[size_t(c)];
    voice.Active = false;
    voice.Data = sample->Data;
    voice.Freq = uint32_t(std::nearbyint(NoteFrequency(note, sample->C4Rate)));
    voice.PosFrac = 0;
    voice.SampleNo = uint8_t(sampleNumber);
    if (sample->Looped) {
        voice.Looped = true;
        voice.LoopStart = uint32_t(sample->LoopStart);
        // A looped voice ends at the loop end, so sample bytes behind the loop are not played.
        voice.End = uint32_t(sample->LoopEnd);
    } else {
        voice.Looped = false;
        voice.End = uint32_t(sample->Length);
    }
    voice.Format = uint8_t((sample->Is16Bit ? kVoiceFormat16Bit : 0) | (sample->Stereo ? kVoiceFormatStereo : 0));
    // Set last, once all the other fields describe the new sample.
    voice.Active = true;
}

// Runs the sequencer to the end without mixing and adds up the tick lengths, so tempo changes are
// included. The last row counts as a single tick because the song stops in it. Afterwards the
// position is back at the start and the song is not playing.
void TModulePlayer::MeasureLength() {
    std::lock_guard<std::recursive_mutex> guard(CritSect);
    ResetPosition();
    PlaySong();
    uint64_t totalBytes = 0;
    do {
        Tick();
        totalBytes += uint64_t(Sequencer.BytesPerTick);
    } while (Sequencer.Playing);
    const double milliseconds = std::nearbyint(double(totalBytes) / (kDmfBytesPerSecond / 1000.0));
    // A length beyond the 32-bit range is held at the maximum instead of wrapping.
    LengthMs = uint32_t(std::min(milliseconds, double(std::numeric_limits<uint32_t>::max())));
    ResetPosition();
}
