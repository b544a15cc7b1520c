#include "shell/TimelineSeek.h"

#include "effects/Effect.h"
#include "engine/GLBinding.h"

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
        effect.LastTime = 0;
    }
    std::vector<double> frames{0.0};
    AppendRunUp(frames, time);
    frames.pop_back();  // the frame at `time` is the frame loop's own
    for (double t : frames) {
        GL.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        GL.glLoadIdentity();
        UpdateAndRenderEffects(list, float(t));
    }
}
