/*
 * Writes edited effects and the production's list to disk, and keeps and reloads recovery copies
 * of unsaved work. SaveProduction hands over to SaveEdits when the list is unchanged, and
 * SaveEdits passes the unsaved effects to SaveEffects. Each save collects paths and bytes, lets
 * WriteTogether finish the temporaries before it renames them, and only then marks the model as
 * saved. WriteRecovery stores the same unsaved work without marking it, and LoadRecovery feeds it
 * back through the caller's apply function, the list first and the effects' tracks after it.
 * Results come back as messages and lists of paths for the caller to show.
 */
#include "timeline/TimelineSave.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "common/Exceptions.h"
#include "common/FileCheck.h"
#include "common/OutputFile.h"
#include "common/Stream.h"
#include "timeline/Bookmarks.h"
#include "timeline/ParameterFileText.h"
#include "timeline/TrackCheck.h"

namespace fs = std::filesystem;

namespace {

// FindTornSaves gives the text reader the banner along with the rest, so each line of it has to
// stay one the reader skips.
constexpr const char* kSourceBanner =
    "# The production's source for this effect, last written by the track editor (tarvex --edit).\n"
    "# choreogen wrote its first version; edit it here or in the editor, the build makes the .dat.\n";

std::string Join(const std::string& folder, const std::string& name) {
    return folder.empty() ? name : (fs::path(folder) / name).string();
}

// The text is made from the bytes of the parameter file, not straight from the live effect, so it
// states what a load of that file gives, and FindTornSaves can compare the two by turning the text
// back into bytes.
TParameterFile AsFile(const TTrackSet& effect) {
    TMemoryStream stream(WriteParameterFile(effect));
    return ReadParameterFile(stream, effect.Name + ".dat");
}

std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

}  // namespace

// Goes by the name alone; SaveProduction counts on that when it names a deleted effect's files
// from an otherwise empty TTrackSet.
std::string ParameterFileName(const TTrackSet& effect) { return effect.Name + ".dat"; }
std::string SourceTextName(const TTrackSet& effect) { return effect.Name + ".txt"; }

std::string EffectSourceText(const TTrackSet& effect) {
    return kSourceBanner + ParameterFileToText(AsFile(effect));
}

const char* const kNoFolderToSaveTo =
    "nothing saved: the data comes from the archive, there is no folder to save to (start with --data FOLDER)";

TSaveResult SaveEdits(TTimelineEdit& model, const TSaveTargets& targets) {
    TSaveResult result;
    // Comes before the question of unsaved edits, so without a data folder the result is not Ok
    // even when there is nothing to save.
    if (targets.DataFolder.empty()) {
        result.Message = kNoFolderToSaveTo;
        return result;
    }
    const std::vector<int> unsaved = model.UnsavedEffects();
    if (unsaved.empty()) {
        result.Ok = true;
        result.Message = "nothing to save";
        return result;
    }
    return SaveEffects(model, targets, unsaved);
}

namespace {

// One file of a save: opened, written and finished (flushed, synced, closed and checked) before
// any file of the effect is renamed over its old one.
struct TPendingFile {
    std::string Path;
    std::vector<uint8_t> Bytes;
    TOutputFile Output;
};

// Writes and checks every file's temporary, then renames them all; false with `error` when any
// write failed (nothing renamed then) or a rename failed.
bool WriteTogether(std::vector<TPendingFile>& files, std::string& error) {
    // In this first pass each file is written and finished under a temporary name, so a failure in
    // it, such as a full disk at the last file, leaves the old files as they were.
    for (TPendingFile& file : files) {
        // A pipe or a device in a file's place would be written directly (and a pipe waits for a
        // reader): only a new name or a regular file is saved over.
        if (!IsNewOrRegularFile(file.Path, error)) return false;
        if (!file.Output.Open(file.Path) || !file.Output.Write(file.Bytes) || !file.Output.Finish()) {
            error = file.Output.Error();
            return false;
        }
    }
    for (TPendingFile& file : files) {
        if (!file.Output.Commit()) {
            error = file.Output.Error();
            return false;
        }
    }
    return true;
}

}  // namespace

