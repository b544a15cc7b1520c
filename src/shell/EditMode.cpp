#include "shell/EditMode.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <system_error>
#include <utility>

#include "assets/Loader.h"
#include "common/FileCheck.h"
#include "common/Stream.h"
#include "effects/CameraEffect.h"
#include "effects/Effect.h"
#include "engine/Clock.h"
#include "engine/Console.h"
#include "engine/GLBinding.h"
#include "music/DeviceOutput.h"
#include "music/ModulePlayer.h"
#include "platform/System.h"
#include "shell/LiveEffects.h"
#include "shell/SceneScript.h"
#include "shell/TimelineSeek.h"

namespace {

constexpr GLbitfield kSeekStateBits = GL_ALL_ATTRIB_BITS & ~GLbitfield(GL_VIEWPORT_BIT);

int64_t MusicFrameAt(double seconds) { return std::llround(seconds * kDmfOutputRate); }

// The first row starting after `frame`.
std::vector<TRowStart>::const_iterator RowAfter(const std::vector<TRowStart>& rows, int64_t frame) {
    return std::upper_bound(rows.begin(), rows.end(), frame, [](int64_t f, const TRowStart& r) { return f < r.Frame; });
}

}  // namespace

TEditSession::TEditSession(const TEditTargets& targets, double startSeconds) : targets_(targets) {
    if (targets_.Music) fullVolume_ = targets_.Music->MasterVolume.load();
    // Edit mode starts paused: the feeding thread the scene script started stays off until play.
    StopMusic();
    if (EffectList && Loader && !Loader->FromArchive()) {
        for (int i = 0; i < EffectList->Count(); ++i) {
            TEffect& effect = EffectList->Items(i);
            const std::string name = effect.Name + ".dat";
            std::error_code error;
            const auto modified = std::filesystem::last_write_time(Loader->Path() + name, error);
            files_.push_back({&effect, name, error ? std::filesystem::file_time_type::min() : modified});
        }
    }
    lastPoll_ = ReadCounter();
    if (EffectList) {
        std::vector<TTrackSet*> sets;
        for (int i = 0; i < EffectList->Count(); ++i) sets.push_back(&EffectList->Items(i));
        // Over the production the effects were loaded from, its list is edited too.
        live_ = std::make_unique<TEffectListEffects>();
        edits_ = TTimelineEdit(std::move(sets), CurrentProduction(), live_.get());
    }
    diskVersions_.resize(size_t(edits_.EffectCount()));
    // What a save or a recovery killed half-way left: its temporary files go, and a save cut
    // between its two renames is said (the .dat is what was loaded).
    std::vector<std::string> folders;
    for (const std::string& place : RecoveryPlaces()) {
        // Never through a link: a recovery folder that is one is not ours to tidy.
        if (std::string why; IsOwnFolder(place, why)) folders.push_back(place);
    }
    folders.push_back(targets_.DataFolder);
    folders.push_back(targets_.TimelineFolder);
    for (const std::string& folder : folders) {
        if (folder.empty()) continue;
        for (const std::string& name : RemoveLeftoverTemporaries(folder))
            Log("Removed " + name + " in " + folder + ", left by a save that did not finish");
    }
    for (const std::string& line : FindTornSaves(edits_, {targets_.DataFolder, targets_.TimelineFolder})) {
        Log(line);
        message_ = line;
    }
    for (const std::string& place : RecoveryPlaces()) {
        std::string error;
        const std::vector<std::string> found = FindRecovery(place, error);
        if (!error.empty()) {
            Log(error);
            recoveryRefused_ = error;
        }
        if (found.empty()) continue;
        pendingRecovery_.insert(pendingRecovery_.end(), found.begin(), found.end());
        const bool list = std::any_of(found.begin(), found.end(), [](const std::string& path) {
            return std::filesystem::path(path).filename() == kProductionFileName;
        });
        LogFmt("%d unsaved effects%s of an earlier session are in %s: load them with the control socket's "
               "\"recover\" (or drop them with \"discard-recovery\")",
               int(found.size()) - (list ? 1 : 0), list ? " and the effect list" : "", place.c_str());
    }
    {
        const std::string& folder = !targets_.TimelineFolder.empty() ? targets_.TimelineFolder : targets_.DataFolder;
        const std::string path = folder.empty() ? std::string() : (std::filesystem::path(folder) / kBookmarkFileName).string();
        bookmarks_ = TBookmarkActions(path, targets_.EndSeconds);
        bookmarks_.Load();
    }
    // Effects set GL state in Start and leave it (lighting, blending, fog), so the state a frame
    // starts with depends on which effects ran before. Each seek starts from the state the frame
    // loop began with, as a capture does, kept here on the attribute stack. The viewport is left
    // out: it follows the window's size, which may have changed since.
    GL.glPushAttrib(kSeekStateBits);
    Seek(startSeconds);
    LogFmt("Edit mode, paused at %.2f s", time_);
}

