#include "timeline/Track.h"

#include <algorithm>
#include <utility>

#include "timeline/Interpolation.h"
#include "timeline/TimelineLog.h"

TEffectParameter::TEffectParameter(std::string name, float minValue, float maxValue, std::string valueUnit)
    : MinValue(minValue), MaxValue(maxValue), ValueUnit(std::move(valueUnit)), Name(std::move(name)) {}

// Every step is rounded to a float on purpose: the keys were authored against this exact
// arithmetic, and a time landing on a key must land on the same side of it every run.
float TEffectParameter::NormalisedTime(float T) const {
    const float offset = T - TrackStart;
    const float span = TrackEnd - TrackStart;
    const float quotient = offset / span;
    return quotient * kTrackTimeSpan;
}

TEffectParameter::TSegment TEffectParameter::FindSegment(float U) const {
    // KeyCount is a public field; a value beyond the slots must not lead the search out of them.
    const int keyCount = std::clamp(KeyCount, 0, kMaxKeyCount);
    for (int i = 0;; ++i) {
        const float A = Keys[i + 1].Time;
        const float B = Keys[i + 2].Time;
        if (A <= U && U < B) return {true, i, A, B};
        // Two keys at one time (the walk cycles' saw-tooth: 100 % and 0 % at one moment) hold only at
        // that moment; taking them for every later time would freeze the track after its first jump.
        // The segment from the last key to its copy is the one that holds beyond the last key.
        const bool lastKey = i + 1 >= keyCount;
        if (A == B && (U == A || (lastKey && A <= U))) return {true, i, A, B};
        if (lastKey) return {};
    }
}

float TEffectParameter::ValueAt(float T) const {
    if (T < TrackStart || T > TrackEnd) {
        TimelineLog("DEBUG: valueatxlimit exceeded!");
        return 0.0f;
    }
    const float U = NormalisedTime(T);
    const TSegment segment = FindSegment(U);
    float R = 0;
    if (segment.Found) {
        const int i = segment.Index;
        const float numerator = U - segment.A;
        const float denominator = segment.B - segment.A;
        // A segment of zero length (two keys at one time, the copy after the last key where every
        // time past the last key lands, a track without keys) would divide by zero and carry an
        // infinity or not-a-number into the picture; the segment's first key is the value the
        // track has reached there, so that is what it gives.
        if (denominator == 0.0f) {
            R = Keys[i + 1].Value;
        } else {
            const double F = double(numerator) / double(denominator);
            const double P0 = Keys[i].Value;
            const double P1 = Keys[i + 1].Value;
            const double P2 = Keys[i + 2].Value;
            // Slot i + 3 exists for every segment of non-zero length (it is at most the copy after
            // the last key), but the bound keeps a hand-filled track inside the slots.
            const double P3 = Keys[std::min(i + 3, kKeySlotCount - 1)].Value;
            R = float(Smooth ? SmoothInterpolate(F, P0, P1, P2, P3) : LinearInterpolate(F, P1, P2));
        }
    }
    return ValueOfPercent(R);
}

int TEffectParameter::NearestKey(float T) const {
    if (T < TrackStart || T > TrackEnd) return 0;
    const float U = NormalisedTime(T);
    const TSegment segment = FindSegment(U);
    if (!segment.Found) return 0;
    const float toSecond = segment.B - U;
    const float fromFirst = U - segment.A;
    return toSecond < fromFirst ? segment.Index + 1 : segment.Index;
}

float TEffectParameter::KeyValue(int K) const {
    // K names slot K + 1; the slots run 0..kKeySlotCount - 1.
    if (K < -1 || K > kKeySlotCount - 2) return MinValue;
    return ValueOfPercent(Keys[K + 1].Value);
}

void TEffectParameter::SetKeyValue(int K, float V) {
    if (K < -1 || K > kKeySlotCount - 2) return;
    Keys[K + 1].Value = PercentOf(V);
}

float TEffectParameter::PositionAt(double seconds) const { return NormalisedTime(float(seconds * 10.0)); }

double TEffectParameter::SecondsAt(float position) const {
    return (double(TrackStart) + double(position) / double(kTrackTimeSpan) * (double(TrackEnd) - double(TrackStart))) /
           10.0;
}

float TEffectParameter::PercentOf(float value) const {
    return float((double(value) - double(MinValue)) / (double(MaxValue) - double(MinValue)) * 100.0);
}

float TEffectParameter::ValueOfPercent(float percent) const {
    return float(double(MinValue) + (double(MaxValue) - double(MinValue)) * (double(percent) / 100.0));
}

// --- TEffectParameterList ---

TEffectParameter* TEffectParameterList::Find(const std::string& name) const {
    for (const auto& parameter : items_)
        if (parameter->Name == name) return parameter.get();
    return nullptr;
}
