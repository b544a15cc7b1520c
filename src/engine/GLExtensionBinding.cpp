/*
 * Fills, clears and counts the extension table by expanding one list of names, so the three cannot
 * drift apart.
 */
#include "engine/GLExtensionBinding.h"

#include "platform/System.h"

TGLExtensionTable GLExt;

void BindGLExtensions(void* library) {
    // Cleared before the null test, so a null library also drops earlier entries.
    GLExt = TGLExtensionTable{};
    if (!library) return;
#define TARVEX_GLEXT_FUNCTION(name, type) GLExt.name = reinterpret_cast<type>(platform::LibrarySymbol(library, #name));
#include "engine/GLExtensionFunctions.inc"
#undef TARVEX_GLEXT_FUNCTION
}

void UnbindGLExtensions() {
    GLExt = TGLExtensionTable{};
}

int BoundGLExtensionEntryCount() {
    int count = 0;
#define TARVEX_GLEXT_FUNCTION(name, type) count += GLExt.name != nullptr;
#include "engine/GLExtensionFunctions.inc"
#undef TARVEX_GLEXT_FUNCTION
    return count;
}