TEditSession::~TEditSession() { GL.glPopAttrib(); }

double TEditSession::ClockTime() const {
    if (paused_) return time_;
    return time_ + double(ReadCounter() - anchor_) / double(CounterFrequency);
}

double TEditSession::FrameTime() {
    const double now = ClockTime();
    // The loop's start is always at least a frame step before its end (SetLoopStart, SetLoopEnd),
    // so a wrap is followed by frames that play on.
    if (!paused_ && looping_ && loopEnd_ - loopStart_ >= kMinLoopSeconds && now >= loopEnd_) {
        Seek(loopStart_);
    } else if (!paused_ && now > targets_.EndSeconds) {
        shown_ = targets_.EndSeconds;
        SetPaused(true);
    } else if (!seekPending_) {
        shown_ = now;
    }
    if (seekPending_) {
        // Done once for however many seeks came since the last frame (ten key presses in a row).
        seekPending_ = false;
        GL.glPopAttrib();
        GL.glPushAttrib(kSeekStateBits);
        if (EffectList) WarmUpTimeline(*EffectList, time_);
        if (!paused_) {
            StopMusic();
            StartMusic();
        }
        anchor_ = ReadCounter();
        shown_ = time_;
    }
    // A paused frame (and so the frame after a seek) is drawn at the time a still of it is drawn
    // at, which its run-up led up to: the picture is then the capture's to the bit.
    return paused_ ? double(StillFrameTime(shown_)) : shown_;
}

void TEditSession::FramePresented() { PollFiles(); }

bool TEditSession::PollFiles() {
    if (files_.empty()) return false;
    if (SecondsSince(lastPoll_) < kReloadPollSeconds) return false;
    lastPoll_ = ReadCounter();
    return ReloadChanged();
}

void TEditSession::StartMusic() {
    if (targets_.Music) targets_.Music->SeekTo(MusicFrameAt(time_));
    if (targets_.AudioOut) targets_.AudioOut->StartOutput();
}

void TEditSession::StopMusic() {
    // Stopping the output drops what the device still holds: silence at once.
    if (targets_.AudioOut) targets_.AudioOut->StopOutput();
}

void TEditSession::Seek(double seconds) {
    seconds = std::clamp(seconds, 0.0, targets_.EndSeconds);
    time_ = shown_ = seconds;
    // The volume continuous play has there, at the video export's default step (a live run's
    // frame steps vary, and with them how far its fade has gone).
    if (targets_.Music)
        targets_.Music->MasterVolume.store(
            FadeVolumeAt(seconds, targets_.FadeStartSeconds, kEditFadeFramesPerSecond, fullVolume_));
    seekPending_ = true;
    anchor_ = ReadCounter();
}

