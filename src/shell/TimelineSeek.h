#pragma once
// One frame of the timeline (DrawFrame, AdvanceFrame) and the one run-up that brings the timeline
// to a demo time without playing up to it. Effects with history (fire particles, the motion-blur
// trail, the water's phase, the jet's trail, character frames) are warmed up by a short run-up of
// frames before the target, the way the capture tool has always made its pictures: a frame at 0 s,
// then frames a tenth of a second apart for 0.6 s before the time.
#include <cstdint>
#include <functional>
#include <vector>

class TEffectList;

inline constexpr int kRunUpFrames = 6;
inline constexpr double kRunUpStepSeconds = 0.1;

// Whether a frame shows its picture or only moves the effects' state on.
enum class TFrameMode { Draw, Advance };

// One frame of the timeline at `time` (seconds of demo time): the picture cleared, the modelview
// matrix reset, then every effect in list order started, stopped and drawn (DrawFrame) or moved on
// without drawing (AdvanceFrame). The frame loop, the run-up, edit mode, the stills, the export and
// the benchmark all draw through these.
void DrawFrame(TEffectList& list, float time);
void AdvanceFrame(TEffectList& list, float time);
void RunFrame(TEffectList& list, float time, TFrameMode mode);

// The demo time the stills' frame loop draws a frame requested at `seconds` at: their clock counts
// whole microseconds from a start at 1000 s, and the loop takes the difference in extended
// precision before it becomes a float. A seek draws its run-up and its picture at these times too,
// so that its picture is the still's to the bit.
float StillFrameTime(double seconds);

// Appends the run-up frames of `time` and `time` itself to the demo times of a run, leaving out
// those not later than the last time already in it.
void AppendRunUp(std::vector<double>& frameTimes, double time);

// Keeps the state the timeline starts from that no effect owns: the program-wide generator's seed
// (the fire draws from it). The frame loop calls it before its first frame; a run-up goes back to
// it, so a seek replays the generator exactly as the capture of that time draws from it.
void SaveTimelineStart();

// The music's master volume continuous play has on reaching `seconds` when every frame is
// `1 / framesPerSecond` apart: each frame past `fadeStartSeconds` takes one step off `fullVolume`.
uint8_t FadeVolumeAt(double seconds, double fadeStartSeconds, double framesPerSecond, uint8_t fullVolume);

// One frame of a run-up.
struct TRunUpFrame {
    float Time;  // seconds of demo time
    TFrameMode Mode;
};

// The run-up a still of `time` draws before its picture (0 s, then the frames of AppendRunUp), at
// the stills' frame times; the picture's own frame is not in it.
std::vector<TRunUpFrame> StillRunUp(double time);
// The run-up of a video export whose range starts at frame `firstFrame`: every earlier frame n at
// `frameTime(n)`, drawn for frame 0 and for the last `drawnFrames` (what drawing leaves in OpenGL's
// state is then as in a run that drew every frame), only advanced in between.
std::vector<TRunUpFrame> VideoRunUp(int64_t firstFrame, int64_t drawnFrames, const std::function<float(int64_t)>& frameTime);

// The one run-up: stops every active effect and forgets what it drew last (ForgetHistory),
// restores the generator's saved start, then runs `frames` in order through the frame routine;
// `afterFrame` (may be empty) is called after each with its index, and ends the run-up early by
// returning false. Needs the GL context; draws into the bound target's back buffer only, which
// the next frame clears. Returns whether every frame ran.
bool RunUpTimeline(TEffectList& list, const std::vector<TRunUpFrame>& frames,
                   const std::function<bool(size_t frame)>& afterFrame = {});

// The run-up of a seek to `time`: RunUpTimeline with StillRunUp(time), so that the next frame,
// drawn at StillFrameTime(time), shows what the capture shows.
void WarmUpTimeline(TEffectList& list, double time);
