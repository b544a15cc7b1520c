// The track editor's model over the production's effect list: effects added, duplicated, deleted,
// moved and changed as commands of the one history, checked as the production file's reader checks,
// and the live list (a stand-in host of plain track sets) made to match after every step, undo and
// redo included.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "effects/EffectTracks.h"
#include "support/FakeLiveEffects.h"
#include "production/Production.h"
#include "timeline/TimelineEdit.h"
#include "timeline/TimelineSave.h"

namespace {

// The tests address effects by their place in this list: View 0, Ground 1, Walker 2, Title 3, and
// the greetings as rows of their own, hello 4 and there 5. Walker is in the scene and so needs
// Ground before it. The end of 30 s is 300 in the tenths that effect times use, which makes 301
// the first end refused.
constexpr const char* kSmallProduction =
    "module song.dmf\nfade 25\nend 30\n"
    "effect View camera\n"
    "effect Ground scenery mesh=strand fog=0.3\n"
    "effect Walker character in-scene model=walker.md3 texture=walker.jpg\n"
    "effect Title picture picture=title.jpg mask=title_m.jpg\n"
    "greeting hello\ngreeting there\n";

// A production, its live effects (each with one key on its first track) and the model over them.
struct TEditedProduction {
    explicit TEditedProduction(const char* text = kSmallProduction)
        : Production(ReadProduction(text, "test.txt")), Model(MakeLive(Live, Production.Effects), Production, &Live) {}
    // Asks the model effect by effect, so that the result can be held against the names the live
    // host keeps.
    std::vector<std::string> ModelNames() const {
        std::vector<std::string> names;
        for (int e = 0; e < Model.EffectCount(); ++e) names.push_back(Model.Effect(e).Name);
        return names;
    }
    // Members are built in the order declared here, not in that of the initialiser list.
    // Production must be read and Live must exist before the initialiser of Model hands both to
    // MakeLive, so the three cannot be reordered.
    TProduction Production;
    TFakeLiveEffects Live;
    TTimelineEdit Model;
};

// Name and kind are enough for a camera or a fire effect; a character also needs its files filled
// in.
TProductionEffect Row(const std::string& name, TEffectKind kind) {
    TProductionEffect row;
    row.Name = name;
    row.Kind = kind;
    return row;
}

using TNames = std::vector<std::string>;

// Five commands are applied, all undone and all redone, and the model and the live host must agree
// at both ends of the history.
TEST(ProductionEditTest, AddMoveDuplicateDelete_UndoAndRedoBringBackTheListAndEveryEffectsTracks) {
    TEditedProduction p;
    const TNames start = {"View", "Ground", "Walker", "Title", "hello", "there"};
    ASSERT_EQ(p.ModelNames(), start);
    ASSERT_TRUE(p.Model.EditsProduction());

    TProductionEffect fire = Row("Sparks", TEffectKind::Fire);
    fire.InScene = true;
    // Place 3 puts the new effect between Walker and Title, after the scenery that InScene calls
    // for. The span 50 to 150 is in tenths, 5 s to 15 s.
    TEditResult added = p.Model.Apply(edit::TAddEffect{3, fire, 50, 150});
    ASSERT_TRUE(added.Ok) << added.Error;
    EXPECT_TRUE(added.ListChanged && added.TimingChanged);
    EXPECT_EQ(added.Effect, 3);
    // The new effect has its kind's tracks, each resting over its span with a key at either end.
    const TTrackSet& sparks = p.Model.Effect(3);
    EXPECT_EQ(sparks.StartTime, 50);
    EXPECT_EQ(sparks.EndTime, 150);
    ASSERT_EQ(sparks.Parameters.Count(), int(std::size(kFireEffectTracks)));
    for (int t = 0; t < sparks.Parameters.Count(); ++t) {
        const TEffectParameter& track = sparks.Parameters.Items(t);
        ASSERT_EQ(track.KeyCount, 2) << track.Name;
        const float rest = kFireEffectTracks[t].Rest;
        EXPECT_FLOAT_EQ(track.KeyValue(0), rest) << track.Name;
        EXPECT_FLOAT_EQ(track.KeyValue(1), rest) << track.Name;
        // Keys counts from 1 and KeyValue from 0, so Keys[1] and KeyValue(0) are the same key.
        EXPECT_EQ(track.Keys[1].Time, 0.0f);
        EXPECT_EQ(track.Keys[2].Time, kTrackTimeSpan);
    }
    EXPECT_TRUE(p.Model.Unsaved(3));  // never saved
    ASSERT_TRUE(p.Model.Apply(edit::TInsertKey{3, 0, 10.0, 0.5f}).Ok);

    // The second value is a distance, not a place: Sparks goes from 3 to 2, ahead of Walker.
    ASSERT_TRUE(p.Model.Apply(edit::TMoveEffect{3, -1}).Ok);  // drawn before the character
    ASSERT_TRUE(p.Model.Apply(edit::TDuplicateEffect{0, "View 2"}).Ok);
    // The copy of View went in at 1 and pushed the later effects down by one, so Walker, at 3
    // after the move, is now at 4 and Sparks is back at 3.
    ASSERT_TRUE(p.Model.Apply(edit::TDeleteEffect{4}).Ok);  // Walker
    const TNames end = {"View", "View 2", "Ground", "Sparks", "Title", "hello", "there"};
    EXPECT_EQ(p.ModelNames(), end);
    EXPECT_EQ(p.Live.Names(), end);
    EXPECT_EQ(p.Live.Dropped, TNames{"Walker"});
    // The copy has the camera's tracks; the key edit of the new effect went where it went.
    EXPECT_EQ(p.Model.Snapshot(1), p.Model.Snapshot(0));
    // Two resting keys and the inserted one. The count shows that the edited tracks moved along
    // with Sparks.
    EXPECT_EQ(p.Model.KeyCount(3, 0), 3);
    EXPECT_TRUE(p.Model.ProductionUnsaved());
    EXPECT_EQ(p.Model.DeletedSinceSave(), TNames{"Walker"});
    // The tracks are kept by value, because undo and redo may put other live objects in the places
    // of these.
    const std::vector<TEffectTracksState> endTracks = [&] {
        std::vector<TEffectTracksState> all;
        for (int e = 0; e < p.Model.EffectCount(); ++e) all.push_back(p.Model.Snapshot(e));
        return all;
    }();

    while (p.Model.CanUndo()) ASSERT_TRUE(p.Model.Undo().Ok);
    EXPECT_EQ(p.ModelNames(), start);
    EXPECT_EQ(p.Live.Names(), start);
    // Whether the list is unsaved depends on how it compares with the saved one, not on whether it
    // was ever touched, so undoing everything clears it.
    EXPECT_FALSE(p.Model.ProductionUnsaved());
    EXPECT_EQ(p.Model.UnsavedCount(), 0);  // Walker came back with the tracks it was saved with
    EXPECT_EQ(p.Model.KeyCount(2, 0), 1);

    while (p.Model.CanRedo()) ASSERT_TRUE(p.Model.Redo().Ok);
    EXPECT_EQ(p.ModelNames(), end);
    EXPECT_EQ(p.Live.Names(), end);
    for (int e = 0; e < p.Model.EffectCount(); ++e) EXPECT_EQ(p.Model.Snapshot(e), endTracks[size_t(e)]) << e;
    // The text of the list reads back as the list.
    const TProduction written = ReadProduction(p.Model.ProductionText(), "written.txt");
    // The sizes must agree before the loop below indexes the effects read back.
    ASSERT_EQ(written.Effects.size(), end.size());
    for (size_t e = 0; e < end.size(); ++e) EXPECT_EQ(written.Effects[e].Name, end[e]);
    EXPECT_TRUE(written.Effects[3].InScene);
    EXPECT_EQ(written.Greetings, (TNames{"hello", "there"}));
}

TEST(ProductionEditTest, RefusesWhatTheProductionFileCouldNotSay_AndChangesNothing) {
    // The model file is given so that the texture is the only field missing.
    TProductionEffect character = Row("Runner", TEffectKind::Character);
    character.Model = "runner.md3";
    TProductionEffect inScene = Row("Early", TEffectKind::Fire);
    inScene.InScene = true;
    // In both of these sets the fields left unset are empty, and the command replaces all the
    // files of an effect, so the second one takes Title's picture away.
    TEffectFiles meshOnCamera;
    meshOnCamera.Mesh = "strand";
    TEffectFiles noPicture;
    // Says is a piece of the expected error. Among the numbers, an end of 301 tenths is the 30.1 s
    // of the message, TMoveEffect{1, 1} would put Ground behind Walker, which stands in its scene,
    // and place 5 is the last of six.
    const struct {
        const char* Name;
        TEditCommand Command;
        const char* Says;
    } cases[] = {
        {"a name taken", edit::TAddEffect{-1, Row("Title", TEffectKind::Camera), 0, 10}, "already in the production"},
        {"a name taken by a greeting", edit::TDuplicateEffect{0, "hello"}, "already in the production"},
        {"a field the kind needs", edit::TAddEffect{-1, character, 0, 10}, "texture: missing"},
        {"in the scene before any scenery", edit::TAddEffect{0, inScene, 0, 10}, "no scenery effect before it"},
        {"an end before the start", edit::TAddEffect{-1, Row("Late", TEffectKind::Camera), 20, 10}, "start"},
        {"an end past the production's", edit::TAddEffect{-1, Row("Late", TEffectKind::Camera), 0, 301},
         "the end 30.1 s is past the production's end 30 s"},
        {"a retime past the production's end", edit::TRetime{0, 0, 301}, "past the production's end 30 s"},
        {"the scenery moved below its scene's effect", edit::TMoveEffect{1, 1}, "no scenery effect before it"},
        {"the scenery deleted under its scene's effect", edit::TDeleteEffect{1}, "no scenery effect before it"},
        {"the first drawn earlier", edit::TMoveEffect{0, -1}, "first already"},
        {"the last drawn later", edit::TMoveEffect{5, 1}, "last already"},
        {"a file the kind does not read", edit::TSetEffectFiles{0, meshOnCamera}, "mesh: not read by a camera effect"},
        {"a picture without its picture", edit::TSetEffectFiles{3, noPicture}, "picture: missing"},
        {"fog on a picture", edit::TSetFog{3, 0.5f}, "fog: not read by a picture effect"},
        {"negative fog", edit::TSetFog{1, -1}, "fog: negative"},
        {"a name with a quote", edit::TDuplicateEffect{0, "say \"hi\""}, "cannot hold a quote"},
        {"a name that is a path", edit::TDuplicateEffect{0, "../up"}, "not a plain file name"},
        {"no such effect", edit::TDeleteEffect{17}, "no such effect"},
    };
    for (const auto& c : cases) {
        // A fresh production for each case keeps the places in the table valid and one case from
        // hiding another.
        TEditedProduction p;
        const std::string before = p.Model.ProductionText();
        const TEditResult result = p.Model.Apply(c.Command);
        EXPECT_FALSE(result.Ok) << c.Name;
        EXPECT_NE(result.Error.find(c.Says), std::string::npos) << c.Name << ": " << result.Error;
        // A refusal must leave no trace in any of three places: the text of the list, the history
        // and the live host.
        EXPECT_EQ(p.Model.ProductionText(), before) << c.Name;
        EXPECT_FALSE(p.Model.CanUndo()) << c.Name;
        EXPECT_TRUE(p.Live.Made.empty() && p.Live.Dropped.empty()) << c.Name;
    }
}

// A step in the history belongs to an effect, not to a place in the list: the key is inserted
// while Title is at 3, and Title is then moved to 2 and deleted there before everything is undone.
TEST(ProductionEditTest, AKeyEditBeforeADeleteUndoesOnTheSameEffectOnceTheDeleteIsUndone) {
    TEditedProduction p;
    ASSERT_TRUE(p.Model.Apply(edit::TInsertKey{3, 0, 20.0, 0.25f}).Ok);  // Title
    const TEffectTracksState edited = p.Model.Snapshot(3);
    ASSERT_TRUE(p.Model.Apply(edit::TMoveEffect{3, -1}).Ok);
    ASSERT_TRUE(p.Model.Apply(edit::TDeleteEffect{2}).Ok);  // Title, now third
    EXPECT_EQ(p.Model.FindEffect("Title"), -1);
    ASSERT_TRUE(p.Model.Undo().Ok);
    ASSERT_EQ(p.Model.FindEffect("Title"), 2);
    EXPECT_EQ(p.Model.Snapshot(2), edited);
    // The restored Title still holds the key that was never saved, so undoing the delete must not
    // make it count as saved.
    EXPECT_TRUE(p.Model.Unsaved(2));
    ASSERT_TRUE(p.Model.Undo().Ok);  // the move
    ASSERT_TRUE(p.Model.Undo().Ok);  // the key, on Title wherever it stands
    EXPECT_EQ(p.Model.FindEffect("Title"), 3);
    EXPECT_EQ(p.Model.KeyCount(3, 0), 1);
    EXPECT_EQ(p.Model.UnsavedCount(), 0);
}

TEST(ProductionEditTest, NewFilesRemakeTheLiveEffectWithItsTracks_PlacementAndFogChangeItInPlace) {
    TEditedProduction p;
    const TEffectTracksState tracks = p.Model.Snapshot(2);
    // Held only to compare addresses. Once the effect has been remade the host has dropped the old
    // one, so this pointer must not be read through.
    TTrackSet* walker = &p.Model.Effect(2);
    // The command replaces every file of the effect, so the change starts from the current ones;
    // otherwise the model file would be lost.
    TEffectFiles files = FilesOf(p.Model.Row(2));
    files.Texture = "other.jpg";
    ASSERT_TRUE(p.Model.Apply(edit::TSetEffectFiles{2, files}).Ok);
    EXPECT_EQ(p.Live.Made, TNames{"Walker"});
    EXPECT_EQ(p.Live.Dropped, TNames{"Walker"});
    EXPECT_NE(&p.Model.Effect(2), walker);
    EXPECT_EQ(p.Model.Snapshot(2), tracks);
    EXPECT_EQ(p.Model.Row(2).Texture, "other.jpg");

    TTrackSet* ground = &p.Model.Effect(1);
    ASSERT_TRUE(p.Model.Apply(edit::TSetFog{1, 0.05f}).Ok);
    TPlacement placement;
    placement.Position = {1, 2, 3};
    ASSERT_TRUE(p.Model.Apply(edit::TSetPlacement{1, placement}).Ok);
    EXPECT_EQ(&p.Model.Effect(1), ground);
    // Fog and placement each reach the host once, through the same call, and neither makes nor
    // drops an effect.
    EXPECT_EQ(p.Live.Placed, (TNames{"Ground", "Ground"}));
    EXPECT_NE(p.Model.ProductionText().find("effect \"Ground\" scenery mesh=strand fog=0.05 position=1,2,3"),
              std::string::npos);
    // The same placement again is no step.
    const TEditResult again = p.Model.Apply(edit::TSetPlacement{1, placement});
    EXPECT_TRUE(again.Ok && !again.Changed);

    // Three undos for files, fog and placement. Had the repeated placement become a step as well,
    // the third undo would stop short of the texture.
    ASSERT_TRUE(p.Model.Undo().Ok);
    ASSERT_TRUE(p.Model.Undo().Ok);
    ASSERT_TRUE(p.Model.Undo().Ok);
    EXPECT_EQ(p.Model.Row(2).Texture, "walker.jpg");
    EXPECT_FALSE(p.Model.ProductionUnsaved());
}

TEST(ProductionEditTest, AGreetingMovedOutOfItsRunIsWrittenAsAPictureAndTheFileStillReads) {
    TEditedProduction p;
    // Two places up from 4 gives View, Ground, hello, Walker, Title, there, so the two greetings
    // no longer stand side by side.
    ASSERT_TRUE(p.Model.Apply(edit::TMoveEffect{4, -2}).Ok);  // "hello" before Walker
    const TProduction written = ReadProduction(p.Model.ProductionText(), "written.txt");
    EXPECT_EQ(written.Effects[2].Name, "hello");
    EXPECT_EQ(written.Effects[2].Picture, "hello_s.jpg");
    EXPECT_EQ(written.Greetings, TNames{"hello"});  // the first run: one greeting, "hello"
    // Cut off from hello, the last row comes back with the picture its greeting had, though it is
    // no longer among the greetings.
    EXPECT_EQ(written.Effects[5].Picture, "there_s.jpg");
}

TEST(ProductionEditTest, AReplacedListKeepsTheEffectsItNamesAndMakesTheOthers) {
    TEditedProduction p;
    // The extra key sets View apart from a newly made camera, so the snapshot compared below
    // proves that its tracks were kept.
    ASSERT_TRUE(p.Model.Apply(edit::TInsertKey{0, 1, 5.0, 1}).Ok);  // View
    const TEffectTracksState view = p.Model.Snapshot(0);
    // Effects are matched by name. This list changes the order, leaves out Ground, Walker and the
    // greetings, gives Title no mask and brings in Extra.
    TProduction recovered = ReadProduction(
        "module song.dmf\nfade 25\nend 30\neffect Title picture picture=title.jpg\neffect View camera\n"
        "effect Extra camera\n",
        "recovered.txt");
    ASSERT_TRUE(p.Model.Apply(edit::TSetEffectList{recovered.Effects}).Ok);
    EXPECT_EQ(p.ModelNames(), (TNames{"Title", "View", "Extra"}));
    EXPECT_EQ(p.Model.Snapshot(1), view);
    EXPECT_EQ(p.Model.Row(0).Mask, "");  // Title's row is the recovered one, remade without its mask
    EXPECT_EQ(p.Model.KeyCount(2, 0), 2);  // Extra: resting keys at either end
    // The whole replacement is one step, so a single undo brings back all six effects.
    ASSERT_TRUE(p.Model.Undo().Ok);
    EXPECT_EQ(p.ModelNames(), (TNames{"View", "Ground", "Walker", "Title", "hello", "there"}));
}

TEST(ProductionEditTest, EffectsMayLastAsLongAsTheProductionTheModelEdits) {
    // 250.05 s is 2500.5 tenths. Ends are whole tenths, so the latest one allowed is 2500, and
    // 2501 is already past the end.
    TEditedProduction p("module song.dmf\nfade 240\nend 250.05\neffect View camera\n");
    EXPECT_EQ(p.Model.LatestEnd(), 2500);
    EXPECT_TRUE(p.Model.Apply(edit::TRetime{0, 0, 2500}).Ok);
    EXPECT_FALSE(p.Model.Apply(edit::TRetime{0, 0, 2501}).Ok);
    // Without a production: the built-in production's end.
    TTrackSet set;
    set.Name = "Alone";
    EXPECT_EQ(TTimelineEdit({&set}).LatestEnd(), kLatestEffectEnd);
}

TEST(ProductionEditTest, WithoutAProductionTheListIsNotEditable) {
    TTrackSet set;
    set.Name = "Alone";
    // The model is given the address of the set, so the set is declared first and outlives it.
    TTimelineEdit model({&set});
    EXPECT_FALSE(model.EditsProduction());
    const TEditResult result = model.Apply(edit::TDeleteEffect{0});
    EXPECT_FALSE(result.Ok);
    EXPECT_NE(result.Error.find("cannot be changed here"), std::string::npos);
    EXPECT_EQ(model.UnsavedCount(), 0);
}

}  // namespace

