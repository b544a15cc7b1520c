#pragma once
// The extension binding table: the framebuffer-object and buffer-object entry points that the 1.1
// table lacks, looked up in the same library when BindOpenGL binds it. Only the tools that render
// offscreen at a size of their own (video export) use them; the demo itself stays on OpenGL 1.1.
//
// A filled entry only says that the library exports the name: whether the current context offers
// the function is asked with ContextHasFramebufferObjects once a context is current.
#include <GL/gl.h>
// Mesa's gl.h includes it itself; other systems' headers leave it to the program.
#include <GL/glext.h>

struct TGLExtensionTable {
#define TARVEX_GLEXT_FUNCTION(name, type) type name = nullptr;
#include "engine/GLExtensionFunctions.inc"
#undef TARVEX_GLEXT_FUNCTION
};

extern TGLExtensionTable GLExt;

inline constexpr int kGLExtensionEntryCount = 0
#define TARVEX_GLEXT_FUNCTION(name, type) +1
#include "engine/GLExtensionFunctions.inc"
#undef TARVEX_GLEXT_FUNCTION
    ;

// Looks up every entry in the library that BindOpenGL loaded (empty entries without one).
void BindGLExtensions(void* library);
void UnbindGLExtensions();
int BoundGLExtensionEntryCount();

// The current context offers framebuffer objects and pixel buffer objects (OpenGL 3.0 or OpenGL ES
// 3.0, or the ARB_framebuffer_object and ARB_pixel_buffer_object extensions), and every entry is
// bound.
bool ContextHasFramebufferObjects();