void TEditSession::SetPaused(bool paused) {
    if (paused == paused_) return;
    if (paused) {
        time_ = shown_;
        paused_ = true;
        StopMusic();
    } else {
        paused_ = false;
        if (!seekPending_) StartMusic();  // else the seek's own frame starts it
        anchor_ = ReadCounter();
    }
}

void TEditSession::StepFrame() {
    if (paused_) time_ = shown_ = std::min(time_ + kEditFrameStepSeconds, targets_.EndSeconds);
}

bool TEditSession::MusicPosition(int& order, int& row) const {
    if (!targets_.Music || targets_.Music->RowStarts().empty()) return false;
    const std::vector<TRowStart>& rows = targets_.Music->RowStarts();
    const int64_t frame = MusicFrameAt(Time());
    auto after = RowAfter(rows, frame);
    if (after == rows.begin()) return false;
    --after;
    order = after->Order;
    row = after->Row;
    return true;
}

void TEditSession::StepRow(int direction) {
    if (!targets_.Music || targets_.Music->RowStarts().empty()) return;
    const std::vector<TRowStart>& rows = targets_.Music->RowStarts();
    const int64_t frame = MusicFrameAt(Time());
    const auto next = RowAfter(rows, frame);
    int64_t target = frame;
    if (direction > 0) {
        if (next == rows.end()) return;
        target = next->Frame;
    } else {
        if (next == rows.begin()) {
            target = 0;
        } else {
            auto current = std::prev(next);
            if (current->Frame == frame && current != rows.begin()) --current;
            target = current->Frame;
        }
    }
    Seek(double(target) / kDmfOutputRate);
}

void TEditSession::Say(const std::string& text) {
    Log(text);
    notice_ = text;
}

namespace {
std::string SecondsText(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f s", seconds);
    return text;
}
}  // namespace

void TEditSession::SetLoopStart() {
    loopStart_ = Time();
    if (loopEnd_ >= 0 && loopEnd_ - loopStart_ < kMinLoopSeconds) {
        loopEnd_ = -1;
        looping_ = false;
        Say("Loop start " + SecondsText(loopStart_) + "; its end was not after it and is cleared (looping off)");
        return;
    }
    Say("Loop start " + SecondsText(loopStart_));
}

void TEditSession::SetLoopEnd() {
    loopEnd_ = Time();
    if (loopStart_ >= 0 && loopEnd_ - loopStart_ < kMinLoopSeconds) {
        loopStart_ = -1;
        looping_ = false;
        Say("Loop end " + SecondsText(loopEnd_) + "; its start was not before it and is cleared (looping off)");
        return;
    }
    Say("Loop end " + SecondsText(loopEnd_));
}

void TEditSession::ToggleLoop() {
    if (!looping_ && !(loopStart_ >= 0 && loopEnd_ - loopStart_ >= kMinLoopSeconds)) {
        Say("Set the loop with [ and ] first (its end after its start)");
        return;
    }
    looping_ = !looping_;
    Say("Looping " + std::string(looping_ ? "on" : "off") + " (" + SecondsText(loopStart_) + " to " + SecondsText(loopEnd_) + ")");
}

void TEditSession::SaveCamera() {
    if (targets_.DataFolder.empty()) {
        Say("Cannot save the camera: the data comes from the archive, which is never written "
            "(start with --data DIR to edit and save the parameter files in a folder)");
        return;
    }
    TEffect* camera = EffectList ? ActiveCamera(*EffectList, float(Time())) : nullptr;
    const int index = camera ? edits_.IndexOf(camera) : -1;
    if (index < 0) {
        Say("No active camera to save.");
        return;
    }
    // The one save path: the parameter file and, with --timeline, its text; written as it is now, so
    // saved, and not a change from outside to reload.
    const TSaveResult result = SaveEffects(edits_, {targets_.DataFolder, targets_.TimelineFolder}, {index});
    RefreshWatchedTimes();
    if (result.Errors.empty())
        Say("Saved camera " + camera->Name + " to " + result.Written.front());
    else
        Say("Could not save camera " + camera->Name + ": " + result.Errors.front());
}

