#pragma once
// Bringing the timeline to a demo time without playing up to it. Effects with history (fire
// particles, the motion-blur trail, the water's phase, the jet's trail, character frames) are
// warmed up by a short run-up of frames before the target, the way the capture tool has always
// made its pictures: a frame at 0 s, then frames a tenth of a second apart for 0.6 s before the time.
#include <cstdint>
#include <vector>

class TEffectList;

inline constexpr int kRunUpFrames = 6;
inline constexpr double kRunUpStepSeconds = 0.1;

// Appends the run-up frames of `time` and `time` itself to the demo times of a run, leaving out
// those not later than the last time already in it.
void AppendRunUp(std::vector<double>& frameTimes, double time);

// Keeps the state the timeline starts from that no effect owns: the program-wide generator's seed
// (the fire draws from it). The frame loop calls it before its first frame; WarmUpTimeline goes
// back to it, so a seek replays the generator exactly as the capture of that time draws from it.
void SaveTimelineStart();

// The music's master volume continuous play has on reaching `seconds` when every frame is
// `1 / framesPerSecond` apart: each frame past `fadeStartSeconds` takes one step off `fullVolume`.
uint8_t FadeVolumeAt(double seconds, double fadeStartSeconds, double framesPerSecond, uint8_t fullVolume);

// Stops every active effect and forgets what it drew last (ForgetHistory), restores the
// generator's saved start, then draws the frames a capture of
// `time` draws before its picture (0 s and the run-up), so that the next frame, drawn at `time`
// by the frame loop, shows what the capture shows. Needs the GL context; draws into the back buffer
// only, which the next frame clears.
void WarmUpTimeline(TEffectList& list, double time);
