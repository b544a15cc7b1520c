/*
 * Decides whether framebuffer and pixel buffer objects can be used: the entries must be bound, and
 * then either the version or the extension list must vouch for them.
 */
#include "engine/GLContextFeatures.h"

#include <cstdio>
#include <cstring>

#include "engine/GLBinding.h"
#include "engine/GLExtensionBinding.h"

namespace {

bool HasExtension(const char* extensions, const char* name) {
    const size_t length = std::strlen(name);
    // Only whole words count: a hit inside a longer extension name is stepped over and the search
    // goes on.
    for (const char* at = extensions; (at = std::strstr(at, name)) != nullptr; at += length) {
        const bool startsWord = at == extensions || at[-1] == ' ';
        const bool endsWord = at[length] == ' ' || at[length] == '\0';
        if (startsWord && endsWord) return true;
    }
    return false;
}

}  // namespace

bool ContextHasFramebufferObjects() {
    if (BoundGLExtensionEntryCount() != kGLExtensionEntryCount) return false;
    if (!GL.glGetString) return false;
    const auto* version = reinterpret_cast<const char*>(GL.glGetString(GL_VERSION));
    int major = 0, minor = 0;
    // ES puts a prefix before its number: "OpenGL ES 3.2" is parsed from "3.2".
    if (version && std::strncmp(version, "OpenGL ES ", 10) == 0) version += 10;
    if (version && std::sscanf(version, "%d.%d", &major, &minor) == 2 && major >= 3) return true;
    const auto* extensions = reinterpret_cast<const char*>(GL.glGetString(GL_EXTENSIONS));
    return extensions && HasExtension(extensions, "GL_ARB_framebuffer_object") &&
           HasExtension(extensions, "GL_ARB_pixel_buffer_object");
}
