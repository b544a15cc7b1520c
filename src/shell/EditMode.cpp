#include "shell/EditMode.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <system_error>
#include <utility>

#include "assets/Loader.h"
#include "common/Stream.h"
#include "effects/CameraEffect.h"
#include "effects/Effect.h"
#include "engine/Clock.h"
#include "engine/Console.h"
#include "engine/GLBinding.h"
#include "music/DeviceOutput.h"
#include "music/ModulePlayer.h"
#include "shell/TimelineSeek.h"

namespace {

constexpr GLbitfield kSeekStateBits = GL_ALL_ATTRIB_BITS & ~GLbitfield(GL_VIEWPORT_BIT);

int64_t MusicFrameAt(double seconds) { return std::llround(seconds * kDmfOutputRate); }

// The first row starting after `frame`.
std::vector<TRowStart>::const_iterator RowAfter(const std::vector<TRowStart>& rows, int64_t frame) {
    return std::upper_bound(rows.begin(), rows.end(), frame, [](int64_t f, const TRowStart& r) { return f < r.Frame; });
}

// What LoadParameters changes in an effect, to put back when a file fails to read.
struct TTrackBackup {
    explicit TTrackBackup(const TEffect& effect) : Name(effect.Name), StartTime(effect.StartTime), EndTime(effect.EndTime) {
        for (int p = 0; p < effect.Parameters.Count(); ++p) Parameters.push_back(effect.Parameters.Items(p));
    }
    void Restore(TEffect& effect) const {
        effect.Name = Name;
        effect.StartTime = StartTime;
        effect.EndTime = EndTime;
        for (size_t p = 0; p < Parameters.size(); ++p) effect.Parameters.Items(int(p)) = Parameters[p];
    }
    std::string Name;
    int32_t StartTime, EndTime;
    std::vector<TEffectParameter> Parameters;
};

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
        edits_ = TTimelineEdit(std::move(sets));
    }
    if (!targets_.DataFolder.empty()) {
        pendingRecovery_ = FindRecovery(targets_.DataFolder);
        if (!pendingRecovery_.empty())
            LogFmt("%d unsaved effects of an earlier session are in %s: load them with the control socket's "
                   "\"recover\" (or drop them with \"discard-recovery\")",
                   int(pendingRecovery_.size()), RecoveryFolder(targets_.DataFolder).c_str());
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

void TEditSession::FramePresented() {
    if (files_.empty()) return;
    if (SecondsSince(lastPoll_) < kReloadPollSeconds) return;
    lastPoll_ = ReadCounter();
    ReloadChanged();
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
    const std::string path = Loader->Path() + file.Name;
    TFileStream stream(path, TFileStream::TMode::OpenRead);
    if (!stream.IsOpen()) {
        Log("Could not reload " + file.Name + ": the file cannot be opened; the old tracks stay");
        return;
    }
    const TTrackBackup backup(*file.Effect);
    try {
        LoadParameters(*file.Effect, stream, file.Name);
    } catch (const std::exception& failure) {
        backup.Restore(*file.Effect);
        Log("Could not reload " + file.Name + ": " + failure.what() + "; the old tracks stay");
        return;
    }
    Log("Reloaded " + file.Name);
    const int effect = edits_.IndexOf(file.Effect);
    if (effect < 0) return;
    edits_.Reloaded(effect);
    TEditResult result;
    result.Ok = true;
    result.Effect = effect;
    result.TimingChanged = backup.StartTime != file.Effect->StartTime || backup.EndTime != file.Effect->EndTime;
    Follow(result);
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
    // The tracks are read afresh every frame; a new start or end changes which effects ran
    // before this moment, which only the run-up rebuilds. A bar dragged with the mouse retimes at
    // every move: its run-up waits for the release.
    if (!result.TimingChanged) return;
    if (grouping_)
        groupTimingChanged_ = true;
    else
        Seek(Time());
}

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
    dragEffect_ = edits_.IndexOf(&camera);
    if (dragEffect_ >= 0) BeginGroup();
}

void TEditSession::CameraKeyDragged(int track, int key, float value) {
    if (dragEffect_ >= 0) Apply(edit::TSetKeyValue{dragEffect_, track, key, value});
}

void TEditSession::CameraDragEnded() {
    if (dragEffect_ >= 0) EndGroup();
    dragEffect_ = -1;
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
    const TSaveResult result = SaveEdits(edits_, {targets_.DataFolder, targets_.TimelineFolder});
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

std::string TEditSession::AcceptRecovery() {
    if (targets_.DataFolder.empty() || pendingRecovery_.empty()) return "nothing to recover";
    // Each effect's tracks go in as a command of their own, through Apply: its consequences are
    // those of any edit.
    const std::string summary =
        LoadRecovery(edits_, targets_.DataFolder, [this](const TEditCommand& command) { return Apply(command); });
    pendingRecovery_ = FindRecovery(targets_.DataFolder);
    message_ = summary;
    refused_ = false;
    Log(message_);
    return message_;
}

void TEditSession::DiscardRecovery() {
    if (targets_.DataFolder.empty()) return;
    ::DiscardRecovery(targets_.DataFolder);
    pendingRecovery_.clear();
    Log("The recovered effects were thrown away");
}

std::string TEditSession::WriteRecovery() {
    if (edits_.UnsavedCount() == 0) return {};
    // In archive mode there is no data folder: the working directory keeps them.
    std::string error;
    const auto written = ::WriteRecovery(edits_, targets_.DataFolder, error);
    std::string line = std::to_string(written.size()) + " unsaved effects written to " +
                       RecoveryFolder(targets_.DataFolder);
    if (!error.empty()) line += "; could not write all: " + error;
    Log(line);
    return line;
}

void TEditSession::ReloadAll() {
    if (!Loader || Loader->FromArchive()) {
        Log("Nothing to reload: the parameter files come from the archive (start with --data DIR to edit them)");
        return;
    }
    for (TWatchedFile& file : files_) Reload(file);
}

void TEditSession::ReloadChanged() {
    for (TWatchedFile& file : files_) {
        std::error_code error;
        const auto modified = std::filesystem::last_write_time(Loader->Path() + file.Name, error);
        if (!error && modified != file.Modified) Reload(file);
    }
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
        case SDLK_r: ReloadAll(); return true;
        case SDLK_s: SaveCamera(); return true;
        default: return false;
    }
}