// Each effect is a group of its own, so one failure does not stop the rest: if the second of three
// cannot be written, the first and third are saved and marked, and the result is not Ok, with one
// entry in Errors.
TSaveResult SaveEffects(TTimelineEdit& model, const TSaveTargets& targets, const std::vector<int>& effects) {
    TSaveResult result;
    if (targets.DataFolder.empty()) {
        result.Message = kNoFolderToSaveTo;
        return result;
    }
    std::vector<std::string>& errors = result.Errors;
    int saved = 0;
    for (int e : effects) {
        const TTrackSet& effect = model.Effect(e);
        std::string error;
        std::vector<TPendingFile> files(targets.TimelineFolder.empty() ? 1 : 2);
        files[0].Path = Join(targets.DataFolder, ParameterFileName(effect));
        files[0].Bytes = WriteParameterFile(effect);
        if (!targets.TimelineFolder.empty()) {
            files[1].Path = Join(targets.TimelineFolder, SourceTextName(effect));
            files[1].Bytes = Bytes(EffectSourceText(effect));
        }
        if (WriteTogether(files, error)) {
            for (const TPendingFile& file : files) result.Written.push_back(file.Path);
            // Marked only after its files are in place; an effect that failed stays unsaved and is
            // offered again at the next save.
            model.MarkSaved(e);
            ++saved;
        } else {
            errors.push_back(error);
        }
    }
    const std::string where = targets.TimelineFolder.empty()
                                  ? " into " + targets.DataFolder
                                  : " into " + targets.DataFolder + " and " + targets.TimelineFolder;
    if (errors.empty()) {
        result.Ok = true;
        result.Message = "saved " + std::to_string(saved) + (saved == 1 ? " effect" : " effects") + where;
    } else {
        result.Message = "save failed: " + errors.front() + " (" + std::to_string(int(errors.size())) +
                         (errors.size() == 1 ? " effect" : " effects") +
                         " not saved, edits kept; the old files are unchanged)";
    }
    return result;
}

// Gives the folder above the timeline folder. In show/timeline/ the trailing slash leaves an empty
// file name, so the first parent_path only drops the slash and the second gives show. A bare
// timeline gives an empty string, which Join turns into a name in the current folder.
std::string ProductionSourceFolder(const std::string& timelineFolder) {
    fs::path folder = fs::path(timelineFolder).lexically_normal();
    if (folder.filename().empty()) folder = folder.parent_path();
    return folder.parent_path().string();
}

