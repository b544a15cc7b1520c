#pragma once
// The OpenGL 1.1 and GLU binding tables. Every GL and GLU call of the system goes through `GL` and
// `GLU`, filled at start-up from the system's libraries. The tables are also the test seam: a test
// fills them with a recorder and checks the exact call sequence without a context.
//
// Each entry has the type of the prototype in Mesa's headers; an entry the library does not export
// stays empty, and nothing tests an entry before calling it.
#include <GL/gl.h>
#include <GL/glu.h>

#include <cwchar>
#include <string>

#include "platform/System.h"

struct TOpenGLTable {
#define TARVEX_GL_FUNCTION(name) decltype(&::name) name = nullptr;
#include "engine/GLFunctions.inc"
#undef TARVEX_GL_FUNCTION
    void* Library = nullptr;
};

struct TGLUTable {
#define TARVEX_GLU_FUNCTION(name) decltype(&::name) name = nullptr;
#include "engine/GLUFunctions.inc"
#undef TARVEX_GLU_FUNCTION
    using ErrorUnicodeStringFunction = const wchar_t* (*)(GLenum errorCode);
    ErrorUnicodeStringFunction gluErrorUnicodeStringEXT = nullptr;
    void* Library = nullptr;
};

extern TOpenGLTable GL;
extern TGLUTable GLU;

// The library files bound at start-up are platform::kOpenGLLibraryFile and kGLULibraryFile.

// Unbinds, loads the library and looks up every entry. A library that cannot be loaded raises
// Exception("Could not load OpenGL from " + file name).
void BindOpenGL(const std::string& libraryFileName);
void UnbindOpenGL();
// The same for GLU; the message is "Could not load GLu from " + file name.
void BindGLU(const std::string& libraryFileName);
void UnbindGLU();

// What fills the tables: the system's OpenGL 1.1 and GLU libraries (Gl1), or our own GL 1.1 over an
// OpenGL ES 3.0 context (Gles3, engine/Renderer), which is bound to each display window's context
// once it exists. Chosen once, before BindingsStartup and before any GL window is made.
enum class TRenderer { Gl1, Gles3 };
void SelectRenderer(TRenderer renderer);
TRenderer SelectedRenderer();

// Start-up: masks every floating-point exception, then, for the Gl1 renderer, binds OpenGL and GLU,
// dropping a failure without a message (the tables then stay empty). Shut-down unbinds in reverse
// order.
void BindingsStartup();
void BindingsShutdown();

// Masks every floating-point exception so that a division by zero yields an infinity or a
// not-a-number instead of a trap; on x86 also selects the 64-bit x87 significand and rounding
// to nearest.
void MaskFloatingPointExceptions();

// Counts the table entries that are filled (for the start-up check and the tests).
int BoundOpenGLEntryCount();
int BoundGLUEntryCount();
