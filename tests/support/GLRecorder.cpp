/*
 * Replaces the entries of the global GL and GLU function tables with stubs that write each call as
 * text into the current TGLRecorder, so drawing code runs without a driver and a test can compare
 * the calls. One template supplies the general stub; hand-written ones cover calls that must hand
 * out names or follow client arrays. Array draws are also unrolled into immediate-mode calls,
 * using the pointers and enabled flags kept from earlier calls. The tables stay replaced for the
 * recorder's lifetime, and Current holds one recorder, so two must not overlap.
 */
#include "support/GLRecorder.h"

#include <cstdio>
#include <sstream>
#include <type_traits>
#include <utility>

// The table entries are plain function pointers with no room for an object, so the stubs find
// their recorder here.
TGLRecorder* TGLRecorder::Current = nullptr;

namespace {

// Pointers become a fixed word because addresses differ between runs. %g keeps six significant
// digits, so 0.1f reads "0.1" and 1.0f reads "1". The cast to long long keeps a GLubyte from being
// printed as a character; enums come out as decimal numbers.
template <typename T>
void AppendArgument(std::ostringstream& out, T value) {
    if constexpr (std::is_pointer_v<T>) {
        out << "ptr";
    } else if constexpr (std::is_floating_point_v<T>) {
        char text[32];
        std::snprintf(text, sizeof text, "%g", double(value));
        out << text;
    } else if constexpr (std::is_integral_v<T> || std::is_enum_v<T>) {
        out << static_cast<long long>(value);
    } else {
        out << "?";
    }
}

template <const char* Name, typename Function>
struct TRecordingStub;

// Matching on the table entry's pointer type yields its result and parameter types, so Call has
// exactly the signature that entry needs.
template <const char* Name, typename Result, typename... Arguments>
struct TRecordingStub<Name, Result (*)(Arguments...)> {
    static Result Call(Arguments... arguments) {
        std::ostringstream out;
        out << Name << "(";
        bool first = true;
        ((out << (first ? "" : ", "), AppendArgument(out, arguments), first = false), ...);
        out << ")";
        if (TGLRecorder::Current) TGLRecorder::Current->Record(out.str());
        // The caller gets zero or null, which is why functions whose result matters have their own
        // stubs.
        if constexpr (!std::is_void_v<Result>) return Result{};
    }
};

// A string literal cannot be a template argument, so each function's name gets an array of its own
// to instantiate the stub with.
#define TARVEX_GL_FUNCTION(name) constexpr char kName_##name[] = #name;
#include "engine/GLFunctions.inc"
#undef TARVEX_GL_FUNCTION
#define TARVEX_GLU_FUNCTION(name) constexpr char kName_##name[] = #name;
#include "engine/GLUFunctions.inc"
#undef TARVEX_GLU_FUNCTION

// Takes one name per list and returns the first; a range of 0 returns 0. The general stub would
// always return 0, which GL uses for failure.
GLuint GenListsStub(GLsizei range) {
    GLuint first = 0;
    for (GLsizei i = 0; i < range; ++i) {
        const GLuint name = TGLRecorder::Current->NextName();
        if (i == 0) first = name;
    }
    TGLRecorder::Current->Record("glGenLists(" + std::to_string(range) + ")");
    return first;
}

// Fills the caller's array, which the general stub would leave unwritten.
void GenTexturesStub(GLsizei count, GLuint* names) {
    for (GLsizei i = 0; i < count; ++i) names[i] = TGLRecorder::Current->NextName();
    TGLRecorder::Current->Record("glGenTextures(" + std::to_string(count) + ", ptr)");
}

// Gives null for kinds that are not followed; enabling those is recorded but changes no state.
TGLRecorder::TClientArray* ArrayOf(GLenum kind) {
    TGLRecorder& recorder = *TGLRecorder::Current;
    switch (kind) {
        case GL_TEXTURE_COORD_ARRAY: return &recorder.TexCoords;
        case GL_COLOR_ARRAY: return &recorder.Colours;
        case GL_NORMAL_ARRAY: return &recorder.Normals;
        case GL_VERTEX_ARRAY: return &recorder.Vertices;
        default: return nullptr;
    }
}

void EnableClientStateStub(GLenum kind) {
    TRecordingStub<kName_glEnableClientState, decltype(GL.glEnableClientState)>::Call(kind);
    if (TGLRecorder::TClientArray* array = ArrayOf(kind)) array->Enabled = true;
}

void DisableClientStateStub(GLenum kind) {
    TRecordingStub<kName_glDisableClientState, decltype(GL.glDisableClientState)>::Call(kind);
    if (TGLRecorder::TClientArray* array = ArrayOf(kind)) array->Enabled = false;
}

void SetArray(TGLRecorder::TClientArray& array, GLint size, GLenum type, GLsizei stride, const void* pointer) {
    array.Size = size;
    array.Type = type;
    array.Stride = stride;
    array.Pointer = pointer;
}

void TexCoordPointerStub(GLint size, GLenum type, GLsizei stride, const void* pointer) {
    TRecordingStub<kName_glTexCoordPointer, decltype(GL.glTexCoordPointer)>::Call(size, type, stride, pointer);
    SetArray(TGLRecorder::Current->TexCoords, size, type, stride, pointer);
}

void ColorPointerStub(GLint size, GLenum type, GLsizei stride, const void* pointer) {
    TRecordingStub<kName_glColorPointer, decltype(GL.glColorPointer)>::Call(size, type, stride, pointer);
    SetArray(TGLRecorder::Current->Colours, size, type, stride, pointer);
}

void NormalPointerStub(GLenum type, GLsizei stride, const void* pointer) {
    TRecordingStub<kName_glNormalPointer, decltype(GL.glNormalPointer)>::Call(type, stride, pointer);
    // glNormalPointer has no size argument: normals have three components, the size
    // RecordArrayElement checks for.
    SetArray(TGLRecorder::Current->Normals, 3, type, stride, pointer);
}

void VertexPointerStub(GLint size, GLenum type, GLsizei stride, const void* pointer) {
    TRecordingStub<kName_glVertexPointer, decltype(GL.glVertexPointer)>::Call(size, type, stride, pointer);
    SetArray(TGLRecorder::Current->Vertices, size, type, stride, pointer);
}

void DrawArraysStub(GLenum mode, GLint first, GLsizei count) {
    TRecordingStub<kName_glDrawArrays, decltype(GL.glDrawArrays)>::Call(mode, first, count);
    // With first 2 and count 3, elements 2, 3 and 4 are written out after the draw call itself.
    for (GLint i = first; i < first + count; ++i) TGLRecorder::Current->RecordArrayElement(i);
}

void DrawElementsStub(GLenum mode, GLsizei count, GLenum type, const void* indices) {
    TRecordingStub<kName_glDrawElements, decltype(GL.glDrawElements)>::Call(mode, count, type, indices);
    for (GLsizei i = 0; i < count; ++i) {
        // Stays -1 when the type is none of the three below, which ends the expansion with a note
        // in the record.
        GLint index = -1;
        if (type == GL_UNSIGNED_INT) index = GLint(static_cast<const GLuint*>(indices)[i]);
        if (type == GL_UNSIGNED_SHORT) index = GLint(static_cast<const GLushort*>(indices)[i]);
        if (type == GL_UNSIGNED_BYTE) index = GLint(static_cast<const GLubyte*>(indices)[i]);
        if (index < 0) {
            TGLRecorder::Current->Record("unsupported index type " + std::to_string(type));
            return;
        }
        TGLRecorder::Current->RecordArrayElement(index);
    }
}

}  // namespace

