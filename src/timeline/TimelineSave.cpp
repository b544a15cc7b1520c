#include "timeline/TimelineSave.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "common/Exceptions.h"
#include "common/OutputFile.h"
#include "common/Stream.h"
#include "timeline/ParameterFileText.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kSourceBanner =
    "# The production's source for this effect, last written by the track editor (tarvex --edit).\n"
    "# choreogen wrote its first version; edit it here or in the editor, the build makes the .dat.\n";

std::string Join(const std::string& folder, const std::string& name) {
    return folder.empty() ? name : (fs::path(folder) / name).string();
}

TParameterFile AsFile(const TTrackSet& effect) {
    TMemoryStream stream(WriteParameterFile(effect));
    return ReadParameterFile(stream, effect.Name + ".dat");
}

std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

}  // namespace

std::string ParameterFileName(const TTrackSet& effect) { return effect.Name + ".dat"; }
std::string SourceTextName(const TTrackSet& effect) { return effect.Name + ".txt"; }

std::string EffectSourceText(const TTrackSet& effect) {
    return kSourceBanner + ParameterFileToText(AsFile(effect));
}

const char* const kNoFolderToSaveTo =
    "nothing saved: the data comes from the archive, there is no folder to save to (start with --data FOLDER)";

TSaveResult SaveEdits(TTimelineEdit& model, const TSaveTargets& targets) {
    TSaveResult result;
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
        const std::string dat = Join(targets.DataFolder, ParameterFileName(effect));
        bool ok = WriteFileSafely(dat, WriteParameterFile(effect), error);
        if (ok) result.Written.push_back(dat);
        if (ok && !targets.TimelineFolder.empty()) {
            const std::string text = Join(targets.TimelineFolder, SourceTextName(effect));
            ok = WriteFileSafely(text, Bytes(EffectSourceText(effect)), error);
            if (ok) result.Written.push_back(text);
        }
        if (ok) {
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

std::string RecoveryFolder(const std::string& dataFolder) { return Join(dataFolder, kRecoveryFolderName); }

std::vector<std::string> WriteRecovery(const TTimelineEdit& model, const std::string& dataFolder,
                                       std::string& error) {
    std::vector<std::string> written;
    const std::vector<int> unsaved = model.UnsavedEffects();
    if (unsaved.empty()) return written;
    const std::string folder = RecoveryFolder(dataFolder);
    std::error_code code;
    fs::create_directories(folder, code);
    if (code) {
        error = folder + ": " + code.message();
        return written;
    }
    for (int e : unsaved) {
        const TTrackSet& effect = model.Effect(e);
        const std::string path = Join(folder, ParameterFileName(effect));
        std::string why;
        if (WriteFileSafely(path, WriteParameterFile(effect), why))
            written.push_back(path);
        else if (error.empty())
            error = why;
    }
    return written;
}

std::vector<std::string> FindRecovery(const std::string& dataFolder) {
    std::vector<std::string> files;
    std::error_code code;
    for (fs::directory_iterator it(RecoveryFolder(dataFolder), code), end; !code && it != end; it.increment(code)) {
        if (it->path().extension() == ".dat" && it->is_regular_file(code)) files.push_back(it->path().string());
    }
    std::sort(files.begin(), files.end());
    return files;
}

std::string LoadRecovery(const TTimelineEdit& model, const std::string& dataFolder, const TApplyEdit& apply) {
    int loaded = 0;
    std::vector<std::string> left;
    for (const std::string& path : FindRecovery(dataFolder)) {
        try {
            TFileStream stream(path, TFileStream::TMode::OpenRead);
            if (!stream.IsOpen()) throw TReadError(path + ": cannot open");
            const TParameterFile file = ReadParameterFile(stream, path);
            const int e = model.FindEffect(file.EffectName);
            if (e < 0 || file.StartTime < 0 || file.EndTime <= file.StartTime) {
                left.push_back(fs::path(path).filename().string());
                continue;
            }
            TEffectTracksState state = model.Snapshot(e);
            state.StartTime = file.StartTime;
            state.EndTime = file.EndTime;
            for (size_t t = 0; t < state.Tracks.size() && t < file.Tracks.size(); ++t) {
                state.Tracks[t].TrackStart = float(file.StartTime);
                state.Tracks[t].TrackEnd = float(file.EndTime);
                state.Tracks[t].Keys = file.Tracks[t].Keys;
                if (state.Tracks[t].Keys.size() > size_t(kMaxKeyCount)) state.Tracks[t].Keys.resize(kMaxKeyCount);
            }
            const TEditResult result = apply(edit::TSetTracks{e, std::move(state)});
            if (!result.Ok) {
                left.push_back(fs::path(path).filename().string() + " (" + result.Error + ")");
                continue;
            }
            std::error_code code;
            fs::remove(path, code);
            ++loaded;
        } catch (const std::exception& error) {
            left.push_back(fs::path(path).filename().string() + " (" + error.what() + ")");
        }
    }
    std::string summary = "recovered " + std::to_string(loaded) + (loaded == 1 ? " effect" : " effects") +
                          " (unsaved until saved)";
    for (size_t i = 0; i < left.size(); ++i) summary += (i == 0 ? "; not loaded: " : ", ") + left[i];
    return summary;
}

void DiscardRecovery(const std::string& dataFolder) {
    for (const std::string& path : FindRecovery(dataFolder)) {
        std::error_code code;
        fs::remove(path, code);
    }
}
