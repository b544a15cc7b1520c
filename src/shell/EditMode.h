#pragma once
// Edit mode (tarvex --edit): the maker's controls over the timeline. Demo time can be paused,
// sought, stepped and looped; the music follows every jump exactly (the player's SeekTo), and the
// effects are brought to the state of continuous play by the capture tool's run-up. Parameter files
// are reloaded on request and, in folder mode, when they change on disk.
//
// Threads: everything here runs on the GUI thread. The music is touched only through the
// player's locked SeekTo and by stopping and starting the audio output, whose thread is not
// running while the player is sought.
#include <SDL.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shell/BookmarkActions.h"
#include "shell/CameraEditor.h"
#include "shell/EditCommands.h"
#include "timeline/TimelineEdit.h"
#include "timeline/TimelineSave.h"

class TDeviceOutput;
class TEffect;
class TEffectListEffects;
class TModulePlayer;

inline constexpr double kEditFrameStepSeconds = 1.0 / 60.0;  // the '.' key
inline constexpr double kEditSeekSeconds = 1.0;              // Left / Right
inline constexpr double kEditLongSeekSeconds = 10.0;         // Shift + Left / Right
// The frame step a seek past the fade's start counts the fade with (the video export's default).
inline constexpr double kEditFadeFramesPerSecond = 60.0;
inline constexpr double kReloadPollSeconds = 0.5;
// The shortest loop: one frame step. A shorter one would wrap at every frame, each paying a full
// run-up and a music restart, and playback would stand still.
inline constexpr double kMinLoopSeconds = kEditFrameStepSeconds;

// What an edit session acts on, handed in by the window whose frame loop runs it. The objects must
// outlive the session.
struct TEditTargets {
    TModulePlayer* Music = nullptr;     // the song, sought with every jump; none: silent
    TDeviceOutput* AudioOut = nullptr;  // its feeding of the sound device, stopped while paused
    double EndSeconds = 0;              // the timeline's end: play stops there, seeks are held to it
    double FadeStartSeconds = 0;        // the music fades out from here; a seek before it restores the volume
    // Where Ctrl+S writes the changed effects (and S the active camera): their parameter files into
    // the data folder (empty in archive mode: nothing to save to) and, when set, their texts into the
    // production's sources.
    std::string DataFolder;
    std::string TimelineFolder;
    // In archive mode, the archive: its unsaved edits are kept in the per-user state folder under
    // its name (there is no data folder to keep them in).
    std::string ArchiveFile;
};

class TEditSession : public TEditCommands, public TCameraDragSink {
public:
    // Paused at `startSeconds` (held to the timeline), the effects warmed up for it. Needs the
    // demo data loaded, the song started (PlaySong) and the GL context current.
    TEditSession(const TEditTargets& targets, double startSeconds);
    ~TEditSession();
    TEditSession(const TEditSession&) = delete;
    TEditSession& operator=(const TEditSession&) = delete;

    // The demo time of the frame about to be drawn. While playing it runs with the clock; it wraps
    // from the loop's end to its start when looping, and stops at the timeline's end. A seek made
    // since the last frame is carried out here: the effects' run-up, then the music.
    double FrameTime();
    // After each presented frame: polls the parameter files (folder mode).
    void FramePresented();
    // Looks at the parameter files when it is time to (twice a second, folder mode), rereading those
    // that changed; true when one had changed. Also asked while the editor idles between frames.
    bool PollFiles();
    // Nothing moves on by itself: paused, with no seek waiting for its frame. An idle editor may
    // then wait for input instead of drawing the same picture again.
    bool Settled() const { return paused_ && !seekPending_; }
    // The keys of edit mode; returns whether the key was one of them.
    bool HandleKey(SDL_Keycode key, uint16_t modifiers);

    // Jumps to `seconds` (held to the timeline). The effects' run-up and the music's seek follow
    // at the next frame, once for any number of seeks before it.
    void Seek(double seconds);
    void SetPaused(bool paused);
    bool Paused() const { return paused_; }
    // One frame of 1/60 s on while paused; nothing while playing.
    void StepFrame();
    // To the start of the next music row (direction 1) or back to the start of the current row, or
    // of the one before when already on a row's start (direction -1).
    void StepRow(int direction);
    // [ and ]: the loop's start or end at the current time. The start always stays before the end
    // (by at least kMinLoopSeconds): setting one at or past the other clears the other, and looping
    // stops until both are set again; the console and the overlay's status line say so.
    void SetLoopStart();
    void SetLoopEnd();
    // Looping needs a loop end after its start; otherwise the console says so and nothing changes.
    void ToggleLoop();
    bool Looping() const { return looping_; }
    double LoopStart() const { return loopStart_; }  // negative: not set
    double LoopEnd() const { return loopEnd_; }

    // The demo time of the frame shown last (or of the seek made since): what the keys act on.
    double Time() const { return shown_; }
    // The last message of the session's own actions (loop, save), for the overlay's status line.
    const std::string& Notice() const { return notice_; }
    // The music's order and row at the current time: the last row starting at or before it.
    bool MusicPosition(int& order, int& row) const;

