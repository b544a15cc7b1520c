#include "engine/GLBinding.h"

#include <cfenv>

#include "common/Exceptions.h"
#include "engine/GLExtensionBinding.h"
#include "platform/System.h"

TOpenGLTable GL;
TGLUTable GLU;

namespace {
TRenderer selectedRenderer = TRenderer::Gl1;
}  // namespace

void SelectRenderer(TRenderer renderer) { selectedRenderer = renderer; }
TRenderer SelectedRenderer() { return selectedRenderer; }

namespace {
template <typename Function>
void Lookup(void* library, Function& entry, const char* name) {
    entry = reinterpret_cast<Function>(platform::LibrarySymbol(library, name));
}
}  // namespace

void BindOpenGL(const std::string& libraryFileName) {
    UnbindOpenGL();
    void* library = platform::LoadLibrary(libraryFileName);
    if (!library) throw TException("Could not load OpenGL from " + libraryFileName);
    GL.Library = library;
#define TARVEX_GL_FUNCTION(name) Lookup(library, GL.name, #name);
#include "engine/GLFunctions.inc"
#undef TARVEX_GL_FUNCTION
    BindGLExtensions(library);
}

void UnbindOpenGL() {
    // The handle is saved because clearing the table wipes it, and the tables are emptied before
    // the library goes so that no entry points into unloaded code.
    void* library = GL.Library;
    UnbindGLExtensions();
    GL = TOpenGLTable{};
    platform::FreeLibrary(library);
}

void BindGLU(const std::string& libraryFileName) {
    UnbindGLU();
    void* library = platform::LoadLibrary(libraryFileName);
    if (!library) throw TException("Could not load GLu from " + libraryFileName);
    GLU.Library = library;
#define TARVEX_GLU_FUNCTION(name) Lookup(library, GLU.name, #name);
#include "engine/GLUFunctions.inc"
#undef TARVEX_GLU_FUNCTION
    Lookup(library, GLU.gluErrorUnicodeStringEXT, "gluErrorUnicodeStringEXT");
}

void UnbindGLU() {
    void* library = GLU.Library;
    GLU = TGLUTable{};
    platform::FreeLibrary(library);
}

void MaskFloatingPointExceptions() {
#if defined(__i386__) || defined(__x86_64__)
    // 0x133F: all six exceptions masked, 64-bit significand, round to nearest.
    // Loaded with the instruction itself, as the C library's own macro does, so every system with
    // an x87 unit sets it the same way.
    const unsigned short controlWord = 0x133F;
    __asm__ __volatile__("fldcw %0" : : "m"(controlWord));
#endif
    std::feclearexcept(FE_ALL_EXCEPT);
#if defined(__GLIBC__)
    // fldcw reaches only the x87 unit; glibc's call also masks the SSE exceptions, which govern
    // double arithmetic on x86-64.
    fedisableexcept(FE_ALL_EXCEPT);
#endif
}

void BindingsStartup() {
    MaskFloatingPointExceptions();
    // The ES renderer takes nothing from the system's GL 1.1 library: its tables are filled from
    // the context, when a display window has made one.
    if (selectedRenderer == TRenderer::Gles3) return;
    try {
        BindOpenGL(platform::kOpenGLLibraryFile);
    } catch (const TException&) {
        // A missing library is not reported; drawing then has no effect.
    }
    try {
        BindGLU(platform::kGLULibraryFile);
    } catch (const TException&) {
    }
}

void BindingsShutdown() {
    UnbindGLU();
    UnbindOpenGL();
}

int BoundOpenGLEntryCount() {
    int count = 0;
#define TARVEX_GL_FUNCTION(name) count += GL.name != nullptr;
#include "engine/GLFunctions.inc"
#undef TARVEX_GL_FUNCTION
    return count;
}

int BoundGLUEntryCount() {
    int count = 0;
#define TARVEX_GLU_FUNCTION(name) count += GLU.name != nullptr;
#include "engine/GLUFunctions.inc"
#undef TARVEX_GLU_FUNCTION
    // gluErrorUnicodeStringEXT is looked up outside the list, so it is added by hand; the
    // comparison counts as 1 or 0.
    return count + (GLU.gluErrorUnicodeStringEXT != nullptr);
}
