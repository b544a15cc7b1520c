// The track editor's model and its save: command sequences checked against the parameter file
// they save, undo and redo, the limits a command is refused by, saves that fail part way (a
// read-only folder, a full disk) and the recovery folder.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <iterator>
#include <limits>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "common/Stream.h"
#include "timeline/ParameterFile.h"
#include "timeline/ParameterFileText.h"
#include "timeline/TimelineEdit.h"
#include "timeline/TimelineSave.h"

namespace fs = std::filesystem;

namespace {

// "Fade" runs from 10 s to 20 s; its "Alpha" goes 0 .. 1 with a key at each end, its "Height"
// (-10 .. 10) has one key at the middle.
std::unique_ptr<TTrackSet> FadeEffect() {
    auto set = std::make_unique<TTrackSet>();
    set->Name = "Fade";
    // These fields count tenths of a second, so 100 and 200 are 10 s and 20 s. TRetime takes the
    // same tenths, while TInsertKey and TMoveKey take seconds; mixing the two is an easy slip when
    // adding a case.
    set->StartTime = 100;
    set->EndTime = 200;
    auto alpha = std::make_unique<TEffectParameter>("Alpha", 0.0f, 1.0f);
    auto height = std::make_unique<TEffectParameter>("Height", -10.0f, 10.0f, "m");
    for (TEffectParameter* track : {alpha.get(), height.get()}) {
        track->TrackStart = 100;
        track->TrackEnd = 200;
    }
    // The real keys sit in slots 1 to KeyCount; slot 0 repeats the first and slot KeyCount + 1 the
    // last. A key's time runs 0 .. 500 over the track's span and its value is a percentage of the
    // range, so {500, 100} is 20 s at Alpha 1.0.
    alpha->KeyCount = 2;
    alpha->Keys[1] = {0, 0};
    alpha->Keys[2] = {500, 100};
    alpha->Keys[0] = alpha->Keys[1];
    alpha->Keys[3] = alpha->Keys[2];
    height->KeyCount = 1;
    height->Keys[1] = {250, 50};
    // With a single key both end copies equal it. {250, 50} is halfway through the span and
    // halfway up the range: 15 s, and 0 in -10 .. 10.
    height->Keys[0] = height->Keys[2] = height->Keys[1];
    // The tracks are handed over last because alpha and height are null after the move; everything
    // that reads or fills them has to stand above. The order of these two calls also fixes the
    // track indices A and H.
    set->Parameters.Add(std::move(alpha));
    set->Parameters.Add(std::move(height));
    return set;
}

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened gives an empty
// string, not an error, so a comparison with known content is what shows that the file is there.
std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The saved parameter file as datdump prints it.
std::string SavedText(const fs::path& path) {
    TFileStream stream(path.string(), TFileStream::TMode::OpenRead);
    return ParameterFileToText(ReadParameterFile(stream, path.string()));
}

// The lines of a text form that say the timing and the keys of one track.
std::string TimingAndKeys(const std::string& text, const std::string& track) {
    // Every "track" line switches inTrack on or off, so key lines count only between the wanted
    // track's header and the next one. The closing quote is part of the match, so "Alpha" would
    // not also take a track whose name merely begins that way. "start" and "end" lines are kept
    // wherever they stand, in file order.
    std::istringstream in(text);
    std::string line, out;
    bool inTrack = false;
    while (std::getline(in, line)) {
        if (line.rfind("start ", 0) == 0 || line.rfind("end ", 0) == 0) out += line + "\n";
        if (line.rfind("track ", 0) == 0) inTrack = line.rfind("track \"" + track + "\"", 0) == 0;
        if (inTrack && line.rfind("key ", 0) == 0) out += line + "\n";
    }
    return out;
}

class TempFolder {
public:
    // The process id keeps test programs running side by side apart, and the tag keeps folders
    // within one test apart. Two live objects with the same tag in one process would share a path,
    // and the second would wipe the first's content.
    explicit TempFolder(const std::string& tag)
        : path_(fs::temp_directory_path() / ("tarvex_edit_" + tag + "_" + std::to_string(getpid()))) {
        // Clears what an earlier, interrupted run with the same process id may have left, so each
        // test begins with an empty folder.
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~TempFolder() {
        // The error_code form reports a failure without throwing; an exception leaving a
        // destructor would end the whole test program.
        std::error_code code;
        fs::remove_all(path_, code);
    }
    const fs::path& Path() const { return path_; }

private:
    fs::path path_;
};

// Empty tag types: they carry no data and exist so that an undo, a redo or a save can stand in a
// step list beside the edit commands and be told apart by type.
struct TUndo {};
struct TRedo {};
struct TSave {};
using TStep = std::variant<TEditCommand, TUndo, TRedo, TSave>;

// One row of the table test. Expected describes the file, not the model: in "an edit after the
// last save is unsaved" the deleted key is still listed, because the delete came after the last
// save.
struct TSequence {
    const char* Name;
    std::vector<TStep> Steps;
    const char* Expected;  // timing and Alpha's keys in the last saved file
    int UnsavedAfter;
};

// F and A are both 0 but index different things: F the effects given to the model, A and H the
// tracks in the order FadeEffect adds them.
constexpr int F = 0;  // the effect
constexpr int A = 0;  // Alpha
constexpr int H = 1;  // Height

}  // namespace

TEST(TimelineEdit, CommandSequencesSaveTheFileTheyDescribe) {
    // Expected key times come from (seconds - start) / span * 500: 15 s in 10 .. 20 s is 250 and
    // 17 s is 350, while 2.5 s after the retime to 0 .. 10 s is 125. Key indices are positions at
    // that moment: inserting 12 s after 15 s makes the 12 s key number 1, so that is the one moved
    // to 17 s, keeping its value of 25 %.
    const std::vector<TSequence> table = {
        {"insert at the middle",
         {edit::TInsertKey{F, A, 15.0, 0.5f}, TSave{}},
         "start 100\nend 200\nkey 0 0\nkey 250 50\nkey 500 100\n", 0},
        {"move a key past its neighbour reorders the track",
         {edit::TInsertKey{F, A, 15.0, 0.5f}, edit::TInsertKey{F, A, 12.0, 0.25f},
          edit::TMoveKey{F, A, 1, 17.0, std::nullopt}, TSave{}},
         "start 100\nend 200\nkey 0 0\nkey 250 50\nkey 350 25\nkey 500 100\n", 0},
        {"move only the value",
         {edit::TMoveKey{F, A, 1, std::nullopt, 0.75f}, TSave{}},
         "start 100\nend 200\nkey 0 0\nkey 500 75\n", 0},
        {"set a value exactly",
         {edit::TSetKeyValue{F, A, 0, 0.125f}, TSave{}},
         "start 100\nend 200\nkey 0 12.5\nkey 500 100\n", 0},
        {"delete down to no key",
         {edit::TDeleteKey{F, A, 1}, edit::TDeleteKey{F, A, 0}, TSave{}},
         "start 100\nend 200\n", 0},
        {"retime keeps the keys' positions",
         {edit::TRetime{F, 50, 250}, TSave{}},
         "start 50\nend 250\nkey 0 0\nkey 500 100\n", 0},
        {"a key after a retime lands in the new span",
         {edit::TRetime{F, 0, 100}, edit::TInsertKey{F, A, 2.5, 1.0f}, TSave{}},
         "start 0\nend 100\nkey 0 0\nkey 125 100\nkey 500 100\n", 0},
        {"undo after a save makes the effect unsaved, and saving it writes the old keys",
         {edit::TInsertKey{F, A, 15.0, 0.5f}, TSave{}, TUndo{}, TSave{}},
         "start 100\nend 200\nkey 0 0\nkey 500 100\n", 0},
        {"redo across saves",
         {edit::TInsertKey{F, A, 15.0, 0.5f}, TSave{}, TUndo{}, TSave{}, TRedo{}, TSave{}},
         "start 100\nend 200\nkey 0 0\nkey 250 50\nkey 500 100\n", 0},
        {"an edit after the last save is unsaved",
         {edit::TRetime{F, 100, 300}, TSave{}, edit::TDeleteKey{F, A, 0}},
         "start 100\nend 300\nkey 0 0\nkey 500 100\n", 1},
        {"undo back to the saved state is saved again",
         {TSave{}, edit::TInsertKey{F, A, 15.0, 0.5f}, edit::TRetime{F, 0, 50}, TUndo{}, TUndo{}},
         "start 100\nend 200\nkey 0 0\nkey 500 100\n", 0},
    };
    for (const TSequence& sequence : table) {
        SCOPED_TRACE(sequence.Name);
        // A new folder for each sequence, removed at the end of the iteration. The check below for
        // whether Fade.dat exists relies on this: a file left by an earlier row would be read as
        // this row's save.
        TempFolder folder("table");
        auto effect = FadeEffect();
        // The model works on the effect through a plain pointer, so the effect is declared first
        // and is destroyed after the model. Keep that order.
        TTimelineEdit model({effect.get()});
        for (const TStep& step : sequence.Steps) {
            if (const auto* command = std::get_if<TEditCommand>(&step)) {
                const TEditResult result = model.Apply(*command);
                EXPECT_TRUE(result.Ok) << result.Error;
            } else if (std::holds_alternative<TUndo>(step)) {
                EXPECT_TRUE(model.Undo().Ok);
            } else if (std::holds_alternative<TRedo>(step)) {
                EXPECT_TRUE(model.Redo().Ok);
            } else {
                const TSaveResult saved = SaveEdits(model, {folder.Path().string(), ""});
                EXPECT_TRUE(saved.Ok) << saved.Message;
            }
        }
        EXPECT_EQ(model.UnsavedCount(), sequence.UnsavedAfter);
        const fs::path file = folder.Path() / "Fade.dat";
        if (fs::exists(file)) {
            EXPECT_EQ(TimingAndKeys(SavedText(file), "Alpha"), sequence.Expected);
        } else {
            // Nothing was ever unsaved at a save: the tracks in memory are what the file would say.
            EXPECT_EQ(TimingAndKeys(ParameterFileToText([&] {
                          // The effect is written to bytes and read back so that it takes the same
                          // path as a saved file, and the text can be compared with the same
                          // Expected string.
                          TMemoryStream s(WriteParameterFile(*effect));
                          return ReadParameterFile(s, "Fade.dat");
                      }()),
                                    "Alpha"),
                      sequence.Expected);
        }
    }
}

TEST(TimelineEdit, RefusedCommandsChangeNothing) {
    auto effect = FadeEffect();
    TTimelineEdit model({effect.get()});
    // Taken once, before all the cases, and compared once after them. The cases share one model,
    // so any that slipped through would show in the final comparison and could also change what
    // later cases meet.
    const TEffectTracksState before = model.Snapshot(F);
    struct TCase {
        const char* Name;
        TEditCommand Command;
        const char* Error;  // a part of the message
    };
    // Each command breaks one rule and is otherwise valid, so the message tells which check
    // refused it. Alpha already has a key at 20 s, Height's only key is number 0, and the tracks
    // are 0 and 1. The NaN case matters because NaN compares false with both bounds: a test of the
    // form "below the minimum or above the maximum" would let it through.
    const std::vector<TCase> cases = {
        {"value above the range", edit::TInsertKey{F, H, 15.0, 10.5f}, "outside \"Height\"'s range -10 .. 10"},
        {"value not a number", edit::TSetKeyValue{F, A, 0, std::nanf("")}, "range"},
        {"time before the effect", edit::TInsertKey{F, A, 9.9, 0.5f}, "outside \"Fade\"'s span 10 .. 20 s"},
        {"time after the effect", edit::TMoveKey{F, A, 0, 20.5, std::nullopt}, "span"},
        {"a key at an existing key's time", edit::TInsertKey{F, A, 20.0, 0.5f}, "already"},
        {"no such effect", edit::TInsertKey{1, A, 15.0, 0.5f}, "no such effect"},
        {"no such track", edit::TDeleteKey{F, 2, 0}, "no such track"},
        {"no such key", edit::TDeleteKey{F, H, 1}, "no such key"},
        {"end before start", edit::TRetime{F, 200, 100}, "before the end"},
        {"negative start", edit::TRetime{F, -1, 100}, "at least 0"},
        {"tracks of another effect", edit::TLoadTracks{F, TEffectTracksState{100, 200, {}}}, "other tracks"},
        {"tracks with an empty span", edit::TLoadTracks{F, [&] {
             // Starts from the real snapshot so that the track list fits and only the span can be
             // at fault. Start and end both become 100: an equal end is refused, not just an
             // earlier one.
             TEffectTracksState state = before;
             state.EndTime = state.StartTime;
             return state;
         }()}, "before the end"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const TEditResult result = model.Apply(c.Command);
        EXPECT_FALSE(result.Ok);
        EXPECT_NE(result.Error.find(c.Error), std::string::npos) << result.Error;
    }
    EXPECT_EQ(model.Snapshot(F), before);
    EXPECT_FALSE(model.CanUndo());
    EXPECT_EQ(model.UnsavedCount(), 0);
}

TEST(TimelineEdit, TheTwoHundredAndFirstKeyIsAnError) {
    auto effect = FadeEffect();
    TTimelineEdit model({effect.get()});
    // Height has one key at 15 s; 199 more fill it, spread over the span.
    for (int k = 0; k < 199; ++k) {
        // The times run from 10.01 s to 19.91 s, all inside the span. Around the existing key they
        // go 14.96 s (k = 99) and 15.01 s (k = 100), so no insert is refused for sharing a key's
        // time.
        const double seconds = 10.01 + 0.05 * k;  // never on the key at 15 s
        ASSERT_TRUE(model.Apply(edit::TInsertKey{F, H, seconds, 1.0f}).Ok) << k;
    }
    EXPECT_EQ(model.KeyCount(F, H), kMaxKeyCount);
    // 19.99 s is within the span and free, and 1.0 is within the range, so the count is the only
    // ground for refusing this key.
    const TEditResult full = model.Apply(edit::TInsertKey{F, H, 19.99, 1.0f});
    EXPECT_FALSE(full.Ok);
    EXPECT_NE(full.Error.find("already holds 200 keys"), std::string::npos) << full.Error;
    EXPECT_EQ(model.KeyCount(F, H), kMaxKeyCount);
}

TEST(TimelineEdit, TheTracksFollowEveryEditAtOnceInTheirOwnUnits) {
    auto effect = FadeEffect();
    TTimelineEdit model({effect.get()});
    // A reference into the live effect: the checks through it see what an edit did to the track
    // itself, beside what the model answers.
    const TEffectParameter& height = effect->Parameters.Items(H);
    // A key set at a time and value is read back there exactly, in the parameter's own units.
    const TEditResult inserted = model.Apply(edit::TInsertKey{F, H, 11.0, -7.5f});
    ASSERT_TRUE(inserted.Ok);
    // The result gives the new key's position in time order: 11 s lies before the key at 15 s, so
    // it is 0 and the old key becomes 1.
    EXPECT_EQ(inserted.Key, 0);
    // The track is asked in tenths of a second (110), the model in seconds (11.0). Stored, the key
    // is at 50 of 500 with 12.5 %, which is -7.5 in -10 .. 10.
    EXPECT_FLOAT_EQ(height.ValueAt(110.0f), -7.5f);
    EXPECT_FLOAT_EQ(*model.ValueAt(F, H, 11.0), -7.5f);
    EXPECT_DOUBLE_EQ(model.KeySeconds(F, H, 0), 11.0);
    EXPECT_EQ(model.FindKey(F, H, 11.0), 0);
    // 25 s is after the effect's end at 20 s; outside the span there is no value at all, not the
    // last key's value held on.
    EXPECT_FALSE(model.ValueAt(F, H, 25.0).has_value());
    // The curve's end copies follow the first and last key (the smooth curve reads them).
    EXPECT_EQ(height.Keys[0].Time, height.Keys[1].Time);
    // There are two keys now, so the last one is in slot 2 and its copy in slot 3.
    EXPECT_EQ(height.Keys[3].Value, height.Keys[2].Value);
    // A retime stretches the keys with the effect: the key halfway stays halfway.
    const TEditResult retimed = model.Apply(edit::TRetime{F, 0, 400});
    ASSERT_TRUE(retimed.Ok);
    EXPECT_TRUE(retimed.TimingChanged);
    // The effect now runs 0 .. 40 s, so the key stored at 250 of 500 has gone from 15 s to 20 s
    // without its stored time changing.
    EXPECT_FLOAT_EQ(*model.ValueAt(F, H, 20.0), 0.0f);  // the middle key (50 %) of -10 .. 10
    EXPECT_DOUBLE_EQ(model.KeySeconds(F, H, 1), 20.0);
    // Undo reports a timing change just as the command did, so a caller can treat both alike. The
    // effect's times and each track's own span have to return together, which the next two checks
    // look at.
    EXPECT_TRUE(model.Undo().TimingChanged);
    EXPECT_EQ(effect->StartTime, 100);
    EXPECT_EQ(height.TrackEnd, 200.0f);
}

TEST(TimelineEdit, ADragIsOneUndoStep) {
    auto effect = FadeEffect();
    TTimelineEdit model({effect.get()});
    // A key dragged with the mouse: many moves, one step.
    model.BeginGroup();
    // Each move is applied at once; the group affects only how undo counts them. The undo below
    // must therefore land on 15 s, the place before the drag, and not on 12 s, the move before the
    // last.
    for (double seconds : {11.0, 12.0, 13.0})
        ASSERT_TRUE(model.Apply(edit::TMoveKey{F, H, 0, seconds, std::nullopt}).Ok);
    model.EndGroup();
    EXPECT_DOUBLE_EQ(model.KeySeconds(F, H, 0), 13.0);
    ASSERT_TRUE(model.Undo().Ok);
    EXPECT_DOUBLE_EQ(model.KeySeconds(F, H, 0), 15.0);
    EXPECT_FALSE(model.CanUndo());

    // A group over two effects in turn (a camera drag while play moves on to the next camera) is
    // undone and redone whole, in order, and says the timing changed when one command retimed.
    auto first = FadeEffect();
    auto second = FadeEffect();
    second->Name = "Second";
    TTimelineEdit two({first.get(), second.get()});
    two.BeginGroup();
    // The retime of the second effect falls between moves of the first one's key, so the group
    // cannot be kept as one before-and-after pair for a single effect. The key goes 15, 11, 12, 14
    // s; undo must end at 15 and redo at 14 with the value 2.
    ASSERT_TRUE(two.Apply(edit::TMoveKey{F, H, 0, 11.0, std::nullopt}).Ok);
    ASSERT_TRUE(two.Apply(edit::TRetime{1, 100, 300}).Ok);
    ASSERT_TRUE(two.Apply(edit::TMoveKey{F, H, 0, 12.0, std::nullopt}).Ok);
    ASSERT_TRUE(two.Apply(edit::TMoveKey{F, H, 0, 14.0, 2.0f}).Ok);
    two.EndGroup();
    const TEditResult undone = two.Undo();
    ASSERT_TRUE(undone.Ok);
    EXPECT_TRUE(undone.TimingChanged);
    EXPECT_DOUBLE_EQ(two.KeySeconds(F, H, 0), 15.0);
    EXPECT_EQ(second->EndTime, 200);
    EXPECT_FALSE(two.CanUndo());
    // Undoing back to the state the model began with leaves nothing to save; what counts is the
    // difference from the saved state, not that commands were applied.
    EXPECT_EQ(two.UnsavedCount(), 0);
    ASSERT_TRUE(two.Redo().Ok);
    EXPECT_DOUBLE_EQ(two.KeySeconds(F, H, 0), 14.0);
    EXPECT_FLOAT_EQ(two.KeyValue(F, H, 0), 2.0f);
    EXPECT_EQ(second->EndTime, 300);

    // Whole tracks set at once (a recovered file): one step, checked, undone as one.
    const TEffectTracksState before = model.Snapshot(F);
    TEffectTracksState recovered = before;
    recovered.Tracks[A].Keys[0].Value = 25.0f;
    recovered.Tracks[A].Keys[1].Value = 50.0f;
    ASSERT_TRUE(model.Apply(edit::TLoadTracks{F, recovered}).Ok);
    EXPECT_EQ(model.UnsavedCount(), 1);
    ASSERT_TRUE(model.Undo().Ok);
    EXPECT_EQ(model.Snapshot(F), before);
    EXPECT_EQ(model.UnsavedCount(), 0);
    ASSERT_TRUE(model.Redo().Ok);
    EXPECT_EQ(model.Snapshot(F), recovered);
    // The same state again records nothing; a new command drops the redo list.
    ASSERT_TRUE(model.Undo().Ok);
    // At this point the load just undone is waiting to be redone. Loading the tracks as they
    // already are succeeds without being recorded, so that redo stays available; the value change
    // after it is a real edit and drops it.
    ASSERT_TRUE(model.Apply(edit::TLoadTracks{F, model.Snapshot(F)}).Ok);
    EXPECT_TRUE(model.CanRedo());
    ASSERT_TRUE(model.Apply(edit::TSetKeyValue{F, A, 0, 1.0f}).Ok);
    EXPECT_FALSE(model.CanRedo());
    EXPECT_EQ(model.Redo().Error, "nothing to redo");
}

TEST(TimelineSave, WritesTheDataFileAndTheSourceTextThatDatmakeReads) {
    TempFolder data("data"), texts("texts");
    auto effect = FadeEffect();
    auto other = FadeEffect();
    other->Name = "Other";
    TTimelineEdit model({effect.get(), other.get()});
    // With no edit there is nothing to write. Tests that need a file on disk must therefore apply
    // a command before saving.
    EXPECT_EQ(SaveEdits(model, {data.Path().string(), texts.Path().string()}).Message, "nothing to save");
    ASSERT_TRUE(model.Apply(edit::TInsertKey{F, A, 15.0, 0.5f}).Ok);
    const TSaveResult saved = SaveEdits(model, {data.Path().string(), texts.Path().string()});
    ASSERT_TRUE(saved.Ok) << saved.Message;
    // One changed effect gives two files, its .dat in the data folder and its .txt in the text
    // folder.
    EXPECT_EQ(saved.Written.size(), 2u);
    // Only the changed effect is written.
    EXPECT_FALSE(fs::exists(data.Path() / "Other.dat"));
    const std::string text = ReadText(texts.Path() / "Fade.txt");
    EXPECT_EQ(text.rfind("# ", 0), 0u);
    EXPECT_NE(text.find("choreogen wrote its first version"), std::string::npos);
    // The text reads back to the very bytes of the data file.
    const TParameterFile fromText = ParameterFileFromText(text, "Fade.txt");
    TFileStream stream((data.Path() / "Fade.dat").string(), TFileStream::TMode::OpenRead);
    // Comparing the bytes written from the text with the .dat shows that the text loses nothing,
    // the keys' exact float values included.
    EXPECT_EQ(WriteParameterFile(fromText), stream.ReadAll());

    // Archive mode: nothing written, the edit kept, the message points at --data.
    ASSERT_TRUE(model.Apply(edit::TDeleteKey{F, A, 1}).Ok);
    const TSaveResult archive = SaveEdits(model, {"", ""});
    EXPECT_FALSE(archive.Ok);
    EXPECT_NE(archive.Message.find("--data"), std::string::npos);
    EXPECT_EQ(model.UnsavedCount(), 1);
}

namespace {

// A small tmpfs of our own (root only), unmounted when done.
class SmallDisk {
public:
    // A mount that cannot be made is no exception: the reason is kept and Mounted() stays false,
    // so the test decides whether to skip. Check Mounted() before using Path(), which otherwise is
    // an ordinary folder on the normal disk.
    SmallDisk(const std::string& tag, const char* options) : folder_(tag) {
        if (geteuid() != 0) {
            reason_ = "needs root to mount a small tmpfs";
            return;
        }
        if (mount("tmpfs", folder_.Path().c_str(), "tmpfs", 0, options) != 0) {
            reason_ = std::string("cannot mount a tmpfs: ") + std::strerror(errno);
            return;
        }
        mounted_ = true;
    }
    ~SmallDisk() {
        // This body runs before the member folder_ is destroyed, so the file system is gone by the
        // time the folder is removed; a folder with a file system still mounted on it cannot be
        // removed. MNT_DETACH lets the unmount succeed even if something still holds a file open
        // there.
        if (mounted_) umount2(folder_.Path().c_str(), MNT_DETACH);
    }
    bool Mounted() const { return mounted_; }
    const std::string& Reason() const { return reason_; }
    const fs::path& Path() const { return folder_.Path(); }
    bool ReadOnly() { return mount("tmpfs", Path().c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0; }

private:
    TempFolder folder_;
    bool mounted_ = false;
    std::string reason_;
};

// Saves the untouched effect once so the folder holds its old file, then edits it.
std::string PrepareOldFile(TTimelineEdit& model, const fs::path& folder) {
    // The insert is there because a save without unsaved edits writes no file. The returned bytes
    // hold the inserted key and the old 10 .. 20 s timing; the retime after them is the unsaved
    // edit that the failing save will try to write.
    EXPECT_TRUE(model.Apply(edit::TInsertKey{F, A, 15.0, 0.5f}).Ok);
    EXPECT_TRUE(SaveEdits(model, {folder.string(), ""}).Ok);
    const std::string old = ReadText(folder / "Fade.dat");
    EXPECT_TRUE(model.Apply(edit::TRetime{F, 0, 300}).Ok);
    return old;
}

}  // namespace

TEST(TimelineSave, AFailedSaveKeepsTheOldFileWholeAndTheEdits) {
    struct TCase {
        const char* Name;
        const char* Options;
        bool ReadOnly;  // remount read-only; otherwise fill the disk
        const char* Reason;
    };
    // The reasons are the system's own texts for a read-only file system and for a full one, so
    // the message must carry the actual error and not just say that the save failed.
    for (const TCase& c : {TCase{"read-only folder", "size=256k", true, "Read-only file system"},
                           TCase{"full disk", "size=64k", false, "No space left on device"}}) {
        SCOPED_TRACE(c.Name);
        SmallDisk disk("disk", c.Options);
        // The skip leaves the whole test, not just this case, so without root neither case is run.
        if (!disk.Mounted()) GTEST_SKIP() << disk.Reason();
        auto effect = FadeEffect();
        TTimelineEdit model({effect.get()});
        const std::string old = PrepareOldFile(model, disk.Path());
        if (c.ReadOnly) {
            ASSERT_TRUE(disk.ReadOnly());
        } else {
            // Writes blocks until the stream reports a failure, which is how the loop ends. The
            // stream is closed at the end of this block, before the save is tried.
            std::ofstream filler(disk.Path() / "filler", std::ios::binary);
            const std::string block(4096, 'x');
            while (filler.write(block.data(), block.size())) {}
        }
        const TSaveResult result = SaveEdits(model, {disk.Path().string(), ""});
        EXPECT_FALSE(result.Ok);
        EXPECT_NE(result.Message.find(c.Reason), std::string::npos) << result.Message;
        EXPECT_NE(result.Message.find("edits kept"), std::string::npos) << result.Message;
        EXPECT_EQ(ReadText(disk.Path() / "Fade.dat"), old);
        EXPECT_EQ(model.UnsavedCount(), 1);
        // The retime is still in the effect itself: a failed save neither rolls back the tracks
        // nor marks them as saved, so the user can try again.
        EXPECT_EQ(effect->StartTime, 0);
        // No temporary file is left beside it.
        for (const auto& entry : fs::directory_iterator(disk.Path()))
            EXPECT_TRUE(entry.path().filename() == "Fade.dat" || entry.path().filename() == "filler") << entry.path();
    }
}

TEST(TimelineSave, TheRecoveryFolderTakesTheUnsavedEffectsAndGivesThemBack) {
    TempFolder data("recovery");
    std::vector<uint8_t> edited;
    {
        auto effect = FadeEffect();
        auto other = FadeEffect();
        other->Name = "Other";
        TTimelineEdit model({effect.get(), other.get()});
        ASSERT_TRUE(model.Apply(edit::TInsertKey{F, A, 15.0, 0.5f}).Ok);
        ASSERT_TRUE(model.Apply(edit::TRetime{F, 100, 300}).Ok);
        std::string error;
        const auto written = WriteRecovery(model, RecoveryFolder(data.Path().string()), error);
        EXPECT_EQ(error, "");
        // Two effects are open but only Fade was edited, so one file is written.
        ASSERT_EQ(written.size(), 1u);
        // The bytes are kept outside the block because the effects and the model end with it. What
        // follows has only these bytes and the folder to go by, like a newly started program.
        edited = WriteParameterFile(*effect);
    }
    const auto found = FindRecovery(RecoveryFolder(data.Path().string()));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(fs::path(found[0]).filename(), "Fade.dat");
    EXPECT_EQ(fs::path(found[0]).parent_path().filename(), kRecoveryFolderName);

    // The next session loads them as unsaved edits that undo can take back.
    auto effect = FadeEffect();
    auto other = FadeEffect();
    other->Name = "Other";
    TTimelineEdit model({effect.get(), other.get()});
    // The caller supplies the function that applies each command. Here it is the model's own
    // Apply, so recovered tracks pass the same checks as any edit and become undo steps.
    const std::string summary =
        LoadRecovery(model, RecoveryFolder(data.Path().string()), [&](const TEditCommand& command) { return model.Apply(command); });
    EXPECT_EQ(summary.rfind("recovered 1 effect", 0), 0u) << summary;
    EXPECT_EQ(WriteParameterFile(*effect), edited);
    EXPECT_EQ(model.UnsavedCount(), 1);
    // Once loaded, the file is gone from the recovery folder and the edits live only in the model,
    // as unsaved, until they are saved or written for recovery again.
    EXPECT_TRUE(FindRecovery(RecoveryFolder(data.Path().string())).empty());
    // The recovered file held an insert and a retime, but it came in as one load, so a single undo
    // brings back the 20 s end.
    ASSERT_TRUE(model.Undo().Ok);
    EXPECT_EQ(effect->EndTime, 200);
}

namespace {

std::vector<uint8_t> FileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void PutBytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
    // The stream is a temporary, destroyed at the end of this statement, so the bytes are flushed
    // and the file closed before the function returns. Any earlier content is cut off first.
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// The names in a folder that are not `keep`.
std::vector<std::string> Others(const fs::path& folder, const std::vector<std::string>& keep) {
    // A directory is listed in no particular order, so compare the result with an empty list, as
    // the tests here do, or sort it first.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (std::find(keep.begin(), keep.end(), name) == keep.end()) names.push_back(name);
    }
    return names;
}

}  // namespace

TEST(TimelineEdit, EveryWayInIsHeldToOneCheckAndANoChangeIsNoStep) {
    auto effect = FadeEffect();
    TTimelineEdit model({effect.get()});
    const float nan = std::nanf(""), inf = std::numeric_limits<float>::infinity();
    // Both helpers copy the snapshot while the table is being built, before any case runs. So
    // "sound tracks" still carries the 10 .. 20 s timing and counts as a change when it is loaded
    // after the accepted retime to 97 .. 224 s.
    auto withKey = [&](TKeySlot key) {
        TEffectTracksState state = model.Snapshot(F);
        state.Tracks[A].Keys[0] = key;
        return state;
    };
    auto timed = [&](int32_t start, int32_t end) {
        TEffectTracksState state = model.Snapshot(F);
        state.StartTime = start;
        state.EndTime = end;
        return state;
    };
    struct TCase {
        const char* Name;
        TEditCommand Command;
        const char* Error;  // empty: accepted
    };
    // The production ends at 224 s, that is 2240 tenths, and the limit itself is allowed: 2240 is
    // accepted and 2241 refused. The loaded states repeat the limits of the single commands, since
    // a file could otherwise bring in what a command may not.
    const std::vector<TCase> cases = {
        {"retime past the production", edit::TRetime{F, 970, 3000}, "past the production's end 224 s"},
        {"retime to a thousand seconds", edit::TRetime{F, 970, 10000}, "past the production's end"},
        {"retime to the production's end", edit::TRetime{F, 970, 2240}, ""},
        {"loaded: a key that is not a number", edit::TLoadTracks{F, withKey({0, nan})}, "not a number"},
        {"loaded: an infinite value", edit::TLoadTracks{F, withKey({0, inf})}, "not a number"},
        {"loaded: a key time past 500", edit::TLoadTracks{F, withKey({500.5f, 10})}, "outside 0 .. 500"},
        {"loaded: a key time not a number", edit::TLoadTracks{F, withKey({nan, 10})}, "outside 0 .. 500"},
        {"loaded: an end before its start", edit::TLoadTracks{F, timed(200, 100)}, "before the end"},
        {"loaded: an end past the production", edit::TLoadTracks{F, timed(100, 2241)}, "past the production"},
        {"loaded: sound tracks", edit::TLoadTracks{F, withKey({20, 30})}, ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Taken anew for each case, because the accepted ones do change the model.
        const TEffectTracksState before = model.Snapshot(F);
        const TEditResult result = model.Apply(c.Command);
        EXPECT_EQ(result.Ok, std::string(c.Error).empty()) << result.Error;
        if (!result.Ok) {
            EXPECT_NE(result.Error.find(c.Error), std::string::npos) << result.Error;
            EXPECT_EQ(model.Snapshot(F), before);
        } else {
            EXPECT_TRUE(result.Changed);
        }
    }
    // A command that changes nothing says so and is no step: the next undo takes back the last
    // real change.
    const TEffectTracksState last = model.Snapshot(F);
    ASSERT_TRUE(model.Apply(edit::TSetKeyValue{F, A, 0, 0.2f}).Ok);
    const TEditResult same = model.Apply(edit::TSetKeyValue{F, A, 0, 0.2f});
    EXPECT_TRUE(same.Ok);
    EXPECT_FALSE(same.Changed);
    // Had the second, equal command been recorded, this undo would only take that back and leave
    // the value at 0.2.
    ASSERT_TRUE(model.Undo().Ok);
    EXPECT_EQ(model.Snapshot(F), last);
}

TEST(TimelineSave, EveryFileOfAnEffectIsWrittenBeforeAnyIsRenamed) {
    struct TCase {
        const char* Name;
        std::function<void(const fs::path& data, const fs::path& texts)> Break;
        const char* Reason;
    };
    const std::vector<TCase> cases = {
        {"the text's name is a folder", [](const fs::path&, const fs::path& texts) {
             fs::remove(texts / "Fade.txt");
             fs::create_directory(texts / "Fade.txt");
         }, "is a folder"},
        {"the timeline folder is gone", [](const fs::path&, const fs::path& texts) { fs::remove_all(texts); },
         "No such file or directory"},
        {"the text is a pipe", [](const fs::path&, const fs::path& texts) {
             fs::remove(texts / "Fade.txt");
             // ASSERT_EQ returns from this lambda only, which it can because the lambda returns
             // void; the test goes on with the failure recorded.
             ASSERT_EQ(::mkfifo((texts / "Fade.txt").c_str(), 0600), 0);
         }, "is a pipe"},
        {"the data file is a pipe", [](const fs::path& data, const fs::path&) {
             fs::remove(data / "Fade.dat");
             ASSERT_EQ(::mkfifo((data / "Fade.dat").c_str(), 0600), 0);
         }, "is a pipe"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TempFolder data("alldata"), texts("alltexts");
        auto effect = FadeEffect();
        TTimelineEdit model({effect.get()});
        ASSERT_TRUE(model.Apply(edit::TInsertKey{F, A, 15.0, 0.5f}).Ok);
        ASSERT_TRUE(SaveEdits(model, {data.Path().string(), texts.Path().string()}).Ok);
        ASSERT_TRUE(model.Apply(edit::TRetime{F, 0, 300}).Ok);
        // Runs between a good save and the failing one, so old files exist and an edit is waiting.
        // Each case spoils just one of the two targets; the other could still be written, and must
        // not be replaced.
        c.Break(data.Path(), texts.Path());
        // Asked before reading, because opening a pipe for reading waits until something opens it
        // for writing and would hang the test.
        const bool dataIsFile = fs::is_regular_file(data.Path() / "Fade.dat");
        const std::vector<uint8_t> oldData = dataIsFile ? FileBytes(data.Path() / "Fade.dat") : std::vector<uint8_t>{};
        const TSaveResult result = SaveEdits(model, {data.Path().string(), texts.Path().string()});
        EXPECT_FALSE(result.Ok);
        EXPECT_NE(result.Message.find(c.Reason), std::string::npos) << result.Message;
        EXPECT_NE(result.Message.find("the old files are unchanged"), std::string::npos) << result.Message;
        // As said: the data file is the old one, no temporary is left, and the edit is unsaved.
        if (dataIsFile) {
            EXPECT_EQ(FileBytes(data.Path() / "Fade.dat"), oldData);
        } else {
            EXPECT_TRUE(fs::is_fifo(data.Path() / "Fade.dat"));
        }
        EXPECT_EQ(Others(data.Path(), {"Fade.dat"}), std::vector<std::string>{});
        // In one case the text folder itself has been removed, and listing a folder that does not
        // exist would throw.
        if (fs::is_directory(texts.Path())) {
            EXPECT_EQ(Others(texts.Path(), {"Fade.txt"}), std::vector<std::string>{});
        }
        EXPECT_EQ(model.UnsavedCount(), 1);
    }
}

TEST(TimelineSave, StartUpFindsAnUnwritableTimelineFolderATornSaveAndLeftoverTemporaries) {
    TempFolder data("startdata"), texts("starttexts");
    // --timeline that cannot take a save.
    std::ofstream(data.Path() / "plain") << "x";
    for (const auto& [folder, reason] : std::vector<std::pair<std::string, std::string>>{
             {(data.Path() / "missing").string(), "no such folder"},
             {(data.Path() / "plain").string(), "not a folder"},
             {texts.Path().string(), ""}}) {
        SCOPED_TRACE(folder);
        const std::string fault = SaveFolderFault(folder);
        EXPECT_EQ(fault.empty(), reason.empty()) << fault;
        // For the good folder the reason is empty, and an empty string is found in any string, so
        // this line holds there too; the line above is the one that demands an empty fault.
        EXPECT_NE(fault.find(reason), std::string::npos) << fault;
    }
    EXPECT_EQ(Others(texts.Path(), {}), std::vector<std::string>{});  // the probe went again
    SmallDisk disk("startdisk", "size=64k");
    // Without root this part is passed over and the rest of the test still runs. ReadOnly() is
    // reached only when the mount succeeded.
    if (disk.Mounted() && disk.ReadOnly()) {
        EXPECT_NE(SaveFolderFault(disk.Path().string()).find("cannot write"), std::string::npos);
    }

    // A save cut between its renames: the .dat of one save, the .txt of another.
    auto effect = FadeEffect();
    auto other = FadeEffect();
    other->Name = "Other";
    TTimelineEdit model({effect.get(), other.get()});
    ASSERT_TRUE(model.Apply(edit::TInsertKey{F, A, 15.0, 0.5f}).Ok);
    ASSERT_TRUE(model.Apply(edit::TInsertKey{1, A, 15.0, 0.5f}).Ok);
    const TSaveTargets targets{data.Path().string(), texts.Path().string()};
    ASSERT_TRUE(SaveEdits(model, targets).Ok);
    EXPECT_EQ(FindTornSaves(model, targets), std::vector<std::string>{});
    // Fade.txt as the first save wrote it. Putting it back after the second save pairs the new 0
    // .. 30 s .dat with the old 10 .. 20 s text, while Other's two files still agree, so exactly
    // one torn save is expected.
    const std::vector<uint8_t> firstText = FileBytes(texts.Path() / "Fade.txt");
    ASSERT_TRUE(model.Apply(edit::TRetime{F, 0, 300}).Ok);
    ASSERT_TRUE(SaveEdits(model, targets).Ok);
    PutBytes(texts.Path() / "Fade.txt", firstText);
    const std::vector<std::string> torn = FindTornSaves(model, targets);
    ASSERT_EQ(torn.size(), 1u);
    EXPECT_NE(torn[0].find("Fade.dat and "), std::string::npos) << torn[0];
    EXPECT_NE(torn[0].find("differ"), std::string::npos) << torn[0];

    // What a killed save left: its temporaries go, nothing else.
    for (const char* name : {".Fade.dat.Ab3xYz", ".Other.txt.000000", ".hidden", ".Fade.dat.short", "Fade.dat.Ab3xYz",
                             ".bookmarks.list.Q1w2E3", ".other.list.Q1w2E3"})
        std::ofstream(data.Path() / name) << "x";
    fs::create_symlink(data.Path() / "plain", data.Path() / ".Link.dat.abcdef");
    const std::vector<std::string> removed = RemoveLeftoverTemporaries(data.Path().string());
    // Removed are regular files with a leading dot, a known ending and six more characters.
    // ".Fade.dat.short" has five, "Fade.dat.Ab3xYz" has no dot in front, ".other.list.Q1w2E3" is
    // not the bookmark list, and ".Link.dat.abcdef" fits by name but is a link. The comparison
    // also fixes the order: capitals before small letters.
    EXPECT_EQ(removed, (std::vector<std::string>{".Fade.dat.Ab3xYz", ".Other.txt.000000", ".bookmarks.list.Q1w2E3"}));
    EXPECT_TRUE(fs::exists(data.Path() / ".other.list.Q1w2E3"));
    EXPECT_TRUE(fs::exists(data.Path() / ".hidden"));
    EXPECT_TRUE(fs::exists(data.Path() / "Fade.dat.Ab3xYz"));
    EXPECT_TRUE(fs::is_symlink(data.Path() / ".Link.dat.abcdef"));
    EXPECT_TRUE(fs::exists(data.Path() / "plain"));
}

TEST(TimelineSave, ARecoveryFolderThatIsALinkOrHoldsLinksIsNeverUsedOrEmptied) {
    struct TCase {
        const char* Name;
        bool FolderIsLink;  // else the folder is real and its Fade.dat a link
    };
    for (const TCase& c : {TCase{"the folder is a link to another", true}, TCase{"a file in it is a link", false}}) {
        SCOPED_TRACE(c.Name);
        TempFolder data("linkdata"), elsewhere("elsewhere");
        auto effect = FadeEffect();
        TTimelineEdit model({effect.get()});
        // An unsaved edit is needed so that WriteRecovery further down has something to write.
        ASSERT_TRUE(model.Apply(edit::TRetime{F, 100, 300}).Ok);
        // Someone else's files, each a parameter file the editor would take.
        {
            auto theirs = FadeEffect();
            // The end at 25 s differs from the model's 30 s, so if this file were loaded through a
            // link the snapshot comparison would show it.
            theirs->EndTime = 250;
            PutBytes(elsewhere.Path() / "Fade.dat", WriteParameterFile(*theirs));
            PutBytes(elsewhere.Path() / "Keep.dat", WriteParameterFile(*theirs));
        }
        // RecoveryFolder only gives the path; nothing exists there yet, so the test can put either
        // a link or a real folder in its place.
        const fs::path folder = RecoveryFolder(data.Path().string());
        if (c.FolderIsLink) {
            fs::create_directory_symlink(elsewhere.Path(), folder);
        } else {
            fs::create_directory(folder);
            fs::create_symlink(elsewhere.Path() / "Fade.dat", folder / "Fade.dat");
        }
        const std::vector<uint8_t> theirs = FileBytes(elsewhere.Path() / "Fade.dat");
        std::string error;
        const std::vector<std::string> found = FindRecovery(folder.string(), error);
        EXPECT_TRUE(found.empty());
        // A folder that is itself a link is reported as an error; a linked file inside a real
        // folder is merely left out of the list, with no error.
        EXPECT_EQ(error.empty(), !c.FolderIsLink) << error;
        if (c.FolderIsLink) {
            EXPECT_NE(error.find("symbolic link"), std::string::npos) << error;
        }
        const TEffectTracksState before = model.Snapshot(F);
        LoadRecovery(model, folder.string(), [&](const TEditCommand& command) { return model.Apply(command); });
        EXPECT_EQ(model.Snapshot(F), before);
        error.clear();
        // Discarding refuses a linked folder but succeeds on the real one. The link inside it
        // stays even then, since the write below still has to run into it.
        EXPECT_EQ(DiscardRecovery(folder.string(), error), !c.FolderIsLink);
        // Writing the recovery never writes through a link either (the session then writes to its
        // next place).
        error.clear();
        EXPECT_TRUE(WriteRecovery(model, folder.string(), error).empty());
        EXPECT_NE(error.find("symbolic link"), std::string::npos) << error;
        // Their files are whole, where they were.
        EXPECT_EQ(FileBytes(elsewhere.Path() / "Fade.dat"), theirs);
        EXPECT_TRUE(fs::exists(elsewhere.Path() / "Keep.dat"));
        EXPECT_EQ(Others(elsewhere.Path(), {"Fade.dat", "Keep.dat"}), std::vector<std::string>{});
    }
}

TEST(TimelineSave, ARecoveredFileThatCannotBeTheEffectsIsLeftWithWhy) {
    const float nan = std::nanf("");
    struct TCase {
        const char* Name;
        std::function<void(const fs::path& file)> Make;
        const char* Said;
    };
    // Builds the bytes of a Fade file with one thing changed. The change is made on the effect
    // directly, not through the model, whose checks would refuse most of these values.
    auto fade = [](const std::function<void(TTrackSet&)>& change) {
        auto effect = FadeEffect();
        change(*effect);
        return WriteParameterFile(*effect);
    };
    const std::vector<TCase> cases = {
        {"a key that is not a number",
         [&](const fs::path& f) { PutBytes(f, fade([&](TTrackSet& e) { e.Parameters.Items(A).Keys[1].Value = nan; })); },
         "not a number"},
        {"a key past 500",
         [&](const fs::path& f) { PutBytes(f, fade([](TTrackSet& e) { e.Parameters.Items(A).Keys[2].Time = 900; })); },
         "outside 0 .. 500"},
        {"an end before its start", [&](const fs::path& f) { PutBytes(f, fade([](TTrackSet& e) { e.EndTime = 50; })); },
         "before the end"},
        {"another effect's file", [&](const fs::path& f) { PutBytes(f, fade([](TTrackSet& e) { e.Name = "Other"; })); },
         "the file is of effect \"Other\""},
        {"a track fewer",
         [&](const fs::path& f) {
             TMemoryStream stream(fade([](TTrackSet&) {}));
             TParameterFile file = ReadParameterFile(stream, "x");
             // Drops Height, the last track, leaving one where the effect has two.
             file.Tracks.pop_back();
             PutBytes(f, WriteParameterFile(file));
         },
         "the file has 1 tracks, the effect 2"},
        {"a file of 200 MB",
         [&](const fs::path& f) {
             PutBytes(f, {});
             // Stretches the empty file to its size without writing 200 MB of data. The expected
             // message is about the size, so the file has to be refused for that and not for its
             // content.
             fs::resize_file(f, 200u << 20);
         },
         "more than the"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TempFolder data("badrecovery");
        const fs::path folder = RecoveryFolder(data.Path().string());
        fs::create_directory(folder);
        c.Make(folder / "Fade.dat");
        auto effect = FadeEffect();
        TTimelineEdit model({effect.get()});
        const std::string summary = LoadRecovery(model, folder.string(), [&](const TEditCommand& command) { return model.Apply(command); });
        // The summary names each file that was not loaded with its reason in brackets after it, so
        // one text tells the user both what came back and what did not.
        EXPECT_NE(summary.find("recovered 0 effects (unsaved until saved); not loaded: Fade.dat ("), std::string::npos) << summary;
        EXPECT_NE(summary.find(c.Said), std::string::npos) << summary;
        EXPECT_EQ(model.UnsavedCount(), 0);
        EXPECT_FALSE(model.CanUndo());
        EXPECT_TRUE(fs::exists(folder / "Fade.dat"));  // left for the maker to look at
    }
}
