// The framebuffer and buffer objects of the export, on ES 3: the same calls, except that ES maps a
// buffer only by range, so glMapBuffer maps the whole buffer for the access it names.
#include "engine/Gles3Entries.h"
#include "engine/Gles3State.h"

namespace gles3 {

namespace entry {

void* APIENTRY MapBuffer(GLenum target, GLenum access) {
    FlushPending();
    GLint size = 0;
    ES.glGetBufferParameteriv(target, GL_BUFFER_SIZE, &size);
    if (size <= 0) return nullptr;
    const GLbitfield bits = access == GL_READ_ONLY    ? GL_MAP_READ_BIT
                            : access == GL_WRITE_ONLY ? GL_MAP_WRITE_BIT
                                                      : GL_MAP_READ_BIT | GL_MAP_WRITE_BIT;
    return ES.glMapBufferRange(target, 0, size, bits);
}

GLboolean APIENTRY UnmapBuffer(GLenum target) { return ES.glUnmapBuffer(target); }

// Everything else here changes what later draws go to, so the gathered vertices go first.
void APIENTRY BindFramebuffer(GLenum target, GLuint framebuffer) {
    FlushPending();
    ES.glBindFramebuffer(target, framebuffer);
}

void APIENTRY BindBuffer(GLenum target, GLuint buffer) {
    FlushPending();
    ES.glBindBuffer(target, buffer);
}

}  // namespace entry

void FillBufferEntries(TEntryFiller& fill) {
    using namespace entry;
    fill(GLEXT_ENTRY(glBindBuffer), BindBuffer);
    fill(GLEXT_ENTRY(glBindFramebuffer), BindFramebuffer);
    fill(GLEXT_ENTRY(glMapBuffer), MapBuffer);
    fill(GLEXT_ENTRY(glUnmapBuffer), UnmapBuffer);
    fill(GLEXT_ENTRY(glBindRenderbuffer), ES.glBindRenderbuffer);
    fill(GLEXT_ENTRY(glBufferData), ES.glBufferData);
    fill(GLEXT_ENTRY(glCheckFramebufferStatus), ES.glCheckFramebufferStatus);
    fill(GLEXT_ENTRY(glDeleteBuffers), ES.glDeleteBuffers);
    fill(GLEXT_ENTRY(glDeleteFramebuffers), ES.glDeleteFramebuffers);
    fill(GLEXT_ENTRY(glDeleteRenderbuffers), ES.glDeleteRenderbuffers);
    fill(GLEXT_ENTRY(glFramebufferTexture2D), ES.glFramebufferTexture2D);
    fill(GLEXT_ENTRY(glFramebufferRenderbuffer), ES.glFramebufferRenderbuffer);
    fill(GLEXT_ENTRY(glGenBuffers), ES.glGenBuffers);
    fill(GLEXT_ENTRY(glGenFramebuffers), ES.glGenFramebuffers);
    fill(GLEXT_ENTRY(glGenRenderbuffers), ES.glGenRenderbuffers);
    fill(GLEXT_ENTRY(glRenderbufferStorage), ES.glRenderbufferStorage);
}

}  // namespace gles3