TSaveResult SaveProduction(TTimelineEdit& model, const TSaveTargets& targets) {
    // Has to be read before MarkProductionSaved, which replaces the saved list these names come
    // from.
    const std::vector<std::string> deleted = model.DeletedSinceSave();
    if (!model.ProductionUnsaved() && deleted.empty()) return SaveEdits(model, targets);
    TSaveResult result;
    if (targets.DataFolder.empty()) {
        result.Message = kNoFolderToSaveTo;
        return result;
    }
    // Unlike in SaveEffects, the files go out as one group, because the production file names
    // effects whose parameter files must be there with it.
    const std::vector<int> unsaved = model.UnsavedEffects();
    const bool texts = !targets.TimelineFolder.empty();
    // One slot for each add call below: three unsaved effects and both folders make (1 + 3) * 2 =
    // 8, the data folder alone 4. The lambda writes by index without a check, so a further add
    // call must be counted here.
    std::vector<TPendingFile> files((1 + unsaved.size()) * (texts ? 2 : 1));
    size_t next = 0;
    const auto add = [&](std::string path, std::vector<uint8_t> bytes) {
        files[next].Path = std::move(path);
        files[next++].Bytes = std::move(bytes);
    };
    // Both folders get the same bytes, which FindTornSaves relies on when it compares the two
    // files directly.
    const std::vector<uint8_t> production = Bytes(model.ProductionText());
    add(Join(targets.DataFolder, kProductionFileName), production);
    if (texts) add(Join(ProductionSourceFolder(targets.TimelineFolder), kProductionFileName), production);
    for (int e : unsaved) {
        const TTrackSet& effect = model.Effect(e);
        add(Join(targets.DataFolder, ParameterFileName(effect)), WriteParameterFile(effect));
        if (texts) add(Join(targets.TimelineFolder, SourceTextName(effect)), Bytes(EffectSourceText(effect)));
    }
    std::string error;
    if (!WriteTogether(files, error)) {
        result.Errors.push_back(error);
        result.Message = "save failed: " + error + " (the production and its edits kept; the old files are unchanged)";
        return result;
    }
    for (const TPendingFile& file : files) result.Written.push_back(file.Path);
    for (int e : unsaved) model.MarkSaved(e);
    model.MarkProductionSaved();
    // The production on disk no longer names them: their files go with them.
    std::vector<std::string> removed;
    // Removal comes after the new production file is in place: a stop in between leaves files that
    // nothing names, not a production naming files already gone.
    for (const std::string& name : deleted) {
        TTrackSet gone;
        gone.Name = name;
        for (const std::string& path : {Join(targets.DataFolder, ParameterFileName(gone)),
                                        targets.TimelineFolder.empty() ? std::string()
                                                                       : Join(targets.TimelineFolder, SourceTextName(gone))}) {
            // A file, or a link in the data folder (removing it leaves what it points at alone);
            // nothing else of that name is ours to remove.
            std::error_code code;
            // symlink_status looks at a link itself, not at its target. The path is empty when
            // there is no timeline folder, and is then passed over.
            const fs::file_status status = fs::symlink_status(path, code);
            if (path.empty() || !(fs::is_regular_file(status) || fs::is_symlink(status))) continue;
            // A file that cannot be removed does not turn the save into a failure; it is just not
            // counted as removed.
            if (fs::remove(path, code)) removed.push_back(path);
        }
    }
    const std::string where = targets.TimelineFolder.empty()
                                  ? " into " + targets.DataFolder
                                  : " into " + targets.DataFolder + " and " + ProductionSourceFolder(targets.TimelineFolder);
    const int count = int(unsaved.size());
    result.Ok = true;
    result.Message = "saved the production and " + std::to_string(count) + (count == 1 ? " effect" : " effects") + where;
    if (!removed.empty())
        result.Message += "; removed the files of " + std::to_string(deleted.size()) +
                          (deleted.size() == 1 ? " deleted effect" : " deleted effects");
    return result;
}

// Returns an empty string for a usable folder, else the reason. fs::status follows links, so a
// link to a folder passes.
std::string SaveFolderFault(const std::string& folder) {
    std::error_code code;
    const fs::file_status status = fs::status(folder, code);
    if (!fs::exists(status)) return folder + ": no such folder";
    if (!fs::is_directory(status)) return folder + ": not a folder";
    // A file made and removed again: the only sure test of a writable folder.
    TOutputFile probe;
    if (!probe.Open(Join(folder, ".tarvex-write-check"))) return folder + ": cannot write there (" + probe.Error() + ")";
    probe.Abandon();
    return {};
}

