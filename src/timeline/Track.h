#pragma once
// The keyframe tracks every effect carries (one per animated parameter), the list of them, and the
// set a parameter file fills: an effect's name, its time window and its tracks. Nothing here draws
// or plays; the effects, the content tools and the editors all work on these.
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "timeline/OwnedList.h"

// One key of a track: where it sits in the track and what it says, both normalised so a track
// survives a change of the effect's timing or of the parameter's range.
struct TKeySlot {
    float Time = 0;   // position in the track, 0 at TrackStart .. 500 at TrackEnd
    float Value = 0;  // percentage of the range, 0 at MinValue .. 100 at MaxValue
};

inline constexpr int kMaxKeyCount = 200;
// Keys sit in slots 1..KeyCount; slot 0 and slot KeyCount + 1 hold copies of the first and last key
// so the smooth curve has a neighbour beyond each end.
inline constexpr int kKeySlotCount = kMaxKeyCount + 2;
inline constexpr float kTrackTimeSpan = 500.0f;  // key Time at TrackEnd

// The value unit effects give their angles (a degree sign in UTF-8).
inline constexpr const char* kDegreeUnit = "\xC2\xB0";

// One animated parameter: its range, its keys and the curve between them.
class TEffectParameter {
public:
    TEffectParameter() = default;
    TEffectParameter(std::string name, float minValue, float maxValue, std::string valueUnit = "");

    // The value at T (tenths of a second of demo time). Outside TrackStart..TrackEnd it writes
    // "DEBUG: valueatxlimit exceeded!" to the timeline log and gives 0.0.
    float ValueAt(float T) const;
    // The zero-based number of the key nearest to T; K names slot K + 1. A tie goes to the earlier
    // key; 0 outside the track's range.
    int NearestKey(float T) const;
    // The value of key K in the parameter's range. K runs from -1 (the copy in slot 0) to
    // kMaxKeyCount (the last slot); further out there is no slot, and the value is MinValue.
    float KeyValue(int K) const;
    // Stores V, converted to a percentage, as key K's value. The end copies in slots 0 and
    // KeyCount + 1 are left as they were. A K with no slot changes nothing.
    void SetKeyValue(int K, float V);

    // The conversions between what the editors and tools speak (demo seconds, the parameter's
    // units) and what the keys keep (a position 0..500 in the track, a percentage of the range).
    // A key's position for demo seconds, in the same float steps as ValueAt, so a key put at a time
    // is found exactly there; not held to 0..500.
    float PositionAt(double seconds) const;
    double SecondsAt(float position) const;
    float PercentOf(float value) const;
    float ValueOfPercent(float percent) const;

    float TrackStart = 0;           // tenths of a second of demo time
    float TrackEnd = 1.0f;          // tenths of a second of demo time
    float MinValue = -1.0f;         // the value 0 percent stands for
    float MaxValue = 1.0f;          // the value 100 percent stands for
    std::string TimeUnit = "s/10";  // axis label, not used in playback
    std::string ValueUnit;          // axis label, not used in playback
    uint8_t Flag1 = 1;              // stored in the file, not used in playback
    uint8_t Flag2 = 1;
    uint8_t Flag3 = 0;
    uint8_t Smooth = 0;             // non-zero: smooth curve instead of straight lines
    std::string Name;
    std::array<TKeySlot, kKeySlotCount> Keys{};
    int32_t KeyCount = 0;

private:
    struct TSegment {
        bool Found = false;
        int Index = 0;  // the segment runs from slot Index + 1 to slot Index + 2
        float A = 0;    // Time of slot Index + 1
        float B = 0;    // Time of slot Index + 2
    };
    float NormalisedTime(float T) const;
    TSegment FindSegment(float U) const;
};

// An effect's tracks in their fixed order (parameter files match them by position).
class TEffectParameterList : public TOwnedList<TEffectParameter> {
public:
    // The first parameter whose Name equals name byte for byte, or nullptr.
    TEffectParameter* Find(const std::string& name) const;
};

// What a parameter file holds for an effect, in the form the effect plays it: the part of an
// effect that the parameter file reader fills and writer stores, and that a track editor edits.
// Every effect is one (TEffect derives from it); the tools use one alone.
struct TTrackSet {
    std::string Name;        // also the stem of the parameter file, Name + ".dat"
    int32_t StartTime = -1;  // tenths of a second of demo time, first active moment
    int32_t EndTime = -1;    // tenths of a second of demo time, first inactive moment
    TEffectParameterList Parameters;
};