void TGLRecorder::RecordArrayElement(GLint index) {
    struct TExpansion {
        const TClientArray& Array;
        const char* Name;
        GLint Size;
    };
    // The vertex comes last because glVertex emits a vertex with the attributes current at that
    // moment.
    const TExpansion expansions[] = {
        {TexCoords, "glTexCoord2f", 2}, {Colours, "glColor4f", 4}, {Normals, "glNormal3f", 3}, {Vertices, "glVertex3f", 3}};
    for (const TExpansion& expansion : expansions) {
        const TClientArray& array = expansion.Array;
        if (!array.Enabled) continue;
        if (array.Type != GL_FLOAT || array.Size != expansion.Size) {
            Record(std::string("unsupported array for ") + expansion.Name);
            continue;
        }
        // A stride of 0 means tightly packed: three floats give 12 bytes, so element 2 starts at
        // byte 24. The offset is added to a byte pointer because strides count bytes.
        const size_t stride = array.Stride ? size_t(array.Stride) : sizeof(GLfloat) * size_t(array.Size);
        const auto* values =
            reinterpret_cast<const GLfloat*>(static_cast<const unsigned char*>(array.Pointer) + stride * size_t(index));
        std::ostringstream out;
        out << expansion.Name << "(";
        for (GLint k = 0; k < array.Size; ++k) {
            out << (k ? ", " : "");
            AppendArgument(out, values[k]);
        }
        out << ")";
        Record(out.str());
    }
}

// The real tables are copied in the initialisers, before the body overwrites them. The general
// stubs go in first; the assignments after them must stay last, or the hand-written stubs would be
// replaced.
TGLRecorder::TGLRecorder() : savedGL_(GL), savedGLU_(GLU) {
    Current = this;
#define TARVEX_GL_FUNCTION(name) GL.name = &TRecordingStub<kName_##name, decltype(GL.name)>::Call;
#include "engine/GLFunctions.inc"
#undef TARVEX_GL_FUNCTION
#define TARVEX_GLU_FUNCTION(name) GLU.name = &TRecordingStub<kName_##name, decltype(GLU.name)>::Call;
#include "engine/GLUFunctions.inc"
#undef TARVEX_GLU_FUNCTION
    GL.glGenLists = &GenListsStub;
    GL.glGenTextures = &GenTexturesStub;
    GL.glEnableClientState = &EnableClientStateStub;
    GL.glDisableClientState = &DisableClientStateStub;
    GL.glTexCoordPointer = &TexCoordPointerStub;
    GL.glColorPointer = &ColorPointerStub;
    GL.glNormalPointer = &NormalPointerStub;
    GL.glVertexPointer = &VertexPointerStub;
    GL.glDrawArrays = &DrawArraysStub;
    GL.glDrawElements = &DrawElementsStub;
}

TGLRecorder::~TGLRecorder() {
    GL = savedGL_;
    GLU = savedGLU_;
    Current = nullptr;
}

// Keeps call order. The prefix is matched as plain text, so "glColor" also finds glColorPointer;
// ending it with the bracket, as in "glColor4f(", picks one function.
std::vector<std::string> TGLRecorder::CallsNamed(const std::string& prefix) const {
    std::vector<std::string> matching;
    for (const std::string& call : calls_)
        if (call.compare(0, prefix.size(), prefix) == 0) matching.push_back(call);
    return matching;
}