namespace {

// ".NAME.dat.XXXXXX", ".NAME.txt.XXXXXX" or the bookmarks' ".bookmarks.list.XXXXXX", the names the
// safe writer gives its temporaries.
bool IsLeftoverTemporary(const std::string& name) {
    // The shortest match has 13 characters: the dot, one of the name, four of the kind and seven
    // of the tail, as in .a.dat.x1Y2z3. The test also keeps the substr calls below inside the
    // name.
    if (name.size() < 1 + 1 + 4 + 7 || name[0] != '.') return false;
    const std::string tail = name.substr(name.size() - 7);
    if (tail[0] != '.') return false;
    // The cast is needed because isalnum is undefined for negative values, which a plain char can
    // hold.
    for (size_t i = 1; i < tail.size(); ++i)
        if (!std::isalnum(static_cast<unsigned char>(tail[i]))) return false;
    // In .fog.dat.Ab12Cd the last seven characters are .Ab12Cd and the four before them .dat. The
    // bookmark file ends in neither kind, so its whole name is compared.
    const std::string kind = name.substr(name.size() - 11, 4);
    return kind == ".dat" || kind == ".txt" || name == "." + std::string(kBookmarkFileName) + tail;
}

std::string TextOf(const std::vector<uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

}  // namespace

// Not to be called while a save is writing into the folder: a temporary in use has the same form
// of name as one left behind.
std::vector<std::string> RemoveLeftoverTemporaries(const std::string& folder) {
    std::vector<std::string> removed;
    std::error_code code;
    for (fs::directory_iterator it(folder.empty() ? "." : folder, code), end; !code && it != end; it.increment(code)) {
        const std::string name = it->path().filename().string();
        std::error_code kindError;
        // is_regular_file follows links, so the symlink test is what keeps a link to a file from
        // being removed.
        if (!IsLeftoverTemporary(name) || !it->is_regular_file(kindError) || it->is_symlink(kindError)) continue;
        std::error_code removeError;
        if (fs::remove(it->path(), removeError)) removed.push_back(name);
    }
    std::sort(removed.begin(), removed.end());
    return removed;
}

// Compares what the two folders hold on disk; of the model only the effects' names are used, not
// their edits. A pair with a file that is missing or cannot be read is passed over.
std::vector<std::string> FindTornSaves(const TTimelineEdit& model, const TSaveTargets& targets) {
    std::vector<std::string> torn;
    if (targets.DataFolder.empty() || targets.TimelineFolder.empty()) return torn;
    for (int e = 0; e < model.EffectCount(); ++e) {
        const TTrackSet& effect = model.Effect(e);
        const std::string dat = Join(targets.DataFolder, ParameterFileName(effect));
        const std::string text = Join(targets.TimelineFolder, SourceTextName(effect));
        std::vector<uint8_t> datBytes, textBytes;
        std::string error;
        // A text is a few times its file's size at most.
        if (!ReadRegularFile(dat, kMaxParameterFileBytes, false, datBytes, error) ||
            !ReadRegularFile(text, 16 * kMaxParameterFileBytes, false, textBytes, error))
            continue;
        try {
            // The text is turned into parameter file bytes and must match the .dat exactly. A text
            // that does not parse throws, and the empty catch lets it fall through to the report.
            if (WriteParameterFile(ParameterFileFromText(TextOf(textBytes), text)) == datBytes) continue;
        } catch (const std::exception&) {
        }
        torn.push_back(dat + " and " + text + " differ (a save was cut short, or one was changed without the other); " +
                       ParameterFileName(effect) + " is what is loaded");
    }
    // The production file is saved into both folders as well, byte for byte the same.
    const std::string data = Join(targets.DataFolder, kProductionFileName);
    const std::string source = Join(ProductionSourceFolder(targets.TimelineFolder), kProductionFileName);
    std::vector<uint8_t> dataBytes, sourceBytes;
    std::string error;
    if (ReadRegularFile(data, kMaxProductionFileBytes, false, dataBytes, error) &&
        ReadRegularFile(source, kMaxProductionFileBytes, false, sourceBytes, error) && dataBytes != sourceBytes)
        torn.push_back(data + " and " + source + " differ (a save was cut short, or one was changed without the other); " +
                       data + " is what is loaded");
    return torn;
}

// The state is written only after reading, parsing and the fit check have succeeded, so on false
// the caller's copy is as it was and error has the reason.
bool ReadEffectFile(const TTrackSet& effect, const std::string& path, bool noLinks, TEffectTracksState& state,
                    std::string& error, int32_t latestEnd) {
    std::vector<uint8_t> bytes;
    if (!ReadRegularFile(path, kMaxParameterFileBytes, noLinks, bytes, error)) return false;
    TParameterFile file;
    try {
        TMemoryStream stream(std::move(bytes));
        file = ReadParameterFile(stream, path);
    } catch (const std::exception& failure) {
        error = failure.what();
        return false;
    }
    // A file that parses can still be wrong for this effect, so it is checked against the effect
    // and latestEnd before its keys are used.
    if (auto why = FileFitsEffect(effect, file, latestEnd); !why.empty()) {
        error = path + ": " + why;
        return false;
    }
    state = TEffectTracksState{};
    state.StartTime = file.StartTime;
    state.EndTime = file.EndTime;
    for (const TParameterTrack& track : file.Tracks) {
        TEffectTracksState::TTrackKeys keys;
        keys.TrackStart = float(file.StartTime);
        keys.TrackEnd = float(file.EndTime);
        keys.Keys = track.Keys;
        keys.Smooth = track.Smooth;
        // The slots hold 200 keys, as a load keeps them.
        if (keys.Keys.size() > size_t(kMaxKeyCount)) keys.Keys.resize(kMaxKeyCount);
        state.Tracks.push_back(std::move(keys));
    }
    return true;
}

std::string RecoveryFolder(const std::string& dataFolder) { return Join(dataFolder, kRecoveryFolderName); }

// The result looks like STATE/tarvex/recovery/my_show-0123456789abcdef: a readable name, then 16
// hex digits that tell apart paths ending alike.
std::string UserRecoveryFolder(const std::string& stateFolder, const std::string& source) {
    std::error_code code;
    // Resolving links and relative parts makes different spellings of one place give one folder;
    // weakly_canonical also accepts parts that do not exist. If it fails the path is empty, and
    // the source is used as given.
    fs::path full = fs::weakly_canonical(fs::absolute(source, code), code);
    if (full.empty()) full = source;
    const std::string text = full.generic_string();
    // FNV-1a over the full path: two productions of the same name in different places stay apart.
    uint64_t hash = 1469598103934665603ull;
    for (unsigned char c : text) hash = (hash ^ c) * 1099511628211ull;
    std::string name;
    // Characters outside the allowed set become underscores, so "my show" turns into my_show; a
    // path with no last part, such as a root, is called data.
    for (char c : full.filename().string().empty() ? std::string("data") : full.filename().string())
        name += std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' ? c : '_';
    char digits[17];
    std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(hash));
    return (fs::path(stateFolder) / "tarvex" / "recovery" / (name + "-" + digits)).string();
}

