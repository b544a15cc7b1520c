#include "effects/Effect.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "common/Exceptions.h"
#include "effects/Interpolation.h"
#include "effects/ParameterFile.h"
#include "engine/Console.h"

std::unique_ptr<TEffectList> EffectList;

// --- TEffectParameter ---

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
        if (A <= U && (U < B || A == B)) return {true, i, A, B};
        if (!(i + 1 < keyCount)) return {};
    }
}

float TEffectParameter::ValueAt(float T) const {
    if (T < TrackStart || T > TrackEnd) {
        Log("DEBUG: valueatxlimit exceeded!");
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
    return float(double(MinValue) + (double(MaxValue) - double(MinValue)) * (double(R) / 100.0));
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
    const double percent = Keys[K + 1].Value;
    return float(double(MinValue) + (double(MaxValue) - double(MinValue)) * (percent / 100.0));
}

void TEffectParameter::SetKeyValue(int K, float V) {
    if (K < -1 || K > kKeySlotCount - 2) return;
    Keys[K + 1].Value = float((double(V) - double(MinValue)) / (double(MaxValue) - double(MinValue)) * 100.0);
}

// --- TEffectParameterList ---

int TEffectParameterList::Add(std::unique_ptr<TEffectParameter> parameter) {
    items_.push_back(std::move(parameter));
    return Count() - 1;
}

TEffectParameter& TEffectParameterList::Items(int index) const {
    if (index < 0 || index >= Count()) throw TException("List index out of bounds (" + std::to_string(index) + ")");
    return *items_[size_t(index)];
}

TEffectParameter* TEffectParameterList::Find(const std::string& name) const {
    for (const auto& parameter : items_)
        if (parameter->Name == name) return parameter.get();
    return nullptr;
}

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

void TEffect::UpdateActive(float time) {
    if (!Enabled) {
        Active = false;
        return;
    }
    // Extended precision: 12.3 as a float is a hair above 12.3 and must reach tick 123, while 0.7
    // as a float is a hair below 0.7 and must not reach tick 7, although its float product is 7.
    const long double tenths = static_cast<long double>(time) * 10.0L;
    // Written as "inside the window" so that a not-a-number time, which compares false with
    // everything, counts as outside: it never starts an effect and stops a running one.
    const bool inside = StartTime <= tenths && tenths < EndTime;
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

int TEffectList::Add(std::unique_ptr<TEffect> effect) {
    items_.push_back(std::move(effect));
    return Count() - 1;
}

TEffect& TEffectList::Items(int index) const {
    if (index < 0 || index >= Count()) throw TException("List index out of bounds (" + std::to_string(index) + ")");
    return *items_[size_t(index)];
}

void UpdateAndRenderEffects(TEffectList& list, float time) {
    for (int i = 0; i < list.Count(); ++i) {
        TEffect& effect = list.Items(i);
        effect.UpdateActive(time);
        if (effect.Active) effect.Render(time);
    }
}

// --- Parameter file reader ---

namespace {

// Names the field being read, for the error message; built into text only when a read fails.
struct TField {
    const char* What;
    int Track = -1;    // zero-based track record, -1 for the effect's own fields
    int64_t Key = -1;  // zero-based key, -1 for the track's own fields
};

// Reads the file's fields from the stream. Every read checks what the stream still holds, so a
// short or hostile file ends in an TReadError naming the file and the field, and no length or
// count read from the file sizes anything before the bytes it promises have been seen to exist.
class TFieldReader {
public:
    TFieldReader(TStream& stream, const std::string& fileName) : stream_(stream), fileName_(fileName) {}

    bool AtEnd() const { return stream_.Position() >= stream_.Size(); }

    int32_t I32(const TField& field) {
        uint8_t bytes[4];
        Read(bytes, sizeof bytes, field);
        return int32_t(uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
                       uint32_t(bytes[3]) << 24);
    }

    float F32(const TField& field) {
        const uint32_t bits = uint32_t(I32(field));
        float value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }

    // A length-prefixed text: the length field is named "<what> length", the text "<what>".
    std::string Text(const char* what, int track) {
        const std::string lengthName = std::string(what) + " length";
        const int32_t length = I32({lengthName.c_str(), track});
        if (length < 0) Fail({what, track}, ": length " + std::to_string(length) + " is negative");
        if (int64_t(length) > stream_.Size() - stream_.Position())
            Fail({what, track}, ": length " + std::to_string(length) + " runs past the end of the stream");
        std::string text(size_t(length), '\0');
        Read(text.data(), text.size(), {what, track});
        return text;
    }

    // The track record up to its key count; the caller reads the keys with Key().
    int32_t TrackHead(int track, TParameterTrack& out) {
        out.Name = Text("name", track);
        uint8_t flags[4];
        Read(flags, sizeof flags, {"flags", track});
        out.Flag1 = flags[0];
        out.Flag3 = flags[1];  // the file keeps the second and third flag crossed
        out.Flag2 = flags[2];
        out.Smooth = flags[3];
        const int32_t keyCount = I32({"key count", track});
        if (keyCount < 0) Fail({"key count", track}, ": " + std::to_string(keyCount) + " is negative");
        return keyCount;
    }

    TKeySlot Key(int track, int64_t key) {
        TKeySlot slot;
        slot.Time = F32({"key", track, key});
        slot.Value = F32({"key", track, key});
        return slot;
    }

private:
    void Read(void* buffer, size_t count, const TField& field) {
        if (count == 0) return;
        if (stream_.Read(buffer, count) != count) Fail(field, "");
    }

    [[noreturn]] void Fail(const TField& field, const std::string& detail) const {
        std::string where;
        if (field.Track >= 0) where = "track " + std::to_string(field.Track + 1) + " ";
        where += field.What;
        if (field.Key >= 0) where += " " + std::to_string(field.Key + 1);
        throw TReadError(fileName_ + ": Stream read error at " + where + detail);
    }

    TStream& stream_;
    const std::string& fileName_;
};

}  // namespace

void LoadParameters(TEffect& effect, TStream& stream, const std::string& fileName) {
    TFieldReader in(stream, fileName);
    effect.Name = in.Text("effect name", -1);
    Log("Loading Parameters for " + effect.Name);
    effect.StartTime = in.I32({"start"});
    effect.EndTime = in.I32({"end"});

    const int parameterCount = effect.Parameters.Count();
    if (parameterCount < 1) return;
    Log("  - " + std::to_string(parameterCount) + " Parameters");
    for (int p = 0; p < parameterCount && !in.AtEnd(); ++p) {
        TEffectParameter& parameter = effect.Parameters.Items(p);
        parameter.TrackStart = float(effect.StartTime);
        parameter.TrackEnd = float(effect.EndTime);

        TParameterTrack head;
        const int32_t fileKeyCount = in.TrackHead(p, head);
        parameter.Name = std::move(head.Name);
        parameter.Flag1 = head.Flag1;
        parameter.Flag2 = head.Flag2;
        parameter.Flag3 = head.Flag3;
        parameter.Smooth = head.Smooth;
        // The slots hold 200 keys. Extra keys are read and dropped rather than refused, so the
        // effect keeps the part of its track that fits and the next record starts where it should.
        parameter.KeyCount = std::min(fileKeyCount, kMaxKeyCount);
        for (int64_t k = 0; k < fileKeyCount; ++k) {
            const TKeySlot key = in.Key(p, k);
            if (k < kMaxKeyCount) parameter.Keys[size_t(k) + 1] = key;
        }
        if (fileKeyCount > kMaxKeyCount)
            LogFmt("%s: track %s has %d keys, only the first %d are used", effect.Name.c_str(),
                   parameter.Name.c_str(), int(fileKeyCount), kMaxKeyCount);
        if (parameter.KeyCount > 0) {
            parameter.Keys[0] = parameter.Keys[1];
            parameter.Keys[size_t(parameter.KeyCount) + 1] = parameter.Keys[size_t(parameter.KeyCount)];
        }
    }
}

TStreamReader ParameterFileReader(TEffect& effect) {
    return [&effect](TStream& stream) { LoadParameters(effect, stream, effect.Name + ".dat"); };
}

TParameterFile ReadParameterFile(TStream& stream, const std::string& fileName) {
    TFieldReader in(stream, fileName);
    TParameterFile file;
    file.EffectName = in.Text("effect name", -1);
    file.StartTime = in.I32({"start"});
    file.EndTime = in.I32({"end"});
    for (int track = 0; !in.AtEnd(); ++track) {
        TParameterTrack& out = file.Tracks.emplace_back();
        const int32_t keyCount = in.TrackHead(track, out);
        for (int64_t k = 0; k < keyCount; ++k) out.Keys.push_back(in.Key(track, k));
    }
    return file;
}

void AddPlacementParameters(TEffectParameterList& parameters) {
    parameters.Add(std::make_unique<TEffectParameter>("X-Position", -1.0f, 1.0f));
    parameters.Add(std::make_unique<TEffectParameter>("Y-Position", -1.0f, 1.0f));
    parameters.Add(std::make_unique<TEffectParameter>("Z-Position", -1.0f, 1.0f));
    parameters.Add(std::make_unique<TEffectParameter>("X-Rotation", -180.0f, 180.0f, kDegreeUnit));
    parameters.Add(std::make_unique<TEffectParameter>("Y-Rotation", -180.0f, 180.0f, kDegreeUnit));
    parameters.Add(std::make_unique<TEffectParameter>("Z-Rotation", -180.0f, 180.0f, kDegreeUnit));
    parameters.Add(std::make_unique<TEffectParameter>("X-Scale", 0.0f, 4.0f));
    parameters.Add(std::make_unique<TEffectParameter>("Y-Scale", 0.0f, 4.0f));
}
