#include "shell/EditMode.h"

#include <algorithm>
#include <cmath>
#include <system_error>

#include "assets/Loader.h"
#include "common/Stream.h"
#include "effects/Effect.h"
#include "engine/Clock.h"
#include "engine/Console.h"
#include "engine/GLBinding.h"
#include "music/DeviceOutput.h"
#include "music/ModulePlayer.h"
#include "shell/CameraEditor.h"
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
    if (!paused_ && looping_ && now >= loopEnd_) {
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
    return shown_;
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

void TEditSession::ToggleLoop() {
    if (!looping_ && !(loopStart_ >= 0 && loopEnd_ > loopStart_)) {
        Log("Set the loop with [ and ] first (its end after its start)");
        return;
    }
    looping_ = !looping_;
    LogFmt("Looping %s (%.2f s to %.2f s)", looping_ ? "on" : "off", loopStart_, loopEnd_);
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
        case SDLK_s:
            if (targets_.Camera) targets_.Camera->SaveActiveCamera(targets_.CameraFolder);
            return true;
        default: return false;
    }
}
