#pragma once
// The production's greetings: 19 short group names, shown in table order in the greetings part.
// Each is the stem of two pictures ("<name>_s.jpg", "<name>_m.jpg") and of a parameter file
// ("<name>.dat"). The groups are made up for this production.
inline constexpr const char* kGreetings[19] = {
    "kobaltkeks",  "sinuswald",    "glimmertal", "rasterfux",   "polyglut",    "voxelhain",    "nebelfunk",
    "quarzwerk",   "pixelkompott", "funkelfisch", "bitbrise",   "zinnbart",    "lichtmolch",   "schattenhase",
    "bogenmops",   "kachelkrake",  "wellenwurm", "taktwiesel",  "spektralmaus",
};
