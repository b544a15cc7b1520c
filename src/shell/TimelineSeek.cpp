#include "shell/TimelineSeek.h"

#include <cmath>

#include "common/Random.h"
#include "effects/Effect.h"
#include "engine/GLBinding.h"

namespace {
uint32_t timelineStartSeed = 0;
}  // namespace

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

void WarmUpTimeline(TEffectList& list, double time) {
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
    std::vector<double> frames{0.0};
    AppendRunUp(frames, time);
    frames.pop_back();  // the frame at `time` is the frame loop's own
    for (double t : frames) {
        GL.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        GL.glLoadIdentity();
        UpdateAndRenderEffects(list, float(t));
    }
}
