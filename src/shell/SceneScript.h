#pragma once
// The scene script's public facts, for the tests and the content tools.

// The music module the timeline plays.
inline constexpr const char* kMusicModuleName = "DO6DAZO.DMF";
// The load steps a full load counts.
inline constexpr int kLoadStepCount = 68;
// The effects of the timeline, greetings included.
int TimelineEffectCount();