// Nothing is marked as saved, so the edits stay unsaved in the model. A file that fails does not
// stop the others: the paths returned are those written, and error tells the first reason.
std::vector<std::string> WriteRecovery(const TTimelineEdit& model, const std::string& folder, std::string& error) {
    std::vector<std::string> written;
    const std::vector<int> unsaved = model.UnsavedEffects();
    if (unsaved.empty() && !model.ProductionUnsaved()) return written;
    std::error_code code;
    fs::create_directories(folder, code);
    if (code) {
        error = folder + ": " + code.message();
        return written;
    }
    // Asked after create_directories, which also succeeds on a folder that was there before.
    if (!IsOwnFolder(folder, error)) return written;
    if (model.ProductionUnsaved()) {
        const std::string path = Join(folder, kProductionFileName);
        std::string why;
        std::error_code existsError;
        // symlink_status sees a link even when its target is missing, so such a link goes through
        // IsOwnRegularFile instead of counting as a free name.
        const bool there = fs::exists(fs::symlink_status(path, existsError));
        if ((!there || IsOwnRegularFile(path, why)) && WriteFileSafely(path, Bytes(model.ProductionText()), why))
            written.push_back(path);
        else
            error = why;
    }
    for (int e : unsaved) {
        const TTrackSet& effect = model.Effect(e);
        const std::string path = Join(folder, ParameterFileName(effect));
        std::string why;
        std::error_code existsError;
        const bool there = fs::exists(fs::symlink_status(path, existsError));
        if ((!there || IsOwnRegularFile(path, why)) && WriteFileSafely(path, WriteParameterFile(effect), why))
            written.push_back(path);
        else if (error.empty())
            error = why;
    }
    return written;
}