void TEditSession::Reload(TWatchedFile& file) {
    std::error_code error;
    file.Modified = std::filesystem::last_write_time(Loader->Path() + file.Name, error);
    const int e = edits_.IndexOf(file.Effect);
    if (e < 0) return;
    const std::string path = Loader->Path() + file.Name;
    TEffectTracksState disk;
    std::string why;
    auto tell = [this](const std::string& line) {
        Log(line);
        message_ = line;
    };
    if (!ReadEffectFile(*file.Effect, path, false, disk, why, edits_.LatestEnd())) {
        tell("Could not reload " + file.Name + ": " + why + "; the old tracks stay");
        return;
    }
    // Rewritten with what the editor last took from it (or saved): nothing new to take.
    if (disk == edits_.SavedState(e)) return;
    if (!edits_.Unsaved(e)) {
        // Nothing of the maker's is lost: the reload is a step of the history like any edit.
        const TEditResult result = edits_.Apply(edit::TLoadTracks{e, disk});
        if (!result.Ok) {
            tell("Could not reload " + file.Name + ": " + result.Error + "; the old tracks stay");
            return;
        }
        edits_.OnDisk(e, disk);
        diskVersions_[size_t(e)].reset();
        Follow(result);
        Log("Reloaded " + file.Name);
        return;
    }
    // Unsaved edits are never replaced without the maker's word: the disk's version waits.
    edits_.OnDisk(e, disk);
    diskVersions_[size_t(e)] = std::move(disk);
    tell(file.Name + " changed on disk; the unsaved edits of " + file.Effect->Name +
         " are kept (Shift+R or the control socket's take-disk takes the disk's version, undo brings the edits back)");
}

std::vector<int> TEditSession::DiskVersionsWaiting() const {
    std::vector<int> waiting;
    for (int e = 0; e < edits_.EffectCount() && size_t(e) < diskVersions_.size(); ++e) {
        // A save since (the disk holds the edits now) or an undo back to the disk's version ends the wait.
        const auto& disk = diskVersions_[size_t(e)];
        if (disk && edits_.Unsaved(e) && *disk == edits_.SavedState(e)) waiting.push_back(e);
    }
    return waiting;
}

TEditResult TEditSession::TakeDiskVersion(int effect) {
    std::vector<int> take = DiskVersionsWaiting();
    if (effect >= 0) take.erase(std::remove_if(take.begin(), take.end(), [&](int e) { return e != effect; }), take.end());
    TEditResult result;
    if (take.empty()) {
        result.Error = "no version from disk waits";
        Follow(result);
        return result;
    }
    // All of them one step: one undo brings every edit back.
    edits_.BeginGroup();
    std::string names;
    for (int e : take) {
        const TEditResult one = edits_.Apply(edit::TLoadTracks{e, *diskVersions_[size_t(e)]});
        if (!one.Ok) {
            result = one;
            break;
        }
        diskVersions_[size_t(e)].reset();
        result.Ok = true;
        result.Effect = e;
        result.Changed = result.Changed || one.Changed;
        result.TimingChanged = result.TimingChanged || one.TimingChanged;
        names += (names.empty() ? "" : ", ") + edits_.Effect(e).Name;
    }
    edits_.EndGroup();
    Follow(result);
    if (result.Ok) Log("Took the disk's version of " + names + " (undo brings the edits back)");
    return result;
}

void TEditSession::Follow(const TEditResult& result) {
    if (!result.Ok) {
        message_ = "Edit refused: " + result.Error;
        refused_ = true;
        Log(message_);
        return;
    }
    message_.clear();
    refused_ = false;
    if (result.ListChanged) FollowList();
    // The tracks are read afresh every frame; a new start or end changes which effects ran
    // before this moment, which only the run-up rebuilds. A bar dragged with the mouse retimes at
    // every move: its run-up waits for the release.
    if (!result.TimingChanged) return;
    if (grouping_)
        groupTimingChanged_ = true;
    else
        Seek(Time());
}

