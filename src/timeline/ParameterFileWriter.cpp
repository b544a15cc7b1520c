// The writing side of the parameter file, for the content tools, the camera save and the test fixtures.
#include <algorithm>

#include "common/ByteWriter.h"
#include "timeline/ParameterFile.h"

namespace {

// A 32-bit byte count goes ahead of the text to tell a reader where it ends; an empty text is just
// a count of 0.
void WriteText(TByteWriter& out, const std::string& text) {
    out.I32le(int32_t(text.size()));
    out.Text(text);
}

void WriteHeader(TByteWriter& out, const std::string& effectName, int32_t startTime, int32_t endTime) {
    WriteText(out, effectName);
    out.I32le(startTime);
    out.I32le(endTime);
}

// These fields must keep this order, and exactly keyCount calls of WriteKey must follow, or the
// next track's head would be read from the wrong place.
void WriteTrackHead(TByteWriter& out, const std::string& name, uint8_t flag1, uint8_t flag2, uint8_t flag3,
                    uint8_t smooth, int32_t keyCount) {
    WriteText(out, name);
    out.U8(flag1);
    out.U8(flag3);  // the file keeps the second and third flag crossed
    out.U8(flag2);
    out.U8(smooth);
    out.I32le(keyCount);
}

void WriteKey(TByteWriter& out, const TKeySlot& key) {
    out.F32le(key.Time);
    out.F32le(key.Value);
}

}  // namespace

std::vector<uint8_t> WriteParameterFile(const TParameterFile& file) {
    TByteWriter out;
    WriteHeader(out, file.EffectName, file.StartTime, file.EndTime);
    for (const TParameterTrack& track : file.Tracks) {
        WriteTrackHead(out, track.Name, track.Flag1, track.Flag2, track.Flag3, track.Smooth,
                       int32_t(track.Keys.size()));
        // No cap here: the count in the head is the vector's own size, so the two agree however
        // many keys the file holds.
        for (const TKeySlot& key : track.Keys) WriteKey(out, key);
    }
    return out.Take();
}

std::vector<uint8_t> WriteParameterFile(const TTrackSet& tracks) {
    TByteWriter out;
    WriteHeader(out, tracks.Name, tracks.StartTime, tracks.EndTime);
    for (const TEffectParameter& parameter : tracks.Parameters) {
        // The clamp keeps the loop below inside the key slots, and the same clamped number goes
        // into the head.
        const int32_t keyCount = std::clamp(parameter.KeyCount, 0, kMaxKeyCount);
        WriteTrackHead(out, parameter.Name, parameter.Flag1, parameter.Flag2, parameter.Flag3, parameter.Smooth,
                       keyCount);
        // Slots 1 to keyCount hold the real keys; slot 0 and the one after the last are copies for
        // the curve and stay out of the file.
        for (int k = 1; k <= keyCount; ++k) WriteKey(out, parameter.Keys[size_t(k)]);
    }
    return out.Take();
}
