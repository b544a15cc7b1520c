#pragma once
// Collects the timeline library's log lines while it lives, in place of the program's console, and
// gives the sink it replaced back when it goes.
#include <string>
#include <vector>

#include "timeline/TimelineLog.h"

class TTimelineLogCapture {
public:
    TTimelineLogCapture() : previous_(SetTimelineLogSink(&Append)) { Store().clear(); }
    ~TTimelineLogCapture() { SetTimelineLogSink(previous_); }
    TTimelineLogCapture(const TTimelineLogCapture&) = delete;
    TTimelineLogCapture& operator=(const TTimelineLogCapture&) = delete;

    // The lines sent since the capture began.
    const std::vector<std::string>& Lines() const { return Store(); }

private:
    static std::vector<std::string>& Store() {
        static std::vector<std::string> lines;
        return lines;
    }
    static void Append(const std::string& line) { Store().push_back(line); }

    TTimelineLogSink previous_;
};
