/*
 * Builds a complete tracker song from a seed and measures its timing. ComposeSong drives the work:
 * it synthesizes the samples first, because glides are computed from their C4Rate, then turns
 * phrase recipes into patterns and flattens the arrangement into the order list. Only then does it
 * fit the closing slowdown and the tail to the demo's fade, since that needs the start time of an
 * order. OrderStartSeconds supplies that time by replaying the tempo commands, and SongSections
 * uses it again for the section list. The phrase writers share one TPatternBuilder, so a later
 * write to the same cell field replaces an earlier one.
 */
#include "SongComposer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <sstream>
#include <stdexcept>

#include "SampleSynth.h"
#include "music/ModulePlayer.h"

namespace {

// --- the band ------------------------------------------------------------------------------------

enum TTrack {
    // These values index the pattern's tracks and the builder's per-track memory. The three pad
    // tracks must stay consecutive, because WritePad and MakeTail reach them as kPadTrack1 + v.
    kKickTrack,
    kSnareTrack,
    kHatTrack,
    kBassTrack,
    kPadTrack1,
    kPadTrack2,
    kPadTrack3,
    kLeadTrack,
    kEchoTrack,
    kArpTrack,
    kFxTrack,   // crash, riser
    kFx2Track,  // bell, down sweep
    kTrackCount
};

constexpr int kRowsPerBar = 16;
constexpr int kPatternRows = 64;
constexpr uint8_t kTempoBpm = 125;
constexpr uint8_t kBeatByte = 0x40;  // four rows a beat
// The volumes written in the cells were balanced by ear at a lower level; this lifts them with the
// samples' default volumes so the mix peaks just under full scale.
constexpr double kCellVolumeGain = 1.17;
// Set in a cell's note to mark it as the target of a glide instead of a fresh strike. It takes the
// top bit, so real notes must stay below 128; the highest one in the themes is B6, which is 72.
constexpr uint8_t kSlideTargetBit = 0x80;

// Notes by name: note 37 is middle C (C4).
int N(const std::string& name) {
    // Semitones are counted from C, so the octave number changes at C and not at A. "A1" gives 37
    // + 9 - 36 = 10, and "Bb3" gives 37 + 11 - 1 - 12 = 35. A name with no digits after the letter
    // and accidental makes std::stoi throw.
    static const int semitones[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
    if (name.size() < 2 || name[0] < 'A' || name[0] > 'G') throw std::logic_error("bad note " + name);
    int semitone = semitones[name[0] - 'A'];
    size_t i = 1;
    if (name[i] == '#') ++semitone, ++i;
    else if (name[i] == 'b') --semitone, ++i;
    const int octave = std::stoi(name.substr(i));
    return 37 + semitone + 12 * (octave - 4);
}

struct TChord {
    int Bass;  // root, in the bass octave
    std::array<int, 3> Pad;
};

TChord Chord(const char* bass, const char* a, const char* b, const char* c) { return {N(bass), {N(a), N(b), N(c)}}; }

// --- pattern building ----------------------------------------------------------------------------

class TPatternBuilder {
public:
    // The sample list is held by reference and must outlive the builder. Each track gets a full
    // set of default cells up front, so the writers can address rows in whatever order suits them.
    TPatternBuilder(int rows, const std::vector<TSampleDescription>& samples) : samples_(samples) {
        pattern_.RowCount = rows;
        pattern_.BeatByte = kBeatByte;
        pattern_.Tracks.assign(kTrackCount, std::vector<TSector>(size_t(rows)));
        pattern_.Global.assign(size_t(rows), TGlobalSector{});
    }
    int Rows() const { return pattern_.RowCount; }
    bool InRange(int row) const { return row >= 0 && row < pattern_.RowCount; }

    // Sets only the instrument, note and volume of the cell, so a pan or sample offset in the same
    // row survives whichever is written first. Rows outside the pattern are dropped, which lets
    // callers write past the end without checking.
    void Note(int track, int row, uint8_t instrument, int note, int volume = 0) {
        if (!InRange(row)) return;
        TSector& cell = pattern_.Cell(track, row);
        cell.Instrument = instrument;
        cell.Note = uint8_t(note);
        // Volume 0 stays 0 and stands for the sample's own volume. Others are scaled and rounded,
        // so 80 becomes 94, and the clamp holds anything from 217 upwards at 254.
        cell.Volume = uint8_t(std::clamp(int(std::lround(volume * kCellVolumeGain)), 0, 254));
        // Remembered for SlideTo, which needs a starting pitch and a sample. Writes must therefore
        // reach a track in playing order wherever a glide follows.
        lastNote_[size_t(track)] = note;
        lastInstrument_[size_t(track)] = instrument;
    }
    void Off(int track, int row) {
        if (InRange(row)) pattern_.Cell(track, row).Note = kNoteOff;
    }
    // Pan and volume slide share the cell's single volume effect, so whichever is written last in
    // a row wins.
    void Pan(int track, int row, int pan) {
        if (!InRange(row)) return;
        pattern_.Cell(track, row).VolEffect = kVolPan;
        pattern_.Cell(track, row).VolParam = uint8_t(pan);
    }
    // A slide lasts one row in the player, so a longer one is written into every row it covers.
    void VolumeSlide(int track, int firstRow, int rowCount, int perRow) {
        for (int row = firstRow; row < firstRow + rowCount; ++row) {
            if (!InRange(row)) continue;
            TSector& cell = pattern_.Cell(track, row);
            cell.VolEffect = perRow > 0 ? kVolSlideUp : kVolSlideDown;
            cell.VolParam = uint8_t(std::min(std::abs(perRow), 255));
        }
    }
    // Portamento from the track's last note to `note`, reaching it over `rowCount` rows.
    void SlideTo(int track, int row, int note, int rowCount) {
        // Instrument numbers start at 1, so 0 means that no note has been struck on this track in
        // this pattern. The memory does not reach back into the previous pattern.
        if (lastInstrument_[size_t(track)] == 0) return;  // nothing sounding to glide from
        const TSampleDescription& sample = samples_[size_t(lastInstrument_[size_t(track)] - 1)];
        // The distance is measured between the two playback rates of this particular sample, so
        // the same interval needs a larger step for a sample with a higher C4Rate. The start is
        // the last note struck through Note; a glide does not move it.
        const double from = NoteTable[lastNote_[size_t(track)]] * double(sample.C4Rate) / kDmfReferenceRate;
        const double to = NoteTable[note] * double(sample.C4Rate) / kDmfReferenceRate;
        const int ticks = rowCount * kDmfTicksPerRow;
        // One unit of the parameter counts as 16 rate units a tick. Rounding up makes the glide
        // arrive in time instead of falling short: a distance of 1000 over 8 ticks is 1000 / 128 =
        // 7.8, so 8 is stored. The lower bound keeps a very small glide moving.
        const int param = std::clamp(int(std::ceil(std::fabs(to - from) / (16.0 * ticks))), 1, 255);
        for (int r = row; r < row + rowCount; ++r) {
            if (!InRange(r)) continue;
            TSector& cell = pattern_.Cell(track, r);
            cell.Note = uint8_t(kSlideTargetBit | note);
            cell.NoteEffect = kNoteSlideToNote;
            cell.NoteParam = uint8_t(param);
        }
    }
    void SampleOffset(int track, int row, int blocksOf256) {
        if (!InRange(row)) return;
        pattern_.Cell(track, row).InstrEffect = kInstrSampleOffset;
        pattern_.Cell(track, row).InstrParam = uint8_t(blocksOf256);
    }
    // A row has one global cell, so Tempo and TickRate in the same row would replace each other.
    void Tempo(int row, uint8_t bpm) {
        if (InRange(row)) pattern_.GlobalCell(row) = TGlobalSector{kGlobalBpm, bpm};
    }
    void TickRate(int row, int ticksPerSecond) {
        // The byte holds the rate less one, which lets it cover 1 to 256 ticks a second.
        // OrderStartSeconds adds the one back.
        if (InRange(row)) pattern_.GlobalCell(row) = TGlobalSector{kGlobalTickRate, uint8_t(std::clamp(ticksPerSecond - 1, 0, 255))};
    }
    // Unlike the writers, this does no range check; the row must be inside the pattern.
    const TSector& At(int track, int row) const { return pattern_.Tracks[size_t(track)][size_t(row)]; }
    // Moves the pattern out, so the builder must not be used afterwards.
    TPatternDescription Take() { return std::move(pattern_); }

private:
    const std::vector<TSampleDescription>& samples_;
    TPatternDescription pattern_;
    std::array<int, kTrackCount> lastNote_{};
    std::array<uint8_t, kTrackCount> lastInstrument_{};
};

// --- melodies --------------------------------------------------------------------------------------

// One token per row: a note name starts a note, "~name" glides to it over two rows, "-" ends the
// note, "." lets it ring.
void WriteMelody(TPatternBuilder& pattern, int track, uint8_t instrument, const std::string& text, int volume,
                 int firstRow = 0) {
    // Sixteen tokens make a bar, and the row advances on every token, including the dots. A glide
    // also fills the row after its own, so the token following "~name" should be a dot; a note
    // there would overwrite the target but leave the glide effect in the cell.
    std::istringstream tokens(text);
    std::string token;
    for (int row = firstRow; tokens >> token; ++row) {
        if (token == ".") continue;
        if (token == "-") pattern.Off(track, row);
        else if (token[0] == '~') pattern.SlideTo(track, row, N(token.substr(1)), 2);
        else pattern.Note(track, row, instrument, N(token), volume);
    }
}

// The tracker echo: the lead's cells again, three rows (a dotted eighth) later, softer and to the
// other side.
void WriteEcho(TPatternBuilder& pattern, int delayRows, int volume) {
    // The lead must already be complete, because its finished cells are read back here. A lead
    // note in row 0 is echoed in row 3, while the last three rows have no echo, as their targets
    // lie past the pattern and are not carried into the next one.
    for (int row = 0; row < pattern.Rows(); ++row) {
        const TSector& lead = pattern.At(kLeadTrack, row);
        const int target = row + delayRows;
        if (!pattern.InRange(target) || lead == TSector{}) continue;
        // The note-off value is tested first so that it is not taken for a glide or an ordinary
        // note. A two-row lead glide appears as two marked cells, and each is turned into a
        // one-row glide on the echo track.
        if (lead.Note == kNoteOff) pattern.Off(kEchoTrack, target);
        else if (lead.Note & kSlideTargetBit) pattern.SlideTo(kEchoTrack, target, lead.Note & 0x7F, 1);
        else if (lead.Note) pattern.Note(kEchoTrack, target, lead.Instrument, lead.Note, volume);
    }
}

const char* const kThemeA1 =
    "A5 . . C6 . . E6 . . . D6 . C6 . . . "
    "C6 . . A5 . . F5 . . . G5 . A5 . . - "
    "G5 . . C6 . . E6 . . . D6 . E6 . . . "
    "D6 . . . . . B5 . . . - . G5 . B5 . ";
const char* const kThemeA2 =
    "C6 . . B5 . . A5 . . . E5 . A5 . . . "
    "A5 . . C6 . . F6 . . . E6 . C6 . . . "
    "E6 . . . D6 . C6 . . . G5 . C6 . . . "
    "B5 . . . . . ~D6 . . . . . - . . . ";
const char* const kThemeA3 =
    "E6 . . A6 . . G6 . . . E6 . C6 . . . "
    "F6 . . E6 . . C6 . . . A5 . C6 . . . "
    "G6 . . . E6 . C6 . . . D6 . E6 . . . "
    "D6 . . . B5 . . . G5 . . . - . . . ";
const char* const kThemeB1 =
    "D6 . . . . . ~F6 . . . E6 . D6 . . . "
    "F6 . . . . . D6 . . . ~Bb5 . . . . . "
    "G5 . . . Bb5 . . . D6 . . . G6 . . . "
    "E6 . . . C#6 . . . A5 . . . - . . . ";
const char* const kThemeB2 =
    "A5 . D6 . F6 . A6 . . . G6 . F6 . E6 . "
    "F6 . . . D6 . . . Bb5 . . . ~D6 . . . "
    "G6 . . F6 . . D6 . . . Bb5 . G5 . . . "
    "A5 . . . . . ~E6 . . . . . - . . . ";
const char* const kThemeC1 =
    "C6 . A5 . C6 . F6 . E6 . C6 . A5 . C6 . "
    "D6 . B5 . D6 . G6 . F6 . D6 . B5 . D6 . "
    "E6 . B5 . E6 . G6 . B6 . G6 . E6 . B5 . "
    "A6 . . . E6 . . . C6 . . . - . . . ";
const char* const kThemeC2 =
    "A6 . . G6 . . F6 . . . E6 . C6 . . . "
    "B6 . . A6 . . G6 . . . D6 . B5 . . . "
    "G6 . . . E6 . . . B5 . . . E6 . G6 . "
    "A6 . . . . . . . . . . . - . . . ";
const char* const kThemeGreet =
    "E6 . . . . . . . D6 . . . C6 . . . "
    "C6 . . . . . . . . . . . A5 . . . "
    "G5 . . . . . . . C6 . . . E6 . . . "
    "D6 . . . . . . . . . . . - . . . ";
const char* const kThemeFinal =
    "C6 . . A5 . . F5 . . . A5 . C6 . . . "
    "D6 . . B5 . . G5 . . . B5 . D6 . . . "
    "E6 . . . . . . . . . . . . . . . ";

// --- phrase recipes -------------------------------------------------------------------------------

enum class TDrums { None, HatsOnly, Breakdown, Build, Full, Drive };
enum class TBass { None, Offbeat, Driving, Sliding };
enum class TFill { None, SnareRoll };

// A recipe that MakePhrase turns into one pattern. The defaults describe a plain groove, so
// callers set only what differs. Rows should be a whole number of bars and at most four, since the
// writers take one chord for each bar.
struct TPhrase {
    std::array<TChord, 4> Chords;  // one a bar
    TDrums Drums = TDrums::Full;
    TBass Bass = TBass::Offbeat;
    bool Pad = true;
    int PadSwell = 0;  // volume gained per row from a quiet start, 0 for none
    const char* Lead = nullptr;
    int LeadVolume = 0;  // 0: the sample's own
    bool Echo = true;
    bool Arp = false;
    bool Bell = false;
    TFill Fill = TFill::None;
    bool Crash = false;
    bool Riser = false;  // the last two bars
    bool DownSweep = false;
    bool Tempo = false;  // restate the tempo in row 0
    int Rows = kPatternRows;
};

void WriteDrums(TPatternBuilder& p, const TPhrase& phrase) {
    const int bars = p.Rows() / kRowsPerBar;
    for (int bar = 0; bar < bars; ++bar) {
        const int base = bar * kRowsPerBar;
        // The fill replaces part of the last bar only, whatever the length of the phrase.
        const bool fillBar = phrase.Fill == TFill::SnareRoll && bar == bars - 1;
        for (int step = 0; step < kRowsPerBar; ++step) {
            const int row = base + step;
            switch (phrase.Drums) {
            case TDrums::None:
                break;
            case TDrums::HatsOnly:
                // The hats grow a little with each bar: 60, 68, 76, then 84 before the gain is
                // applied.
                if (step % 4 == 2) p.Note(kHatTrack, row, kClosedHat, N("C4"), 60 + 8 * bar);
                if (bar == 0 && step == 0) p.Note(kKickTrack, row, kKick, N("C4"), 120);
                break;
            case TDrums::Breakdown:
                if (step % 2 == 0) p.Note(kHatTrack, row, kClosedHat, N("C4"), step % 4 == 2 ? 70 : 40);
                if (step == 12 && bar % 2 == 1) p.Note(kSnareTrack, row, kSnare, N("C4"), 90);
                break;
            case TDrums::Build:
            case TDrums::Full:
            case TDrums::Drive: {
                const bool onBeat = step % 4 == 0;
                // The kick leaves out the last beat of a fill bar so that the snare roll stands
                // alone there.
                if (onBeat && !(fillBar && step == 12)) p.Note(kKickTrack, row, kKick, N("C4"));
                if (phrase.Drums == TDrums::Drive && step == 14 && bar % 2 == 1) p.Note(kKickTrack, row, kKick, N("C4"), 150);
                // In four bars the snare plays quarters for two bars, eighths for one and
                // sixteenths for the last. A two-bar build has no room for the middle stage and
                // goes from quarters straight to sixteenths.
                if (phrase.Drums == TDrums::Build) {
                    // Snares thicken bar by bar: quarters, eighths, then sixteenths.
                    const int every = bar < bars / 2 ? 4 : bar < bars - 1 ? 2 : 1;
                    // The volume follows the position in the whole pattern and not in the bar, so
                    // the rise has no steps at the bar lines: over 64 rows it climbs from 70 to 70
                    // + 8190 / 64 = 197, with integer division.
                    if (step % every == 0) p.Note(kSnareTrack, row, kSnare, N("C4"), 70 + (130 * (base + step)) / p.Rows());
                    if (step % 4 == 2) p.Note(kHatTrack, row, kOpenHat, N("C4"), 70);
                    // Leaves the switch, so a build gets none of the backbeat, ghost notes, fill
                    // or closed hats below.
                    break;
                }
                if (!fillBar && (step == 4 || step == 12)) p.Note(kSnareTrack, row, kSnare, N("C4"));
                // Ghost snare on the last sixteenth of odd bars: started past its attack, softer.
                if (!fillBar && step == 15 && bar % 2 == 1) {
                    p.Note(kSnareTrack, row, kSnare, N("C4"), 55);
                    p.SampleOffset(kSnareTrack, row, 3);
                }
                // The roll fills the second half of the bar, rising from 80 at step 8 to 185 at
                // step 15. Its first four hits start 512 into the sample, past the attack, and the
                // last four start at the beginning, so they also hit harder. The hats stay silent
                // meanwhile.
                if (fillBar && step >= 8) {
                    p.Note(kSnareTrack, row, kSnare, N("C4"), 80 + 15 * (step - 8));
                    if (step < 12) p.SampleOffset(kSnareTrack, row, 2);
                }
                if (!(fillBar && step >= 8)) {
                    if (step % 4 == 2) p.Note(kHatTrack, row, kOpenHat, N("C4"), 85);
                    else p.Note(kHatTrack, row, kClosedHat, N("C4"), step % 2 == 0 ? 75 : 45);
                }
                break;
            }
            }
        }
    }
    p.Pan(kHatTrack, 0, 150);
}

void WriteBass(TPatternBuilder& p, const TPhrase& phrase) {
    const int bars = p.Rows() / kRowsPerBar;
    for (int bar = 0; bar < bars; ++bar) {
        const int base = bar * kRowsPerBar;
        const int root = phrase.Chords[size_t(bar)].Bass;
        const bool fillBar = phrase.Fill == TFill::SnareRoll && bar == bars - 1;
        switch (phrase.Bass) {
        case TBass::None:
            break;
        case TBass::Offbeat:
            // Each note is held for two rows. The one at step 14 is ended in row 0 of the next
            // bar; in the last bar that row is outside the pattern and the note-off is dropped.
            for (int step = 2; step < kRowsPerBar; step += 4) {
                p.Note(kBassTrack, base + step, kBass, root);
                p.Off(kBassTrack, base + step + 2);
            }
            break;
        case TBass::Driving:
            for (int step = 0; step < kRowsPerBar; step += 2) {
                // Leaves the last beat of a fill bar to the snare roll, as the kick does.
                if (fillBar && step >= 12) break;
                const int note = step % 8 == 6 ? root + 12 : step == 14 ? root + 7 : root;
                // Notes on the beat use the sample's own volume and those between use 140. The
                // note-off one row later separates the repeated notes.
                p.Note(kBassTrack, base + step, kBass, note, step % 4 == 0 ? 0 : 140);
                p.Off(kBassTrack, base + step + 1);
            }
            break;
        case TBass::Sliding:
            p.Note(kBassTrack, base, kBass, root);
            // The glide climbs a fifth and relies on the root struck at the start of the bar as
            // its starting pitch, so that note has to be written first. It covers steps 6 and 7
            // and ends just before the octave at step 8.
            p.SlideTo(kBassTrack, base + 6, root + 7, 2);
            p.Note(kBassTrack, base + 8, kBass, root + 12, 140);
            p.Off(kBassTrack, base + 9);
            p.Note(kBassTrack, base + 10, kBass, root + 7);
            p.Note(kBassTrack, base + 12, kBass, root);
            p.Off(kBassTrack, base + 15);
            break;
        }
    }
}

void WritePad(TPatternBuilder& p, const TPhrase& phrase) {
    const int bars = p.Rows() / kRowsPerBar;
    const int startVolume = phrase.PadSwell ? 8 : 0;
    for (int bar = 0; bar < bars; ++bar) {
        // An unchanged chord is left ringing instead of being struck again. Only the pad notes are
        // compared, so a new bass root alone does not restart the pad.
        const bool same = bar > 0 && phrase.Chords[size_t(bar)].Pad == phrase.Chords[size_t(bar - 1)].Pad;
        if (same) continue;
        for (int v = 0; v < 3; ++v) {
            const int track = kPadTrack1 + v;
            // Each new chord starts at the level the swell should have reached by then, or the
            // rise would fall back at every bar. With a swell of 1 the bars start at 8 + 16 * bar:
            // 8, 24, 40 and 56 before the gain.
            const int volume = phrase.PadSwell ? std::min(254, startVolume + phrase.PadSwell * bar * kRowsPerBar) : 0;
            p.Note(track, bar * kRowsPerBar, kPad, phrase.Chords[size_t(bar)].Pad[size_t(v)], volume);
        }
    }
    // The slide covers every row, and the pans below then replace it in row 0. They must come
    // after it, or the voices would lose their positions.
    if (phrase.PadSwell)
        for (int v = 0; v < 3; ++v) p.VolumeSlide(kPadTrack1 + v, 0, p.Rows(), phrase.PadSwell);
    // Spread the three chord voices across the field.
    p.Pan(kPadTrack1, 0, 90);
    p.Pan(kPadTrack2, 0, 127);
    p.Pan(kPadTrack3, 0, 165);
}

void WriteArp(TPatternBuilder& p, const TPhrase& phrase) {
    static const int order[kRowsPerBar] = {0, 2, 1, 3, 2, 1, 3, 2, 0, 2, 1, 3, 2, 3, 1, 2};
    const int bars = p.Rows() / kRowsPerBar;
    for (int bar = 0; bar < bars; ++bar) {
        const TChord& chord = phrase.Chords[size_t(bar)];
        // The chord an octave up, plus its lowest note two octaves up as a fourth tone. For A3,
        // C4, E4 the tones are A4, C5, E5 and A5, and the order table opens the bar with A4, E5,
        // C5, A5.
        const int tones[4] = {chord.Pad[0] + 12, chord.Pad[1] + 12, chord.Pad[2] + 12, chord.Pad[0] + 24};
        for (int step = 0; step < kRowsPerBar; ++step) {
            const int row = bar * kRowsPerBar + step;
            p.Note(kArpTrack, row, kPluck, tones[order[step]], step % 4 == 0 ? 95 : 60);
            p.Pan(kArpTrack, row, step % 2 == 0 ? 70 : 185);  // ping-pong
        }
    }
}

void WriteBells(TPatternBuilder& p, const TPhrase& phrase) {
    const int bars = p.Rows() / kRowsPerBar;
    for (int bar = 0; bar < bars; ++bar) {
        const TChord& chord = phrase.Chords[size_t(bar)];
        const int base = bar * kRowsPerBar;
        // The bells step down in volume through the bar, on steps 0, 6 and 12. For A3, C4, E4 they
        // sound E5, C5 and then A5.
        p.Note(kFx2Track, base, kBell, chord.Pad[2] + 12, 80);
        p.Note(kFx2Track, base + 6, kBell, chord.Pad[1] + 12, 55);
        p.Note(kFx2Track, base + 12, kBell, chord.Pad[0] + 24, 45);
    }
    p.Pan(kFx2Track, 0, 170);
}

TPatternDescription MakePhrase(const TPhrase& phrase, const std::vector<TSampleDescription>& samples) {
    TPatternBuilder p(phrase.Rows, samples);
    // A tick rate stays in force across patterns, so the opening pattern has to state the tempo.
    // Otherwise a replay would start at the rate left by the end of the tail.
    if (phrase.Tempo) p.Tempo(0, kTempoBpm);
    WriteDrums(p, phrase);
    WriteBass(p, phrase);
    if (phrase.Pad) WritePad(p, phrase);
    if (phrase.Arp) WriteArp(p, phrase);
    if (phrase.Bell) WriteBells(p, phrase);
    if (phrase.Lead) {
        WriteMelody(p, kLeadTrack, kLead, phrase.Lead, phrase.LeadVolume);
        p.Pan(kLeadTrack, 0, 105);
        if (phrase.Echo) {
            // Must follow WriteMelody, whose cells it copies.
            WriteEcho(p, 3, 45);
            p.Pan(kEchoTrack, 0, 200);
        }
    }
    if (phrase.Crash) p.Note(kFxTrack, 0, kCrash, N("C4"));
    // Crash and riser share a track. In a 64-row phrase the riser starts in row 32, clear of the
    // crash, but in a two-bar phrase it starts in row 0 and would replace it.
    if (phrase.Riser) p.Note(kFxTrack, p.Rows() - 2 * kRowsPerBar, kRiser, N("C4"));
    // The bells also open in row 0 of this track, so they take precedence over the sweep.
    if (phrase.DownSweep && !phrase.Bell) p.Note(kFx2Track, 0, kDownSweep, N("C4"));
    return p.Take();
}

// The last phrase: F, G, then A minor held while the tempo falls away, so that the final chord of
// the tail lands on kFadeStartSeconds. `slowestTicks` sets how far the ritardando goes.
TPatternDescription MakeFinalPhrase(const std::vector<TSampleDescription>& samples, double slowestTicks) {
    TPhrase phrase;
    phrase.Chords = {Chord("F2", "A3", "C4", "F4"), Chord("G2", "G3", "B3", "D4"), Chord("A1", "A3", "C4", "E4"),
                     Chord("A1", "A3", "C4", "E4")};
    // Three bars are written, so the fourth chord is not read. The third bar is both the snare
    // fill and the one that slows down.
    phrase.Rows = 3 * kRowsPerBar;
    phrase.Drums = TDrums::Full;
    phrase.Fill = TFill::SnareRoll;
    phrase.Bass = TBass::Driving;
    phrase.Lead = kThemeFinal;
    TPatternDescription pattern = MakePhrase(phrase, samples);
    const double normalTicks = kTempoBpm * 4.0 * kDmfTicksPerRow / 60.0;
    for (int i = 0; i < kRowsPerBar; ++i) {
        // The square makes the slowdown gentle at first and steep at the end. At i = 7, x is 0.5
        // and a quarter of the drop has happened; at i = 15 the rate equals slowestTicks. Each row
        // is rounded to a whole tick rate, so the tempo falls in small steps.
        const double x = (i + 1.0) / kRowsPerBar;
        const double ticks = normalTicks + (slowestTicks - normalTicks) * x * x;
        pattern.GlobalCell(2 * kRowsPerBar + i) = TGlobalSector{kGlobalTickRate, uint8_t(std::clamp(int(std::lround(ticks)) - 1, 0, 255))};
    }
    return pattern;
}

// The final chord rings out under the demo's fade. The last row sets the fastest tick: the song
// stops one tick into it, and a short tick there keeps both the measured length and the wait before
// a replay's first row small.
constexpr int kTailTicksPerSecond = 10;
TPatternDescription MakeTail(const std::vector<TSampleDescription>& samples, int ringRows) {
    // One row more than the ring, to carry the note-offs and the fast tick. ringRows must be at
    // least 1; ComposeSong passes 2 or more.
    TPatternBuilder p(ringRows + 1, samples);
    p.TickRate(0, kTailTicksPerSecond);
    p.TickRate(ringRows, 256);
    p.Note(kKickTrack, 0, kKick, N("C4"));
    p.Note(kBassTrack, 0, kBass, N("A1"), 200);
    // The slides start in row 1, leaving row 0 to the strike, and stop before the closing row.
    p.VolumeSlide(kBassTrack, 1, ringRows - 1, -14);
    const int pad[3] = {N("A3"), N("C4"), N("E4")};
    for (int v = 0; v < 3; ++v) {
        p.Note(kPadTrack1 + v, 0, kPad, pad[v], 90);
        p.VolumeSlide(kPadTrack1 + v, 1, ringRows - 1, -6);
    }
    p.Note(kLeadTrack, 0, kLead, N("A5"), 100);
    p.VolumeSlide(kLeadTrack, 1, ringRows - 1, -7);
    p.Note(kFxTrack, 0, kCrash, N("C4"));
    p.Note(kFx2Track, 0, kBell, N("A6"), 90);
    p.Note(kArpTrack, 0, kPluck, N("E5"), 80);
    // Every track is ended, including the snare, hats and echo, which have no note in the tail but
    // may still be ringing from the phrase before.
    for (int track = 0; track < kTrackCount; ++track) p.Off(track, ringRows);
    return p.Take();
}

// --- the arrangement -------------------------------------------------------------------------------

struct TArrangedSection {
    const char* Name;
    std::vector<int> Patterns;
};

// Pattern numbers used by the arrangement.
enum : int {
    // The values are indexes into the song's pattern list as well as the numbers in the order
    // list, so the count must stay last.
    kIntroPads, kIntroHats, kIntroBuild,
    kGrooveA, kGrooveA1, kGrooveA2, kGrooveA3Fill,
    kGrooveB, kGrooveB1, kGrooveB2Fill,
    kGrooveC, kGrooveC1, kGrooveC2Fill,
    kBreak, kBreakLead, kBreakBuild,
    kGrooveA1Arp, kOutroCalm,
    kFinalPhrase, kTail,
    kPatternCountTotal
};

// The last two entries in playing order must remain kFinalPhrase and kTail, because ComposeSong
// finds them by counting back from the end of the order list. Patterns may repeat, so the song has
// 30 orders but only 20 patterns.
const std::vector<TArrangedSection>& Arrangement() {
    static const std::vector<TArrangedSection> sections = {
        {"logo", {kIntroPads, kIntroHats, kIntroBuild}},
        {"scene 1", {kGrooveA, kGrooveA1, kGrooveA2, kGrooveA3Fill}},
        {"scene 2", {kGrooveB, kGrooveB1, kGrooveB, kGrooveB2Fill}},
        {"scene 3", {kGrooveC, kGrooveC1, kGrooveC, kGrooveC2Fill}},
        {"greetings", {kBreak, kBreakLead, kBreak, kBreakBuild}},
        {"scene 4", {kGrooveA1Arp, kGrooveA2, kGrooveA1Arp, kGrooveA3Fill}},
        {"end scroller", {kGrooveA, kOutroCalm, kGrooveA1, kGrooveA2, kGrooveA3Fill, kFinalPhrase}},
        {"final chord", {kTail}},
    };
    return sections;
}

std::vector<TPatternDescription> ComposePatterns(const std::vector<TSampleDescription>& samples) {
    const std::array<TChord, 4> progA = {Chord("A1", "A3", "C4", "E4"), Chord("F1", "A3", "C4", "F4"),
                                         Chord("C2", "G3", "C4", "E4"), Chord("G1", "G3", "B3", "D4")};
    const std::array<TChord, 4> progB = {Chord("D2", "A3", "D4", "F4"), Chord("Bb1", "Bb3", "D4", "F4"),
                                         Chord("G1", "G3", "Bb3", "D4"), Chord("A1", "A3", "C#4", "E4")};
    const std::array<TChord, 4> progC = {Chord("F1", "A3", "C4", "F4"), Chord("G1", "G3", "B3", "D4"),
                                         Chord("E2", "G3", "B3", "E4"), Chord("A1", "A3", "C4", "E4")};
    // The final phrase and the tail stay empty here; ComposeSong fills them once it can measure
    // the song.
    std::vector<TPatternDescription> patterns(kPatternCountTotal);
    // The phrase is passed by value, so one recipe can be altered and rendered again below.
    // Settings carry over between those calls: the driving bass set for kGrooveA2 also applies to
    // kGrooveA3Fill.
    auto make = [&](int number, TPhrase phrase) { patterns[size_t(number)] = MakePhrase(phrase, samples); };

    TPhrase intro{progA};
    intro.Drums = TDrums::None;
    intro.Bass = TBass::None;
    intro.PadSwell = 1;
    intro.Bell = true;
    intro.Tempo = true;
    make(kIntroPads, intro);
    intro.PadSwell = 0;
    intro.Drums = TDrums::HatsOnly;
    intro.Arp = true;
    intro.Bell = false;
    intro.Tempo = false;
    make(kIntroHats, intro);
    // Only two chords are given and the others are zero, so the length has to be cut to two bars
    // to match.
    TPhrase build{{progA[2], progA[3]}};
    build.Rows = 2 * kRowsPerBar;
    build.Drums = TDrums::Build;
    build.Bass = TBass::None;
    build.Riser = true;
    build.Arp = true;
    make(kIntroBuild, build);

    TPhrase groove{progA};
    groove.Crash = true;
    groove.DownSweep = true;
    make(kGrooveA, groove);
    groove.Crash = groove.DownSweep = false;
    groove.Lead = kThemeA1;
    make(kGrooveA1, groove);
    groove.Lead = kThemeA2;
    groove.Bass = TBass::Driving;
    make(kGrooveA2, groove);
    groove.Lead = kThemeA3;
    groove.Fill = TFill::SnareRoll;
    groove.Riser = true;
    make(kGrooveA3Fill, groove);
    TPhrase arp{progA};
    arp.Lead = kThemeA1;
    arp.Arp = true;
    arp.Crash = true;
    arp.Bass = TBass::Driving;
    arp.Drums = TDrums::Drive;
    make(kGrooveA1Arp, arp);
    TPhrase calm{progA};
    calm.Drums = TDrums::Breakdown;
    calm.Lead = kThemeGreet;
    calm.Arp = true;
    make(kOutroCalm, calm);

    TPhrase dark{progB};
    dark.Bass = TBass::Sliding;
    dark.Drums = TDrums::Drive;
    dark.Crash = true;
    dark.DownSweep = true;
    make(kGrooveB, dark);
    dark.Crash = dark.DownSweep = false;
    dark.Lead = kThemeB1;
    make(kGrooveB1, dark);
    dark.Lead = kThemeB2;
    dark.Fill = TFill::SnareRoll;
    dark.Riser = true;
    make(kGrooveB2Fill, dark);

    TPhrase flight{progC};
    flight.Bass = TBass::Driving;
    flight.Drums = TDrums::Drive;
    flight.Arp = true;
    flight.Crash = true;
    make(kGrooveC, flight);
    flight.Crash = false;
    flight.Lead = kThemeC1;
    make(kGrooveC1, flight);
    flight.Lead = kThemeC2;
    flight.Fill = TFill::SnareRoll;
    flight.Riser = true;
    make(kGrooveC2Fill, flight);

    TPhrase greet{progA};
    greet.Drums = TDrums::Breakdown;
    greet.Bass = TBass::None;
    greet.Arp = true;
    greet.Bell = true;
    greet.Crash = true;
    make(kBreak, greet);
    greet.Crash = false;
    greet.Bell = false;
    greet.Lead = kThemeGreet;
    greet.Bass = TBass::Offbeat;
    make(kBreakLead, greet);
    TPhrase rise{progA};
    rise.Drums = TDrums::Build;
    rise.Bass = TBass::Offbeat;
    rise.Arp = true;
    rise.Riser = true;
    make(kBreakBuild, rise);
    return patterns;
}

void SetOrders(TModuleDescription& song) {
    song.Orders.clear();
    for (const TArrangedSection& section : Arrangement())
        for (int pattern : section.Patterns) song.Orders.push_back(uint16_t(pattern));
    // Playback ends with the last order, the tail; OrderStartSeconds uses the same limit.
    song.LoopEnd = uint16_t(song.Orders.size() - 1);
}

}  // namespace

// Adds up the bytes of all orders before the given one. An order beyond the last gives the length
// of the whole song, which is how SongSections gets its end mark.
double OrderStartSeconds(const TModuleDescription& song, int order) {
    // The player's own tick arithmetic, so rounding to whole frames matches what it will play.
    int32_t bytesPerTick = kDmfDefaultBytesPerTick;
    // The total is kept in whole bytes and divided only once, so no rounding error builds up over
    // the rows.
    uint64_t bytes = 0;
    const int lastOrder = std::min<int>(song.LoopEnd, int(song.Orders.size()) - 1);
    for (int o = 0; o <= lastOrder && o < order; ++o) {
        const TPatternDescription& pattern = song.Patterns.at(song.Orders[size_t(o)]);
        // The high four bits are the rows in a beat, with small values replaced by four. At 125
        // BPM and four rows a beat a row lasts 60 / 500 = 0.12 seconds, so a 64-row pattern takes
        // about 7.68.
        const int beat = (pattern.BeatByte < 0x20 ? 0x40 : pattern.BeatByte) >> 4;
        for (int row = 0; row < pattern.RowCount; ++row) {
            if (size_t(row) < pattern.Global.size()) {
                const TGlobalSector& cell = pattern.Global[size_t(row)];
                // A command takes effect from its own row, so it is applied before the row is
                // counted. The new value then holds through later patterns until another command
                // changes it.
                if (cell.Command == kGlobalTickRate) bytesPerTick = TModulePlayer::TickBytes(cell.Param + 1, bytesPerTick);
                else if (cell.Command == kGlobalBpm) bytesPerTick = TModulePlayer::TickBytes(double(cell.Param) * beat * kDmfTicksPerRow / 60.0, bytesPerTick);
            }
            // The song stops one tick into its final row, so only that tick counts.
            const bool songsLastRow = o == lastOrder && row == pattern.RowCount - 1;
            bytes += uint64_t(bytesPerTick) * (songsLastRow ? 1 : kDmfTicksPerRow);
        }
    }
    return double(bytes) / kDmfBytesPerSecond;
}

std::vector<TSongSection> SongSections(const TModuleDescription& song) {
    std::vector<TSongSection> out;
    int order = 0;
    // Start orders come from counting the arrangement's patterns, so the song's orders must have
    // been built by SetOrders.
    for (const TArrangedSection& section : Arrangement()) {
        out.push_back(TSongSection{section.Name, order, OrderStartSeconds(song, order)});
        order += int(section.Patterns.size());
    }
    out.push_back(TSongSection{"end", order, OrderStartSeconds(song, order)});
    return out;
}

TModuleDescription ComposeSong(uint32_t seed) {
    TModuleDescription song;
    song.SongName = "Plosk";
    song.Composer = "Tarvex musicgen";
    song.Message = "Composed and synthesized by the Tarvex music generator, seed " + std::to_string(seed) + ".";
    song.Samples = SynthesizeInstruments(seed);
    song.Patterns = ComposePatterns(song.Samples);
    SetOrders(song);

    // The final phrase's ritardando is chosen so that the tail (the final chord) starts at the fade,
    // then the tail gets as many slow rows as reach the end of the demo.
    const int finalOrder = int(song.Orders.size()) - 2;
    // The final phrase is the last order but one. Each trial is stored in the song before
    // measuring, because OrderStartSeconds reads the patterns there. The tail is still empty,
    // which does no harm, as only orders before it are summed.
    double bestError = 1e9, bestSlowest = 0;
    for (double slowest = 33.0; slowest >= 6.0; slowest -= 0.25) {
        song.Patterns[kFinalPhrase] = MakeFinalPhrase(song.Samples, slowest);
        const double error = std::fabs(OrderStartSeconds(song, finalOrder + 1) - kFadeStartSeconds);
        // The comparison is strict, so of equally good trials the first, which slows down least,
        // is kept.
        if (error < bestError) bestError = error, bestSlowest = slowest;
    }
    // The search leaves its last trial in the song, so the best one has to be built again before
    // the tail's start is measured.
    song.Patterns[kFinalPhrase] = MakeFinalPhrase(song.Samples, bestSlowest);
    const double tailStart = OrderStartSeconds(song, finalOrder + 1);
    const double rowSeconds = double(kDmfTicksPerRow) / kTailTicksPerSecond;
    // Rounds to the nearest whole row, so the end can miss the target by about half a slow row.
    // The minimum of 2 leaves at least one row for the volume slides even if little time remains.
    const int ringRows = std::max(2, int(std::lround((kDemoEndSeconds - tailStart) / rowSeconds)));
    song.Patterns[kTail] = MakeTail(song.Samples, ringRows);
    return song;
}
