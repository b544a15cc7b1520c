#pragma once
// Where the track library's console lines go ("Loading Parameters for ...", a track asked outside
// its range). The library links nothing above the common code and so has no console of its own:
// the effects library points this at the program's console, a test at a list of its own. Until a
// sink is set the lines are dropped, which is what the content tools want.
#include <string>

using TTimelineLogSink = void (*)(const std::string& line);

// Sets the sink (nullptr drops the lines again) and returns the one it replaces.
TTimelineLogSink SetTimelineLogSink(TTimelineLogSink sink);
// Sends one line to the sink, if one is set.
void TimelineLog(const std::string& line);
