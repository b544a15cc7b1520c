/*
 * Swaps bound table entries for stubs that set a flag and forward the call. The function lists are
 * included once per job under a different macro: declaring a saved pointer and flag, wrapping,
 * restoring, gathering names. This state is at file scope, so a second census would save the first
 * one's stubs as originals, and each would call itself.
 */
#include "support/GLCallCensus.h"

#include "engine/GLBinding.h"
#include "engine/GLExtensionBinding.h"

namespace {

// Per entry: the entry the census replaced and whether it was called (one census at a time).
#define TARVEX_GL_FUNCTION(name) decltype(TOpenGLTable::name) wrapped_##name = nullptr; bool called_##name = false;
#include "engine/GLFunctions.inc"
#undef TARVEX_GL_FUNCTION
// The three lists share these prefixes in one namespace, so a name may stand in only one of them.
#define TARVEX_GLU_FUNCTION(name) decltype(TGLUTable::name) wrapped_##name = nullptr; bool called_##name = false;
#include "engine/GLUFunctions.inc"
#undef TARVEX_GLU_FUNCTION
#define TARVEX_GLEXT_FUNCTION(name, type) type wrapped_##name = nullptr; bool called_##name = false;
#include "engine/GLExtensionFunctions.inc"
#undef TARVEX_GLEXT_FUNCTION

// A table entry is a plain function pointer with no room for state, so the addresses come in as
// template arguments, and entries of equal signature still get separate stubs.
template <auto* Wrapped, bool* Called, typename Result, typename... Arguments>
Result CountingCall(Arguments... arguments) {
    *Called = true;
    return (*Wrapped)(arguments...);
}

// The argument serves only to deduce the signature: for glBegin, Result is void and Arguments is
// GLenum.
template <auto* Wrapped, bool* Called, typename Result, typename... Arguments>
auto CountingStubFor(Result (*)(Arguments...)) {
    return &CountingCall<Wrapped, Called, Result, Arguments...>;
}

// An empty entry stays empty: a call to it fails as it would without the census.
#define TARVEX_WRAP(table, name)                                                     \
    wrapped_##name = table.name;                                                     \
    called_##name = false;                                                           \
    if (table.name) table.name = CountingStubFor<&wrapped_##name, &called_##name>(table.name);

}  // namespace

TGLCallCensus::TGLCallCensus() {
#define TARVEX_GL_FUNCTION(name) TARVEX_WRAP(GL, name)
#include "engine/GLFunctions.inc"
#undef TARVEX_GL_FUNCTION
#define TARVEX_GLU_FUNCTION(name) TARVEX_WRAP(GLU, name)
#include "engine/GLUFunctions.inc"
#undef TARVEX_GLU_FUNCTION
#define TARVEX_GLEXT_FUNCTION(name, type) TARVEX_WRAP(GLExt, name)
#include "engine/GLExtensionFunctions.inc"
#undef TARVEX_GLEXT_FUNCTION
}

// Writes back every entry, null ones included, over anything put there since construction.
TGLCallCensus::~TGLCallCensus() {
#define TARVEX_GL_FUNCTION(name) GL.name = wrapped_##name;
#include "engine/GLFunctions.inc"
#undef TARVEX_GL_FUNCTION
#define TARVEX_GLU_FUNCTION(name) GLU.name = wrapped_##name;
#include "engine/GLUFunctions.inc"
#undef TARVEX_GLU_FUNCTION
#define TARVEX_GLEXT_FUNCTION(name, type) GLExt.name = wrapped_##name;
#include "engine/GLExtensionFunctions.inc"
#undef TARVEX_GLEXT_FUNCTION
}

// Reading clears nothing; the flags last until the next census is constructed.
std::set<std::string> TGLCallCensus::Called() const {
    std::set<std::string> names;
#define TARVEX_GL_FUNCTION(name) \
    if (called_##name) names.insert(#name);
#include "engine/GLFunctions.inc"
#undef TARVEX_GL_FUNCTION
#define TARVEX_GLU_FUNCTION(name) \
    if (called_##name) names.insert(#name);
#include "engine/GLUFunctions.inc"
#undef TARVEX_GLU_FUNCTION
#define TARVEX_GLEXT_FUNCTION(name, type) \
    if (called_##name) names.insert(#name);
#include "engine/GLExtensionFunctions.inc"
#undef TARVEX_GLEXT_FUNCTION
    return names;
}
