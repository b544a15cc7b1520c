#include "shell/TimelineSeek.h"

#include <cmath>

#include "common/Random.h"
#include "effects/Effect.h"
#include "engine/GLBinding.h"

namespace {
uint32_t timelineStartSeed = 0;

// The stills' clock: microseconds, starting at 1000 s so that the first reading is not 0.
constexpr int64_t kStillTicksPerSecond = 1000000;
constexpr int64_t kStillStartTicks = 1000 * kStillTicksPerSecond;
}  // namespace

void RunFrame(TEffectList& list, float time, TFrameMode mode) {
    GL.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    GL.glLoadIdentity();
    if (mode == TFrameMode::Draw)
        UpdateAndRenderEffects(list, time);
    else
        UpdateAndAdvanceEffects(list, time);
}

void DrawFrame(TEffectList& list, float time) { RunFrame(list, time, TFrameMode::Draw); }

void AdvanceFrame(TEffectList& list, float time) { RunFrame(list, time, TFrameMode::Advance); }

float StillFrameTime(double seconds) {
    const int64_t counter = int64_t(seconds * double(kStillTicksPerSecond)) + kStillStartTicks;
    // As the frame loop turns a counter reading into demo time: the start is a float of its own.
    const float startSeconds = float((long double)kStillStartTicks / (long double)kStillTicksPerSecond);
    return float((long double)counter / (long double)kStillTicksPerSecond - (long double)startSeconds);
}

void SaveTimelineStart() { timelineStartSeed = RandSeed; }

uint8_t FadeVolumeAt(double seconds, double fadeStartSeconds, double framesPerSecond, uint8_t fullVolume) {
    // Frames n / rate later than the fade's start and earlier than `seconds`. The frame loop's
    // times are floats: a hundredth of a frame's step either way is the same frame.
    constexpr double kSameFrame = 0.01;
    const double first = std::floor(fadeStartSeconds * framesPerSecond + kSameFrame) + 1;
    const double last = std::ceil(seconds * framesPerSecond - kSameFrame) - 1;
    const double steps = last >= first ? last - first + 1 : 0;
    return steps >= fullVolume ? 0 : uint8_t(fullVolume - int(steps));
}

void AppendRunUp(std::vector<double>& frameTimes, double time) {
    for (int k = kRunUpFrames; k >= 0; --k) {
        const double t = time - kRunUpStepSeconds * k;
        if (frameTimes.empty() || t > frameTimes.back()) frameTimes.push_back(t);
    }
}

std::vector<TRunUpFrame> StillRunUp(double time) {
    std::vector<double> times{0.0};
    AppendRunUp(times, time);
    times.pop_back();  // the picture's own frame
    std::vector<TRunUpFrame> frames;
    for (double t : times) frames.push_back({StillFrameTime(t), TFrameMode::Draw});
    return frames;
}

std::vector<TRunUpFrame> VideoRunUp(int64_t firstFrame, int64_t drawnFrames, const std::function<float(int64_t)>& frameTime) {
    std::vector<TRunUpFrame> frames;
    for (int64_t n = 0; n < firstFrame; ++n) {
        const bool drawn = n == 0 || n >= firstFrame - drawnFrames;
        frames.push_back({frameTime(n), drawn ? TFrameMode::Draw : TFrameMode::Advance});
    }
    return frames;
}

bool RunUpTimeline(TEffectList& list, const std::vector<TRunUpFrame>& frames,
                   const std::function<bool(size_t frame)>& afterFrame) {
    for (int i = 0; i < list.Count(); ++i) {
        TEffect& effect = list.Items(i);
        if (effect.Active) {
            effect.Active = false;
            effect.Stop();
        }
        // A fresh effect has drawn nothing yet; the water's phase, for one, counts from here.
        effect.ForgetHistory();
    }
    RandSeed = timelineStartSeed;
    for (size_t i = 0; i < frames.size(); ++i) {
        RunFrame(list, frames[i].Time, frames[i].Mode);
        if (afterFrame && !afterFrame(i)) return false;
    }
    return true;
}

void WarmUpTimeline(TEffectList& list, double time) { RunUpTimeline(list, StillRunUp(time)); }
