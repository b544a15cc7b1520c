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
#include <string>
#include <vector>

class TCameraEditor;
class TDeviceOutput;
class TEffect;
class TModulePlayer;

inline constexpr double kEditFrameStepSeconds = 1.0 / 60.0;  // the '.' key
inline constexpr double kEditSeekSeconds = 1.0;              // Left / Right
inline constexpr double kEditLongSeekSeconds = 10.0;         // Shift + Left / Right
// The frame step a seek past the fade's start counts the fade with (the video export's default).
inline constexpr double kEditFadeFramesPerSecond = 60.0;
inline constexpr double kReloadPollSeconds = 0.5;

// What an edit session acts on, handed in by the window whose frame loop runs it. The objects must
// outlive the session.
struct TEditTargets {
    TModulePlayer* Music = nullptr;     // the song, sought with every jump; none: silent
    TDeviceOutput* AudioOut = nullptr;  // its feeding of the sound device, stopped while paused
    TCameraEditor* Camera = nullptr;    // S saves its active camera
    std::string CameraFolder;           // where S writes: the data folder, or "" for the working directory
    double EndSeconds = 0;              // the timeline's end: play stops there, seeks are held to it
    double FadeStartSeconds = 0;        // the music fades out from here; a seek before it restores the volume
};

class TEditSession {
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
    void SetLoopStart() { loopStart_ = Time(); }
    void SetLoopEnd() { loopEnd_ = Time(); }
    // Looping needs a loop end after its start; otherwise the console says so and nothing changes.
    void ToggleLoop();
    bool Looping() const { return looping_; }
    double LoopStart() const { return loopStart_; }  // negative: not set
    double LoopEnd() const { return loopEnd_; }

    // The demo time of the frame shown last (or of the seek made since): what the keys act on.
    double Time() const { return shown_; }
    // The music's order and row at the current time: the last row starting at or before it.
    bool MusicPosition(int& order, int& row) const;

    // Rereads every effect's parameter file (R). In archive mode there is nothing to reread.
    void ReloadAll();
    // Rereads the parameter files whose modification time changed since the last look.
    void ReloadChanged();

private:
    struct TWatchedFile {
        TEffect* Effect;
        std::string Name;  // the file's name, "NAME.dat"
        std::filesystem::file_time_type Modified;
    };
    // Reads one parameter file into its effect; a file that fails to read leaves the old tracks.
    void Reload(TWatchedFile& file);
    // The clock's reading of demo time: it runs on between frames while playing.
    double ClockTime() const;
    void StartMusic();
    void StopMusic();

    TEditTargets targets_;
    bool paused_ = true;
    double time_ = 0;             // demo seconds at anchor_ (all of it while paused)
    double shown_ = 0;            // demo seconds of the frame shown last
    bool seekPending_ = false;    // a seek waits for the next frame's run-up
    int64_t anchor_ = 0;          // clock counter when time_ was taken
    double loopStart_ = -1, loopEnd_ = -1;
    bool looping_ = false;
    uint8_t fullVolume_ = 0;      // the music's volume before any fade
    std::vector<TWatchedFile> files_;
    int64_t lastPoll_ = 0;        // clock counter of the last look at the files
};