namespace {

namespace fs = std::filesystem;

// A missing file reads as empty text, which equals none of the contents expected below.
std::string Text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Lays out a data folder and a source folder as if the small production had just been saved, with
// a model over the same list. The model is built from the text in memory and not from these files,
// so the two agree only because SetUp writes what the model starts from.
class ProductionSaveTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::remove_all(root_);
        fs::create_directories(data_);
        fs::create_directories(root_ / "sources" / "timeline");
        // The files of the production as last saved.
        std::ofstream(data_ / "production.txt") << kSmallProduction;
        // The placeholder text is no real parameter file. It lets a test tell a file that a save
        // left alone from one that it wrote.
        for (int e = 0; e < p_.Model.EffectCount(); ++e)
            std::ofstream(data_ / (p_.Model.Effect(e).Name + ".dat")) << "as loaded";
    }
    void TearDown() override { fs::remove_all(root_); }
    fs::path root_ = fs::temp_directory_path() / ("tarvex_production_save_" + std::to_string(::getpid()));
    fs::path data_ = root_ / "data";
    // Built from the two paths above it, so it must stay declared after them. The source copy of
    // the production file goes one level above the timeline folder given here.
    TSaveTargets targets_{data_.string(), (root_ / "sources" / "timeline").string()};
    TEditedProduction p_;
};

}  // namespace

