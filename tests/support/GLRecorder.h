#pragma once
// Fills the OpenGL and GLU binding tables with recording stubs, so a test can check the exact
// call sequence without a context. Each call is recorded as its name and arguments, for example
// "glBegin(4)" or "glVertex3f(1, 0.5, 0)"; pointer arguments show as "ptr". Functions that return
// a value return zero, except glGenLists and glGenTextures, which hand out increasing names.
// A test may replace any entry after Install() to return something else.
//
//   TGLRecorder recorder;              // installs itself, restores the tables when destroyed
//   DrawSomething();
//   EXPECT_THAT(recorder.Calls(), ElementsAre("glBegin(4)", ...));
#include <string>
#include <vector>

#include "engine/GLBinding.h"

class TGLRecorder {
public:
    TGLRecorder();
    ~TGLRecorder();
    TGLRecorder(const TGLRecorder&) = delete;
    TGLRecorder& operator=(const TGLRecorder&) = delete;

    const std::vector<std::string>& Calls() const { return calls_; }
    // The calls whose name starts with prefix, for example "glVertex".
    std::vector<std::string> CallsNamed(const std::string& prefix) const;
    void Clear() { calls_.clear(); }

    // Used by the stubs.
    static TGLRecorder* Current;
    void Record(std::string call) { calls_.push_back(std::move(call)); }
    GLuint NextName() { return ++lastName_; }

private:
    TOpenGLTable savedGL_;
    TGLUTable savedGLU_;
    std::vector<std::string> calls_;
    GLuint lastName_ = 0;
};
