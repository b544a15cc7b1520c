// The ES renderer's tables on systems that build it.
#include "engine/GLExtensionBinding.h"
#include "engine/Gles3Binding.h"
#include "engine/Renderer.h"

namespace {

using MapBufferRangeFunction = void* (*)(GLenum target, GLintptr offset, GLsizeiptr length, GLbitfield access);
using GetBufferParameterFunction = void (*)(GLenum target, GLenum name, GLint* value);
MapBufferRangeFunction mapBufferRange = nullptr;
GetBufferParameterFunction getBufferParameter = nullptr;

// ES 3.0 maps a range of a buffer, never a whole one by access mode: the export's glMapBuffer
// (GL 1.5's meaning) maps the buffer's whole store.
void* APIENTRY MapWholeBuffer(GLenum target, GLenum access) {
    GLint size = 0;
    getBufferParameter(target, GL_BUFFER_SIZE, &size);
    const GLbitfield mode = access == GL_READ_ONLY_ARB    ? GL_MAP_READ_BIT
                            : access == GL_WRITE_ONLY_ARB ? GL_MAP_WRITE_BIT
                                                          : GL_MAP_READ_BIT | GL_MAP_WRITE_BIT;
    return size > 0 ? mapBufferRange(target, 0, size, mode) : nullptr;
}

}  // namespace

const char* RendererChoices() { return "gl1|gles3"; }

void BindRendererToContext(void* (*getProcAddress)(const char* name)) {
    BindGles3(getProcAddress);
    BindGLExtensionsFrom(getProcAddress);
    mapBufferRange = reinterpret_cast<MapBufferRangeFunction>(getProcAddress("glMapBufferRange"));
    getBufferParameter = reinterpret_cast<GetBufferParameterFunction>(getProcAddress("glGetBufferParameteriv"));
    GLExt.glMapBuffer = mapBufferRange && getBufferParameter ? MapWholeBuffer : nullptr;
}

void UnbindRendererFromContext() {
    UnbindGLExtensions();
    UnbindGles3();
    mapBufferRange = nullptr;
    getBufferParameter = nullptr;
}