TEST_F(ProductionSaveTest, TheListIsSavedWithItsEffectsAndADeletedEffectsFileGoesOnlyWithTheSave) {
    // The list is now View, View 2, Ground, Walker, Title, hello, there, which puts Title at 4 and
    // Walker at 3 for the deletes that follow.
    ASSERT_TRUE(p_.Model.Apply(edit::TDuplicateEffect{0, "View 2"}).Ok);
    ASSERT_TRUE(p_.Model.Apply(edit::TDeleteEffect{4}).Ok);  // Title
    // Deleting in the model alone touches no file; only a save may remove one.
    ASSERT_TRUE(fs::exists(data_ / "Title.dat"));
    // A delete undone before the save: its file stays.
    ASSERT_TRUE(p_.Model.Apply(edit::TDeleteEffect{3}).Ok);  // Walker
    ASSERT_TRUE(p_.Model.Undo().Ok);

    const TSaveResult result = SaveProduction(p_.Model, targets_);
    ASSERT_TRUE(result.Ok) << result.Message;
    // The one effect written is View 2. Walker, deleted and brought back, has the tracks it was
    // saved with and is not counted.
    EXPECT_EQ(result.Message.rfind("saved the production and 1 effect into", 0), 0u) << result.Message;
    EXPECT_NE(result.Message.find("removed the files of 1 deleted effect"), std::string::npos) << result.Message;
    const std::string written = Text(data_ / "production.txt");
    EXPECT_EQ(written, p_.Model.ProductionText());
    EXPECT_EQ(Text(root_ / "sources" / "production.txt"), written);
    EXPECT_TRUE(fs::exists(data_ / "View 2.dat"));
    EXPECT_TRUE(fs::exists(root_ / "sources" / "timeline" / "View 2.txt"));
    EXPECT_FALSE(fs::exists(data_ / "Title.dat"));
    // The placeholder is still there, so Walker's file was neither removed nor written again.
    EXPECT_EQ(Text(data_ / "Walker.dat"), "as loaded");
    EXPECT_EQ(p_.Model.UnsavedCount(), 0);
    EXPECT_TRUE(p_.Model.DeletedSinceSave().empty());

    // Title's delete undone after the save: its file is gone, so it is unsaved and saved again.
    ASSERT_TRUE(p_.Model.Undo().Ok);
    ASSERT_GE(p_.Model.FindEffect("Title"), 0);
    EXPECT_TRUE(p_.Model.Unsaved(p_.Model.FindEffect("Title")));
    ASSERT_TRUE(SaveProduction(p_.Model, targets_).Ok);
    EXPECT_TRUE(fs::exists(data_ / "Title.dat"));
    EXPECT_NE(Text(data_ / "production.txt").find("\"Title\""), std::string::npos);
}

