// Fills the binding tables with the layer: first every entry with a stand-in that names itself on
// the console, then the entries each Gles3* file carries out.
#include "engine/Gles3Binding.h"

#include <cstring>
#include <set>
#include <type_traits>

#include "common/Exceptions.h"
#include "engine/Console.h"
#include "engine/GLBinding.h"
#include "engine/GLExtensionBinding.h"
#include "engine/Gles3Entries.h"
#include "engine/Gles3State.h"

namespace gles3 {

void ReleaseLists();

namespace {

// Created by the first report and kept when the layer is unbound, so a line is not repeated after
// a rebind either.
std::set<std::string>* gReported = nullptr;

template <const char* Name, typename Function>
struct TStandIn;

template <const char* Name, typename Result, typename... Arguments>
struct TStandIn<Name, Result (*)(Arguments...)> {
    static Result Call(Arguments...) {
        ReportOutside(Name);
        // A caller gets zero or null: an integer result reads 0, a string pointer is null.
        if constexpr (!std::is_void_v<Result>) return Result{};
    }
};

namespace names {
// A string literal cannot be a template argument, but a named constexpr array can. The three lists
// share this namespace, so a function name may stand in only one of them.
#define TARVEX_GL_FUNCTION(name) constexpr char name[] = #name;
#include "engine/GLFunctions.inc"
#undef TARVEX_GL_FUNCTION
#define TARVEX_GLU_FUNCTION(name) constexpr char name[] = #name;
#include "engine/GLUFunctions.inc"
#undef TARVEX_GLU_FUNCTION
#define TARVEX_GLEXT_FUNCTION(name, type) constexpr char name[] = #name;
#include "engine/GLExtensionFunctions.inc"
#undef TARVEX_GLEXT_FUNCTION
constexpr char gluErrorUnicodeStringEXT[] = "gluErrorUnicodeStringEXT";
}  // namespace names

void FillStandIns() {
#define TARVEX_GL_FUNCTION(name) GL.name = &TStandIn<names::name, decltype(GL.name)>::Call;
#include "engine/GLFunctions.inc"
#undef TARVEX_GL_FUNCTION
#define TARVEX_GLU_FUNCTION(name) GLU.name = &TStandIn<names::name, decltype(GLU.name)>::Call;
#include "engine/GLUFunctions.inc"
#undef TARVEX_GLU_FUNCTION
#define TARVEX_GLEXT_FUNCTION(name, type) GLExt.name = &TStandIn<names::name, type>::Call;
#include "engine/GLExtensionFunctions.inc"
#undef TARVEX_GLEXT_FUNCTION
    GLU.gluErrorUnicodeStringEXT =
        &TStandIn<names::gluErrorUnicodeStringEXT, TGLUTable::ErrorUnicodeStringFunction>::Call;
}

void FillEntries(std::vector<std::string>& names) {
    TEntryFiller fill{&names};
    FillStateEntries(fill);
    FillImmediateEntries(fill);
    FillDisplayListEntries(fill);
    FillTextureEntries(fill);
    FillGluEntries(fill);
    FillBufferEntries(fill);
}

void LoadEsTable(void* (*getProcAddress)(const char* name)) {
    ES = TEsTable{};
    std::string missing;
// Every entry is looked up, but only the first missing name is kept for the message.
#define TARVEX_ES_LOAD(name, type)                                          \
    ES.name = reinterpret_cast<type>(getProcAddress(#name));                \
    if (!ES.name && missing.empty()) missing = #name;
    TARVEX_ES_FUNCTIONS(TARVEX_ES_LOAD)
#undef TARVEX_ES_LOAD
    if (!missing.empty()) {
        // A half-filled table is not left behind for later calls.
        ES = TEsTable{};
        throw TException("GLES3 layer: the context offers no " + missing + ", it is not OpenGL ES 3.0");
    }
}

void CheckVersion() {
    const auto* version = reinterpret_cast<const char*>(ES.glGetString(GL_VERSION));
    int major = 0, minor = 0;
    // The prefix is part of the pattern: "OpenGL ES 3.2" yields 3 and 2 and passes, while a
    // desktop string such as "4.6" matches nothing and is refused.
    if (!version || std::sscanf(version, "OpenGL ES %d.%d", &major, &minor) != 2 || major < 3) {
        const std::string reported = version ? version : "no version";
        ES = TEsTable{};
        throw TException("GLES3 layer: the current context is not OpenGL ES 3.0 or later (it reports " + reported + ")");
    }
}

}  // namespace

void ReportOutside(const char* name, const char* why) {
    if (!gReported) gReported = new std::set<std::string>();
    const std::string line = std::string("GLES3 layer: ") + name +
                             (why ? std::string(" ") + why : std::string(" is outside the subset it carries out")) +
                             "; the call does nothing";
    // The whole line is the key, so one function reported for two different reasons gives two
    // lines, and a call repeated in each frame gives one.
    if (!gReported->insert(line).second) return;
    Log(line);
}

}  // namespace gles3

// Needs a current context, since the steps below query it and create objects in it. The layer is
// made only after the entry points and the version have been accepted, so a failure there leaves
// nothing to release.
void BindGles3(void* (*getProcAddress)(const char* name)) {
    using namespace gles3;
    UnbindGles3();
    LoadEsTable(getProcAddress);
    CheckVersion();
    Layer = new TLayer();
    ES.glGenVertexArrays(1, &Layer->VertexArrayObject);
    ES.glGenBuffers(1, &Layer->StreamBuffer);
    ES.glGenBuffers(1, &Layer->IndexBuffer);
    // The layer keeps its own copy of the viewport, which has to start from what the context
    // already has.
    GLint viewport[4] = {};
    ES.glGetIntegerv(GL_VIEWPORT, viewport);
    Layer->S.Viewport = {viewport[0], viewport[1], viewport[2], viewport[3]};
    try {
        CompileStartupPrograms();
    } catch (...) {
        // Releases the objects made above while the ES table still works, then passes the original
        // exception on.
        UnbindGles3();
        throw;
    }
    // Fresh tables also empty the Library fields, which FillStandIns does not touch.
    GL = TOpenGLTable{};
    GLU = TGLUTable{};
    GLExt = TGLExtensionTable{};
    FillStandIns();
    std::vector<std::string> names;
    FillEntries(names);
}

void UnbindGles3() {
    using namespace gles3;
    // The GL tables are cleared only when a layer was bound; otherwise they may hold the system
    // library's entries, which must stay. Objects are deleted before the ES table is emptied,
    // because the deletions are called through it.
    if (Layer) {
        ReleasePrograms();
        ReleaseLists();
        if (ES.glDeleteBuffers) {
            ES.glDeleteBuffers(1, &Layer->StreamBuffer);
            ES.glDeleteBuffers(1, &Layer->IndexBuffer);
            ES.glDeleteVertexArrays(1, &Layer->VertexArrayObject);
            if (Layer->ReadFramebuffer) ES.glDeleteFramebuffers(1, &Layer->ReadFramebuffer);
        }
        delete Layer;
        Layer = nullptr;
        GL = TOpenGLTable{};
        GLU = TGLUTable{};
        GLExt = TGLExtensionTable{};
    }
    ES = TEsTable{};
}

bool Gles3Bound() { return gles3::Layer != nullptr; }

const std::vector<std::string>& Gles3EntryPoints() {
    // The names are found by really filling the tables, so the live ones are saved and put back
    // around it. This happens on the first call only; later calls return the stored list.
    static const std::vector<std::string> names = [] {
        const TOpenGLTable savedGL = GL;
        const TGLUTable savedGLU = GLU;
        const TGLExtensionTable savedGLExt = GLExt;
        std::vector<std::string> filled;
        gles3::FillEntries(filled);
        GL = savedGL;
        GLU = savedGLU;
        GLExt = savedGLExt;
        return filled;
    }();
    return names;
}
