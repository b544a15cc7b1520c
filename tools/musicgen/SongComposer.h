#pragma once
// The production's music, composed: "DO6DAZO.DMF", about 224 seconds at 125 beats per minute in A
// minor, with sections that follow the timeline (logo opening, four scenes, greetings, end scroller)
// and a last phrase that slows down into the final chord just as the demo starts its fade.
//
// The song is written the way a tracker musician writes one: 64-row patterns of four bars, reused
// through the order list, with variations and fills at the ends of sections.
#include <cstdint>
#include <string>
#include <vector>

#include "common/Production.h"
#include "music/ModuleWriter.h"

constexpr uint32_t kDefaultMusicSeed = 20020713;

// Where the demo's timeline wants the music to turn (common/Production.h): the last phrase ends on
// the final chord at kFadeStartSeconds, when the fade starts, and the song ends with the demo at
// kDemoEndSeconds.

struct TSongSection {
    std::string Name;
    int FirstOrder = 0;
    double StartSeconds = 0;
};

// The whole module; the same seed gives the same module.
TModuleDescription ComposeSong(uint32_t seed);

// The sections of a composed song with their start times, plus a last entry "end" at the song's
// length. Times follow the module's own tempo commands with the player's tick arithmetic.
std::vector<TSongSection> SongSections(const TModuleDescription& song);

// Seconds from the song's start to the first row of `order`, by the player's tick arithmetic;
// order past the loop end gives the song's end (the last row counts as the one tick it plays).
double OrderStartSeconds(const TModuleDescription& song, int order);