TEST_F(ProductionSaveTest, AProductionFileSavedIntoOneFolderOnlyIsFoundAtTheNextStart) {
    ASSERT_TRUE(p_.Model.Apply(edit::TDuplicateEffect{0, "View 2"}).Ok);
    ASSERT_TRUE(SaveProduction(p_.Model, targets_).Ok);
    // A complete save leaves both copies of every file in agreement, so nothing is reported.
    EXPECT_EQ(FindTornSaves(p_.Model, targets_), std::vector<std::string>{});
    // As a save killed between its renames leaves it: the source folder's file is the old one.
    std::ofstream(root_ / "sources" / "production.txt", std::ios::trunc) << kSmallProduction;
    const std::vector<std::string> torn = FindTornSaves(p_.Model, targets_);
    // Only the production file is torn; the two files of View 2 still match and must not be
    // reported.
    ASSERT_EQ(torn.size(), 1u);
    EXPECT_NE(torn[0].find((data_ / "production.txt").string() + " and "), std::string::npos) << torn[0];
    EXPECT_NE(torn[0].find("differ"), std::string::npos) << torn[0];
}

TEST_F(ProductionSaveTest, AFileThatCannotBeWrittenLeavesEveryOldFileAndTheListUnsaved) {
    ASSERT_TRUE(p_.Model.Apply(edit::TDuplicateEffect{0, "View 2"}).Ok);
    // A pending delete is part of the failed save, so that the test also covers the removal of old
    // files.
    ASSERT_TRUE(p_.Model.Apply(edit::TDeleteEffect{4}).Ok);
    // The new effect's text has a folder in its place: no file of the save may be renamed.
    fs::create_directories(root_ / "sources" / "timeline" / "View 2.txt");
    const TSaveResult result = SaveProduction(p_.Model, targets_);
    EXPECT_FALSE(result.Ok);
    EXPECT_EQ(result.Message.rfind("save failed:", 0), 0u) << result.Message;
    EXPECT_EQ(Text(data_ / "production.txt"), kSmallProduction);
    // SetUp writes no production file to the source folder, so one found here could only come from
    // the failed save.
    EXPECT_FALSE(fs::exists(root_ / "sources" / "production.txt"));
    EXPECT_FALSE(fs::exists(data_ / "View 2.dat"));
    // Title's file may go only once everything else has been saved.
    EXPECT_TRUE(fs::exists(data_ / "Title.dat"));
    EXPECT_TRUE(p_.Model.ProductionUnsaved());
    // The list itself counts as one and View 2 as the other.
    EXPECT_EQ(p_.Model.UnsavedCount(), 2);
    // Temporary files of a save have names that begin with a dot, and a failed save must clear
    // them away.
    for (const auto& entry : fs::directory_iterator(data_))
        EXPECT_NE(entry.path().filename().string()[0], '.') << "a temporary was left: " << entry.path();
}

