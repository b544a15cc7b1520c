#pragma once
// The effect framework: the effect base class, the ordered effect list that is the timeline, and
// the animated parameters (keyframe tracks) every effect carries, with the reader of the parameter
// file that fills them.
//
// Everything here is used by the GUI thread only (it owns the GL context and walks the list once
// per frame); nothing is locked.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/Stream.h"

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

class TEffectParameter {
public:
    TEffectParameter() = default;
    TEffectParameter(std::string name, float minValue, float maxValue, std::string valueUnit = "");

    // The value at T (tenths of a second of demo time). Outside TrackStart..TrackEnd it writes
    // "DEBUG: valueatxlimit exceeded!" to the console and gives 0.0.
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

class TEffectParameterList {
public:
    int Count() const { return int(items_.size()); }
    // Appends the parameter, takes ownership and returns its zero-based index.
    int Add(std::unique_ptr<TEffectParameter> parameter);
    // Raises an Exception for an index outside 0..Count() - 1.
    TEffectParameter& Items(int index) const;
    // The first parameter whose Name equals name byte for byte, or nullptr.
    TEffectParameter* Find(const std::string& name) const;
    void Clear() { items_.clear(); }

private:
    std::vector<std::unique_ptr<TEffectParameter>> items_;
};

// The value unit effects give their angles (a degree sign in UTF-8).
inline constexpr const char* kDegreeUnit = "\xC2\xB0";

// The placement tracks of the effects that sit in a scene as a flat picture or a particle cloud, in
// their fixed order: X/Y/Z-Position (-1..1), X/Y/Z-Rotation (-180..180 degrees), X/Y-Scale (0..4).
void AddPlacementParameters(TEffectParameterList& parameters);

struct TFloat3 {
    float X = 0;
    float Y = 0;
    float Z = 0;
};

// The base of every timeline effect. A concrete effect overrides Start, Stop and Render, and
// Create, which must call its base's Create first and then add the effect's parameters in their
// fixed order. The base Create resets every field and empties Parameters, so calling Create again
// rebuilds an effect from scratch; a concrete effect's constructor calls Create().
class TEffect {
public:
    TEffect() = default;
    virtual ~TEffect() = default;
    TEffect(const TEffect&) = delete;
    TEffect& operator=(const TEffect&) = delete;

    // Called once when the effect becomes active, with that frame's demo time in seconds.
    virtual void Start(float time);
    // Called once when the effect becomes inactive.
    virtual void Stop();
    // Draws the effect for the demo time in seconds.
    virtual void Render(float time);
    virtual void Create();

    // Switches Active by the demo time in seconds: active exactly while
    // StartTime <= 10 x time < EndTime, calling Start or Stop on a change.
    void UpdateActive(float time);

    bool Active = false;
    TEffect* Parent = nullptr;  // the scene's root effect; not owned
    float LastTime = 0;         // demo seconds of the last drawn frame
    std::string Name;           // also the stem of the parameter file, Name + ".dat"
    int32_t StartTime = -1;     // tenths of a second of demo time, first active moment
    int32_t EndTime = -1;       // tenths of a second of demo time, first inactive moment
    TEffectParameterList Parameters;
    bool Enabled = true;
    TFloat3 Position;
    TFloat3 Rotation;  // degrees
    TFloat3 Scale{1, 1, 1};
};

// The timeline: effects in drawing order, owned by the list.
class TEffectList {
public:
    TEffectList() = default;
    // Destroys each effect once, in list order.
    ~TEffectList();
    TEffectList(const TEffectList&) = delete;
    TEffectList& operator=(const TEffectList&) = delete;

    int Count() const { return int(items_.size()); }
    // Appends the effect, takes ownership and returns its zero-based index.
    int Add(std::unique_ptr<TEffect> effect);
    // Raises an Exception for an index outside 0..Count() - 1.
    TEffect& Items(int index) const;

private:
    std::vector<std::unique_ptr<TEffect>> items_;
};

// One frame of the timeline: for each effect in list order UpdateActive(time), then Render(time)
// if it is active. The count is read on every step, so an effect may append to the list.
void UpdateAndRenderEffects(TEffectList& list, float time);

// The program's timeline, built by the scene script, walked by the frame loop, freed when the demo
// ends. It lives here rather than with the demo window so that everything that walks it (frame
// loop, camera editor, tools, tests) needs only this library.
extern std::unique_ptr<TEffectList> EffectList;

// Reads a parameter file into the effect: its Name, StartTime, EndTime and one track record per
// parameter, in list order, while the stream has bytes left; records beyond the effect's
// parameters are not read. fileName only labels errors. A stream that ends inside a field raises
// TReadError naming the file and the field.
void LoadParameters(TEffect& effect, TStream& stream, const std::string& fileName);

// The reader bound to an effect, in the form the asset loader calls; errors name the file
// Name + ".dat" as it was when the reader was called.
TStreamReader ParameterFileReader(TEffect& effect);
