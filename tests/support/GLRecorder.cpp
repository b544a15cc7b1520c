#include "support/GLRecorder.h"

#include <cstdio>
#include <sstream>
#include <type_traits>
#include <utility>

TGLRecorder* TGLRecorder::Current = nullptr;

namespace {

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

template <const char* Name, typename Result, typename... Arguments>
struct TRecordingStub<Name, Result (*)(Arguments...)> {
    static Result Call(Arguments... arguments) {
        std::ostringstream out;
        out << Name << "(";
        bool first = true;
        ((out << (first ? "" : ", "), AppendArgument(out, arguments), first = false), ...);
        out << ")";
        if (TGLRecorder::Current) TGLRecorder::Current->Record(out.str());
        if constexpr (!std::is_void_v<Result>) return Result{};
    }
};

#define TARVEX_GL_FUNCTION(name) constexpr char kName_##name[] = #name;
#include "engine/GLFunctions.inc"
#undef TARVEX_GL_FUNCTION
#define TARVEX_GLU_FUNCTION(name) constexpr char kName_##name[] = #name;
#include "engine/GLUFunctions.inc"
#undef TARVEX_GLU_FUNCTION

GLuint GenListsStub(GLsizei range) {
    GLuint first = 0;
    for (GLsizei i = 0; i < range; ++i) {
        const GLuint name = TGLRecorder::Current->NextName();
        if (i == 0) first = name;
    }
    TGLRecorder::Current->Record("glGenLists(" + std::to_string(range) + ")");
    return first;
}

void GenTexturesStub(GLsizei count, GLuint* names) {
    for (GLsizei i = 0; i < count; ++i) names[i] = TGLRecorder::Current->NextName();
    TGLRecorder::Current->Record("glGenTextures(" + std::to_string(count) + ", ptr)");
}

}  // namespace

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
}

TGLRecorder::~TGLRecorder() {
    GL = savedGL_;
    GLU = savedGLU_;
    Current = nullptr;
}

std::vector<std::string> TGLRecorder::CallsNamed(const std::string& prefix) const {
    std::vector<std::string> matching;
    for (const std::string& call : calls_)
        if (call.compare(0, prefix.size(), prefix) == 0) matching.push_back(call);
    return matching;
}
