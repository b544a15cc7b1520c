#pragma once
// Notes which entry points of the GL, GLU and extension tables a run calls, while the run draws as
// it would: every bound entry is wrapped by a stub that marks its name and calls the entry it
// replaced. Where TGLRecorder keeps each call with its arguments for a few frames, this keeps only
// the names, for a whole production.
//
//   auto census = std::make_unique<TGLCallCensus>();   // once the tables are bound
//   ... draw ...
//   census->Called();                                  // {"glBegin", "glBindTexture", ...}
//   census.reset();                                    // the tables as they were
#include <set>
#include <string>

class TGLCallCensus {
public:
    TGLCallCensus();
    ~TGLCallCensus();
    TGLCallCensus(const TGLCallCensus&) = delete;
    TGLCallCensus& operator=(const TGLCallCensus&) = delete;

    std::set<std::string> Called() const;
};
