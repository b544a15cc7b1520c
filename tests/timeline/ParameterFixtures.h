#pragma once
// Parameter files stated in a few lines each, written with the parameter file writer. The reader
// tests, the text form tests and the tool round trip all go through this one set.
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "timeline/ParameterFile.h"

namespace fixtures {

inline TParameterTrack Track(std::string name, std::vector<TKeySlot> keys, uint8_t smooth = 0, uint8_t flag1 = 1,
                             uint8_t flag2 = 1, uint8_t flag3 = 0) {
    TParameterTrack track;
    track.Name = std::move(name);
    track.Keys = std::move(keys);
    track.Smooth = smooth;
    track.Flag1 = flag1;
    track.Flag2 = flag2;
    track.Flag3 = flag3;
    return track;
}

inline TParameterFile File(std::string effectName, int32_t start, int32_t end, std::vector<TParameterTrack> tracks) {
    return {std::move(effectName), start, end, std::move(tracks)};
}

inline float FloatFromBits(uint32_t bits) {
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// A track of count keys spread evenly over the track, values rising by one percent each.
inline std::vector<TKeySlot> EvenKeys(int count) {
    std::vector<TKeySlot> keys;
    for (int i = 0; i < count; ++i) keys.push_back({500.0f * float(i) / float(count > 1 ? count - 1 : 1), float(i % 101)});
    return keys;
}

struct TNamedFixture {
    std::string Name;  // also the file stem when written to disk
    TParameterFile File;
};

inline std::vector<TNamedFixture> All() {
    const float inf = std::numeric_limits<float>::infinity();
    return {
        {"camera", File("Camera 1 Szene 1", 0, 100,
                        {Track("X-Position", {{0, 0}, {500, 100}}),
                         Track("Y-Position", {{0, 50}, {250, 10}, {500, 90}}, 1, 0, 1, 1)})},
        {"no_tracks", File("Empty", -1, -1, {})},
        {"empty_names", File("", 5, 5, {Track("", {})})},
        {"odd_text", File("Quote \" back \\ tab\t\xC2\xB0 \x01", 1, 2, {Track("Line\nbreak \x7F\xFF", {{1, 2}})})},
        {"crossed_flags", File("Flags", 10, 20, {Track("F", {{0, 1}}, 7, 200, 3, 9)})},
        {"odd_floats", File("Floats", std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(),
                            {Track("Specials", {{-0.0f, inf}, {-inf, FloatFromBits(0x7FC00001)},
                                                {FloatFromBits(0xFFBADBAD), FloatFromBits(1)},
                                                {0.1f, std::numeric_limits<float>::max()},
                                                {std::nextafter(12.3f, 0.0f), -1e-30f}})})},
        {"over_200_keys", File("Long", 0, 2240, {Track("Many", EvenKeys(203)), Track("After", {{0, 25}, {500, 75}})})},
    };
}

}  // namespace fixtures
