#pragma once
// Fills the OpenGL and GLU binding tables with recording stubs, so a test can check the exact
// call sequence without a context. Each call is recorded as its name and arguments, for example
// "glBegin(4)" or "glVertex3f(1, 0.5, 0)"; pointer arguments show as "ptr". Functions that return
// a value return zero, except glGenLists and glGenTextures, which hand out increasing names.
// A test may replace any entry after Install() to return something else.
//
// A draw from client arrays (glDrawArrays, glDrawElements) is recorded, then followed by the calls
// that OpenGL defines it to stand for: for each element, glTexCoord2f, glColor4f, glNormal3f and
// glVertex3f from the enabled arrays, in that order (the order glArrayElement gives them). A test
// thus checks the data an effect sends in the same way whichever way it submits it. The arrays
// must be GL_FLOAT with 2 texture coordinates, 4 colour components and 3 vertex coordinates.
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

    // The client arrays the stubs keep, as glEnableClientState and the pointer calls set them.
    struct TClientArray {
        bool Enabled = false;
        GLint Size = 0;
        GLenum Type = 0;
        GLsizei Stride = 0;  // bytes; 0 for tightly packed
        const void* Pointer = nullptr;
    };
    TClientArray TexCoords, Colours, Normals, Vertices;
    // Records the calls element `index` of the enabled arrays stands for.
    void RecordArrayElement(GLint index);

private:
    TOpenGLTable savedGL_;
    TGLUTable savedGLU_;
    std::vector<std::string> calls_;
    GLuint lastName_ = 0;
};
