#include "timeline/TimelineLog.h"

namespace {

// A plain pointer, so it is set before any constructor runs and a sink installed while the
// program's statics are built is never overwritten.
constinit TTimelineLogSink logSink = nullptr;

}  // namespace

TTimelineLogSink SetTimelineLogSink(TTimelineLogSink sink) {
    const TTimelineLogSink previous = logSink;
    logSink = sink;
    return previous;
}

void TimelineLog(const std::string& line) {
    if (logSink) logSink(line);
}