TEST_F(ProductionSaveTest, TheRecoveryFolderKeepsTheListAndLoadingItBringsItBack) {
    ASSERT_TRUE(p_.Model.Apply(edit::TDeleteEffect{4}).Ok);  // Title
    ASSERT_TRUE(p_.Model.Apply(edit::TAddEffect{-1, Row("Extra", TEffectKind::Camera), 0, 50}).Ok);
    // With a third key Extra differs from a newly made camera, so the comparison after loading
    // shows that its tracks were recovered and not just its row.
    ASSERT_TRUE(p_.Model.Apply(edit::TInsertKey{p_.Model.FindEffect("Extra"), 0, 2.0, 3.0f}).Ok);
    const std::string folder = RecoveryFolder(data_.string());
    std::string error;
    const std::vector<std::string> written = WriteRecovery(p_.Model, folder, error);
    EXPECT_TRUE(error.empty()) << error;
    EXPECT_EQ(written.size(), 2u);  // the list and Extra
    EXPECT_EQ(FindRecovery(folder).size(), 2u);

    // The next session: the production as saved, the recovered list and tracks as one step each.
    TEditedProduction next;
    // Recovery makes its changes through the caller's function, here Apply, so they pass the same
    // checks as any edit and enter the history.
    const std::string summary = LoadRecovery(next.Model, folder, [&](const TEditCommand& c) { return next.Model.Apply(c); });
    EXPECT_EQ(summary, "recovered the effect list and 1 effect (unsaved until saved)");
    EXPECT_EQ(next.ModelNames(), p_.ModelNames());
    const int extra = next.Model.FindEffect("Extra");
    ASSERT_GE(extra, 0);
    EXPECT_EQ(next.Model.Snapshot(extra), p_.Model.Snapshot(p_.Model.FindEffect("Extra")));
    // Loading uses the recovery up, so a later start will not offer the same files again.
    EXPECT_TRUE(FindRecovery(folder).empty());
    // The list and Extra: what was recovered is in the model but not yet in the production's own
    // files.
    EXPECT_EQ(next.Model.UnsavedCount(), 2);
}