void TEditSession::Refuse(const std::string& why) { Follow({false, why}); }

TEditResult TEditSession::Apply(const TEditCommand& command) {
    const TEditResult result = edits_.Apply(command);
    Follow(result);
    return result;
}

void TEditSession::BeginGroup() {
    edits_.BeginGroup();
    grouping_ = true;
    groupTimingChanged_ = false;
}

void TEditSession::EndGroup() {
    edits_.EndGroup();
    grouping_ = false;
    if (std::exchange(groupTimingChanged_, false)) Seek(Time());
}

void TEditSession::CameraDragStarted(TEffect& camera) {
    const int effect = edits_.IndexOf(&camera);
    if (effect < 0) return;
    dragCamera_ = edits_.Id(effect);
    dragCameraTracks_ = &edits_.Effect(effect);
    BeginGroup();
}

void TEditSession::CameraKeyDragged(int track, int key, float value) {
    if (!dragCamera_) return;
    // Gone from the list (deleted, or made again with other files) since the press: nothing to move.
    const int effect = edits_.FindId(*dragCamera_);
    if (effect >= 0 && &edits_.Effect(effect) == dragCameraTracks_) Apply(edit::TSetKeyValue{effect, track, key, value});
}

void TEditSession::CameraDragEnded() {
    if (dragCamera_) EndGroup();
    dragCamera_.reset();
    dragCameraTracks_ = nullptr;
}

TEditResult TEditSession::Undo() {
    if (grouping_) EndGroup();  // the model ends an open group before it undoes
    const TEditResult result = edits_.Undo();
    Follow(result);
    return result;
}

TEditResult TEditSession::Redo() {
    if (grouping_) EndGroup();
    const TEditResult result = edits_.Redo();
    Follow(result);
    return result;
}

TSaveResult TEditSession::Save() {
    const TSaveResult result = SaveProduction(edits_, {targets_.DataFolder, targets_.TimelineFolder});
    message_ = result.Message;
    refused_ = false;
    Log(result.Message);
    RefreshWatchedTimes();
    return result;
}

void TEditSession::RefreshWatchedTimes() {
    // Our own writes are not changes from outside: no reload (which would drop the undo history).
    for (TWatchedFile& file : files_) {
        std::error_code error;
        const auto modified = std::filesystem::last_write_time(Loader->Path() + file.Name, error);
        if (!error) file.Modified = modified;
    }
}

std::vector<std::string> TEditSession::RecoveryPlaces() const {
    std::vector<std::string> places;
    const std::string state = platform::UserStateFolder();
    if (!targets_.DataFolder.empty()) {
        places.push_back(RecoveryFolder(targets_.DataFolder));
        // Where the data folder's own cannot be written (a read-only copy, a file of that name).
        if (!state.empty()) places.push_back(UserRecoveryFolder(state, targets_.DataFolder));
    } else if (!targets_.ArchiveFile.empty() && !state.empty()) {
        places.push_back(UserRecoveryFolder(state, targets_.ArchiveFile));
    }
    return places;
}

std::string TEditSession::AcceptRecovery() {
    if (pendingRecovery_.empty()) return "nothing to recover";
    std::string summary;
    for (const std::string& place : RecoveryPlaces()) {
        if (FindRecovery(place).empty()) continue;
        // Each effect's tracks go in as a command of their own, through Apply: its consequences
        // are those of any edit.
        summary += (summary.empty() ? "" : "; ") +
                   LoadRecovery(edits_, place, [this](const TEditCommand& command) { return Apply(command); });
    }
    message_ = summary;
    refused_ = false;
    pendingRecovery_.clear();
    for (const std::string& place : RecoveryPlaces()) {
        const std::vector<std::string> left = FindRecovery(place);
        pendingRecovery_.insert(pendingRecovery_.end(), left.begin(), left.end());
    }
    Log(message_);
    return message_;
}