// A folder that does not exist is no error: the list is empty and error is left alone. Files of
// other kinds are passed over.
std::vector<std::string> FindRecovery(const std::string& folder, std::string& error) {
    std::vector<std::string> files;
    std::error_code code;
    if (!fs::exists(fs::symlink_status(folder, code))) return files;
    if (!IsOwnFolder(folder, error)) {
        error = "the recovery folder is not used: " + error;
        return files;
    }
    for (fs::directory_iterator it(folder, code), end; !code && it != end; it.increment(code)) {
        std::string why;
        const bool production = it->path().filename() == kProductionFileName;
        if ((production || it->path().extension() == ".dat") && IsOwnRegularFile(it->path().string(), why))
            files.push_back(it->path().string());
    }
    // A directory is read in no fixed order; sorting makes the recovery run the same way each
    // time.
    std::sort(files.begin(), files.end());
    return files;
}

std::vector<std::string> FindRecovery(const std::string& folder) {
    std::string error;
    return FindRecovery(folder, error);
}

// The model is only read here. Changes go through apply, which has to act on this same model,
// because FindEffect below must see the effects the recovered list adds.
std::string LoadRecovery(const TTimelineEdit& model, const std::string& folder, const TApplyEdit& apply) {
    std::string error;
    const std::vector<std::string> found = FindRecovery(folder, error);
    if (!error.empty()) return error;
    int loaded = 0;
    std::vector<std::string> left;
    std::string listLine;
    // A break leaves the production file on disk and in the report; the parameter files are then
    // matched against the list as it stands.
    for (const std::string& path : found) {
        if (fs::path(path).filename() != kProductionFileName) continue;
        // The list first: the effects it adds are there for their parameter files below.
        std::vector<uint8_t> bytes;
        std::string why;
        if (!ReadRegularFile(path, kMaxProductionFileBytes, true, bytes, why)) {
            left.push_back(std::string(kProductionFileName) + " (" + why + ")");
            break;
        }
        try {
            const TProduction recovered = ReadProduction(TextOf(bytes), path);
            const TEditResult result = apply(edit::TSetEffectList{recovered.Effects});
            if (!result.Ok) {
                left.push_back(std::string(kProductionFileName) + " (" + result.Error + ")");
                break;
            }
        } catch (const TProductionError& failure) {
            left.push_back(std::string(kProductionFileName) + " (" + failure.what() + ")");
            break;
        }
        std::error_code code;
        // Removed only now that its content has been applied; a file that was refused stays for
        // another try.
        fs::remove(path, code);
        listLine = "the effect list and ";
    }
    for (const std::string& path : found) {
        const std::string name = fs::path(path).filename().string();
        if (name == kProductionFileName) continue;
        // The effect the file is named for; the file itself must then be that effect's.
        const int e = model.FindEffect(fs::path(path).stem().string());
        TEffectTracksState state;
        std::string why;
        if (e < 0) {
            left.push_back(name + " (no such effect)");
            continue;
        }
        if (!ReadEffectFile(model.Effect(e), path, true, state, why, model.LatestEnd())) {
            left.push_back(name + " (" + why + ")");
            continue;
        }
        const TEditResult result = apply(edit::TLoadTracks{e, std::move(state)});
        if (!result.Ok) {
            left.push_back(name + " (" + result.Error + ")");
            continue;
        }
        std::error_code code;
        fs::remove(path, code);
        ++loaded;
    }
    // With the list, two effects and one refused file this reads: recovered the effect list and 2
    // effects (unsaved until saved); not loaded: fog.dat (no such effect).
    std::string summary = "recovered " + listLine + std::to_string(loaded) + (loaded == 1 ? " effect" : " effects") +
                          " (unsaved until saved)";
    for (size_t i = 0; i < left.size(); ++i) summary += (i == 0 ? "; not loaded: " : ", ") + left[i];
    return summary;
}

// The error string must come in empty: with no folder FindRecovery leaves it alone, and old text
// would read as a refusal. True means the folder was absent or could be used; a file that could
// not be removed is not reported.
bool DiscardRecovery(const std::string& folder, std::string& error) {
    const std::vector<std::string> found = FindRecovery(folder, error);
    if (!error.empty()) return false;
    for (const std::string& path : found) {
        std::error_code code;
        fs::remove(path, code);
    }
    return true;
}
