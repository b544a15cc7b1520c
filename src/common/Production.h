#pragma once
// The production's fixed numbers, shared by the program, its tools and the content generators
// (the music composer and the choreography): the timeline's times and the seed of recorded runs.
// Header only, so a content tool includes it without linking anything of the program.
//
// The times are floats, as the frame loop's demo time is: a tool that works in double converts
// them exactly (every one of them that the program compares with is a whole number of seconds).
#include <cstdint>

// The sections of the timeline, in seconds of demo time. The music runs at 125 beats per minute,
// so a 4/4 bar lasts 1.92 s and each section ten or more bars.
inline constexpr float kBarSeconds = 1.92f;
inline constexpr float kLogoStart = 0.0f;
inline constexpr float kScene1Start = 19.2f;
inline constexpr float kScene2Start = 49.92f;
inline constexpr float kScene3Start = 80.64f;
inline constexpr float kGreetingsStart = 111.36f;
inline constexpr float kScene4Start = 142.08f;
inline constexpr float kScrollerStart = 172.8f;
// The music fades out from here, a step per frame; the song's last phrase ends on its final chord
// here.
inline constexpr float kFadeStartSeconds = 218.0f;
// The end: the first frame past it is the last, and the song ends with it.
inline constexpr float kDemoEndSeconds = 224.0f;

// The seed of the program-wide generator in every recorded run (capture's pictures and video, the
// frame-rate benchmark, the picture tests), so they all draw the same particles.
inline constexpr uint32_t kCaptureSeed = 20020701;