void TEditSession::DiscardRecovery() {
    for (const std::string& place : RecoveryPlaces()) {
        std::string error;
        if (!::DiscardRecovery(place, error)) Log(error);
    }
    pendingRecovery_.clear();
    Log("The recovered effects were thrown away");
}

std::string TEditSession::WriteRecovery() {
    recoveryFailed_ = false;
    const int unsaved = edits_.UnsavedCount();
    if (unsaved == 0) return {};
    const int unsavedEffects = int(edits_.UnsavedEffects().size());
    const std::string list = edits_.ProductionUnsaved() ? "the effect list" : "";
    const std::string effects =
        unsavedEffects == 0 ? "the unsaved effect list"
                            : std::to_string(unsavedEffects) + (unsavedEffects == 1 ? " unsaved effect" : " unsaved effects") +
                                  (list.empty() ? "" : " and " + list);
    std::string line, failures;
    for (const std::string& place : RecoveryPlaces()) {
        std::string error;
        const auto written = ::WriteRecovery(edits_, place, error);
        if (error.empty() && int(written.size()) == unsaved) {
            line = effects + " written to " + place;
            if (!failures.empty()) line += " (" + failures + ")";
            break;
        }
        failures += (failures.empty() ? "" : "; ") + (error.empty() ? place + ": not all written" : error);
    }
    if (line.empty()) {
        recoveryFailed_ = true;
        line = "the edits of " + effects + " could not be written anywhere and are lost" +
               (failures.empty() ? std::string(" (no recovery folder to write to)") : " (" + failures + ")");
    }
    Log(line);
    // The console may be gone with the window: standard error is where the maker looks.
    std::fprintf(stderr, "tarvex: %s\n", line.c_str());
    return line;
}

void TEditSession::ReloadAll() {
    if (!Loader || Loader->FromArchive()) {
        Log("Nothing to reload: the parameter files come from the archive (start with --data DIR to edit them)");
        return;
    }
    for (TWatchedFile& file : files_) Reload(file);
}

bool TEditSession::ReloadChanged() {
    bool changed = false;
    for (TWatchedFile& file : files_) {
        std::error_code error;
        const auto modified = std::filesystem::last_write_time(Loader->Path() + file.Name, error);
        if (!error && modified != file.Modified) {
            Reload(file);
            changed = true;
        }
    }
    return changed;
}

bool TEditSession::HandleKey(SDL_Keycode key, uint16_t modifiers) {
    const bool shift = (modifiers & KMOD_SHIFT) != 0;
    if ((modifiers & KMOD_CTRL) != 0) {
        switch (key) {
            case SDLK_z: shift ? Redo() : Undo(); return true;
            case SDLK_y: Redo(); return true;
            case SDLK_s: Save(); return true;
            default: return false;
        }
    }
    switch (key) {
        case SDLK_p: SetPaused(!paused_); return true;
        case SDLK_LEFT: Seek(Time() - (shift ? kEditLongSeekSeconds : kEditSeekSeconds)); return true;
        case SDLK_RIGHT: Seek(Time() + (shift ? kEditLongSeekSeconds : kEditSeekSeconds)); return true;
        case SDLK_UP: StepRow(-1); return true;
        case SDLK_DOWN: StepRow(1); return true;
        case SDLK_HOME: Seek(0); return true;
        case SDLK_LEFTBRACKET: SetLoopStart(); return true;
        case SDLK_RIGHTBRACKET: SetLoopEnd(); return true;
        case SDLK_l: ToggleLoop(); return true;
        case SDLK_PERIOD: StepFrame(); return true;
        case SDLK_r:
            if (shift) TakeDiskVersion(-1);
            else ReloadAll();
            return true;
        case SDLK_s: SaveCamera(); return true;
        default: return false;
    }
}