    // --- the track editor: the only way the timeline changes (the overlay, the camera drag, the
    // control socket, the reload of a parameter file and the recovered edits all come here) ---
    // The edit model over the effect list's tracks, to read.
    const TTimelineEdit& Model() const override { return edits_; }
    // Applies an edit; the next frame draws with it, and a change of an effect's start or end runs
    // the seek's run-up again (once a group is ended, for a group) so the picture is the one
    // continuous play would show. A refused edit says why on the console and in Message().
    TEditResult Apply(const TEditCommand& command) override;
    void BeginGroup() override;
    void EndGroup() override;
    // A camera drag (TCameraEditor) from press to release: a group of checked key commands, one
    // undo step.
    void CameraDragStarted(TEffect& camera) override;
    void CameraKeyDragged(int track, int key, float value) override;
    void CameraDragEnded() override;
    // An edit of the overlay's that was not made because it does not fit (a paste onto another unit):
    // said as a refused command is, on the console and in Message().
    void Refuse(const std::string& why);
    TEditResult Undo();  // Ctrl+Z
    TEditResult Redo();  // Ctrl+Shift+Z, Ctrl+Y
    // Ctrl+S: writes every changed effect (see TEditTargets), says on the console and in Message()
    // what was written or why not; a failed save keeps the edits.
    TSaveResult Save();
    // The last save's or refused edit's line, for the overlay's status line; empty when none.
    const std::string& Message() const { return message_; }
    bool MessageIsRefusal() const { return refused_; }
    int UnsavedCount() const { return edits_.UnsavedCount(); }
    // The parameter files a previous session left in the recovery places, found at the start; the
    // overlay may offer to load them.
    const std::vector<std::string>& PendingRecovery() const { return pendingRecovery_; }
    // Why a recovery place was not used at the start (a link, another user's folder); empty when none.
    const std::string& RecoveryRefused() const { return recoveryRefused_; }
    // Loads them as unsaved edits (or throws them away) and says so.
    std::string AcceptRecovery();
    void DiscardRecovery();
    // The places unsaved edits are kept in when the program is ended from outside, in the order
    // tried: the data folder's recovery folder, then one in the per-user state folder for this data
    // folder (in archive mode only the latter, for the archive).
    std::vector<std::string> RecoveryPlaces() const;
    // Writes the unsaved effects into the first recovery place that takes them all (the program is
    // being ended by a signal), and says on the console and on standard error where, or plainly
    // that they could not be written. Returns that line; empty when nothing was unsaved.
    std::string WriteRecovery();
    // The last WriteRecovery could not keep every unsaved effect anywhere.
    bool RecoveryFailed() const { return recoveryFailed_; }

    // The bookmarks on the time axis, kept in kBookmarkFileName in the timeline folder (beside the
    // production's texts) or else in the data folder; read at the start. Apart from the edits: no
    // undo step, never unsaved.
    TBookmarkActions& Bookmarks() { return bookmarks_; }

    // Rereads every effect's parameter file (R). In archive mode there is nothing to reread. An
    // effect with unsaved edits is never replaced from disk: its edits stay, the console and the
    // status line say that its file changed, and the disk's version waits to be taken.
    void ReloadAll();
    // Rereads the parameter files whose modification time changed since the last look; true when
    // one had.
    bool ReloadChanged();
    // The effects whose file changed on disk while they had unsaved edits (the disk's version
    // waits for TakeDiskVersion).
    std::vector<int> DiskVersionsWaiting() const;
    // Replaces the effect's tracks by its file's as last read from disk, as one undoable step
    // (undo brings the edits back). -1: every effect with a version waiting. Refused (Ok false) when
    // none waits.
    TEditResult TakeDiskVersion(int effect);

private:
    struct TWatchedFile {
        TEffect* Effect;
        std::string Name;  // the file's name, "NAME.dat"
        std::filesystem::file_time_type Modified;
    };
    // Reads one parameter file for its effect; a file that fails to read or does not fit the effect
    // leaves the old tracks, with the reason on the console and the status line.
    void Reload(TWatchedFile& file);
    // Takes the files' modification times as they are now (after the session's own writes).
    void RefreshWatchedTimes();
    // Carries out what a change of the timeline means, whatever made it (an edit, undo or redo, a
    // reload, the recovered edits): a refusal is said, a new start or end runs the seek's run-up
    // again (deferred to the end of an open group).
    void Follow(const TEditResult& result);
    // The effect list changed (shell/EditProduction.cpp): the watched files and the versions from
    // disk that wait follow the effects to where they are now.
    void FollowList();
    // The clock's reading of demo time: it runs on between frames while playing.
    double ClockTime() const;
    void StartMusic();
    void StopMusic();
    // Writes `text` on the console and keeps it as the notice.
    void Say(const std::string& text);
    void SaveCamera();

    TEditTargets targets_;
    bool paused_ = true;
    double time_ = 0;             // demo seconds at anchor_ (all of it while paused)
    double shown_ = 0;            // demo seconds of the frame shown last
    bool seekPending_ = false;    // a seek waits for the next frame's run-up
    int64_t anchor_ = 0;          // clock counter when time_ was taken
    double loopStart_ = -1, loopEnd_ = -1;
    bool looping_ = false;
    std::string notice_;
    uint8_t fullVolume_ = 0;      // the music's volume before any fade
    std::vector<TWatchedFile> files_;
    int64_t lastPoll_ = 0;        // clock counter of the last look at the files
    std::unique_ptr<TEffectListEffects> live_;  // makes and orders the effects the model adds and moves
    TTimelineEdit edits_;
    bool grouping_ = false;
    bool groupTimingChanged_ = false;  // a command of the open group moved an effect's start or end
    // The camera being dragged, by its identity in the edit model (the socket may add, delete or
    // move effects during the drag, which renumbers them); nullopt: none.
    std::optional<TEffectId> dragCamera_;
    const TTrackSet* dragCameraTracks_ = nullptr;  // and the object pressed on, which a remake replaces
    std::string message_;
    bool refused_ = false;             // message_ is why an edit was refused
    std::vector<std::string> pendingRecovery_;
    std::vector<std::optional<TEffectTracksState>> diskVersions_;  // per effect: the disk's, waiting
    bool recoveryFailed_ = false;
    std::string recoveryRefused_;
    TBookmarkActions bookmarks_;
};
