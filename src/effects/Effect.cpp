#include "effects/Effect.h"

#include "engine/Console.h"
#include "timeline/TimelineLog.h"

std::unique_ptr<TEffectList> EffectList;

namespace {

// The track library's lines (the parameter file being loaded, a track asked outside its range) go
// to the program's console. Set while the statics are built, so before any effect loads or plays;
// every program with effects links this file, since every effect is a TEffect.
[[maybe_unused]] const TTimelineLogSink replacedTimelineSink = SetTimelineLogSink([](const std::string& line) { Log(line); });

}  // namespace

// --- TEffect ---

void TEffect::Start(float) {}
void TEffect::Stop() {}
void TEffect::Render(float) {}

void TEffect::Create() {
    Active = false;
    Parent = nullptr;
    LastTime = 0;
    Name.clear();
    StartTime = -1;
    EndTime = -1;
    Parameters.Clear();
    Enabled = true;
    Position = {};
    Rotation = {};
    Scale = {1, 1, 1};
}

bool TEffect::IsActiveAt(float time) const {
    if (!Enabled) return false;
    // Extended precision: 12.3 as a float is a hair above 12.3 and must reach tick 123, while 0.7
    // as a float is a hair below 0.7 and must not reach tick 7, although its float product is 7.
    const long double tenths = static_cast<long double>(time) * 10.0L;
    // Written as "inside the window" so that a not-a-number time, which compares false with
    // everything, counts as outside: it never starts an effect and stops a running one.
    return StartTime <= tenths && tenths < EndTime;
}

void TEffect::UpdateActive(float time) {
    if (!Enabled) {
        // Disabling switches an effect off without a Stop.
        Active = false;
        return;
    }
    const bool inside = IsActiveAt(time);
    if (!Active) {
        if (inside) {
            Active = true;
            Start(time);
        }
    } else if (!inside) {
        Active = false;
        Stop();
    }
}

// --- TEffectList ---

TEffectList::~TEffectList() {
    for (auto& effect : items_) effect.reset();
}

namespace {

void UpdateAndStep(TEffectList& list, float time, void (TEffect::*step)(float)) {
    // By index, not range `for`: an effect may append to the list while it is walked.
    for (int i = 0; i < list.Count(); ++i) {
        TEffect& effect = list.Items(i);
        effect.UpdateActive(time);
        if (effect.Active) (effect.*step)(time);
    }
}

}  // namespace

void UpdateAndRenderEffects(TEffectList& list, float time) { UpdateAndStep(list, time, &TEffect::Render); }

void UpdateAndAdvanceEffects(TEffectList& list, float time) { UpdateAndStep(list, time, &TEffect::Advance); }

void AddTracks(TEffectParameterList& parameters, std::span<const TTrackLayout> layout) {
    for (const TTrackLayout& track : layout) {
        if (track.RangeFromContent) break;
        AddTrack(parameters, track, track.MaxValue);
    }
}

void AddTrack(TEffectParameterList& parameters, const TTrackLayout& layout, float maxValue) {
    parameters.Add(std::make_unique<TEffectParameter>(layout.Name, layout.MinValue, maxValue, layout.ValueUnit));
}
