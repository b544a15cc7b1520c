/*
 * Gives the renderer a framebuffer of its own size and brings finished pictures back to memory.
 * TOffscreenTarget is created, then bound for drawing; TPixelReadback reads whichever framebuffer
 * is bound when Start is called. Its two pixel buffers are used in turn, with next_ and pending_
 * together telling which one holds the oldest read.
 */
#include "OffscreenTarget.h"

#include <cstring>

#include "engine/GLBinding.h"
#include "engine/GLContextFeatures.h"
#include "engine/GLExtensionBinding.h"

TOffscreenTarget::~TOffscreenTarget() {
    // A name still 0 was never made, so this also releases what a failed Create left behind.
    if (framebuffer_) GLExt.glDeleteFramebuffers(1, &framebuffer_);
    if (colour_) GL.glDeleteTextures(1, &colour_);
    if (depthStencil_) GLExt.glDeleteRenderbuffers(1, &depthStencil_);
}

bool TOffscreenTarget::Create(int width, int height) {
    if (!ContextHasFramebufferObjects()) return false;
    width_ = width;
    height_ = height;
    // A texture given in BGRA order gets the renderer's own BGRA layout, so the read-back is a copy.
    GL.glGenTextures(1, &colour_);
    GL.glBindTexture(GL_TEXTURE_2D, colour_);
    GL.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    GL.glBindTexture(GL_TEXTURE_2D, 0);
    GLExt.glGenRenderbuffers(1, &depthStencil_);
    GLExt.glBindRenderbuffer(GL_RENDERBUFFER, depthStencil_);
    GLExt.glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
    GLExt.glBindRenderbuffer(GL_RENDERBUFFER, 0);
    GLExt.glGenFramebuffers(1, &framebuffer_);
    GLExt.glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    GLExt.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour_, 0);
    GLExt.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depthStencil_);
    // Completeness covers the attachments' combination; the error check below also catches a
    // refused allocation, such as one out of memory.
    const bool complete = GLExt.glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    // The window's framebuffer is current again afterwards, so drawing goes offscreen only after
    // Bind.
    GLExt.glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return complete && GL.glGetError() == GL_NO_ERROR;
}

void TOffscreenTarget::Bind() const {
    GLExt.glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
}

TPixelReadback::~TPixelReadback() {
    if (buffers_[0]) GLExt.glDeleteBuffers(2, buffers_.data());
}

bool TPixelReadback::Create(int width, int height) {
    if (!ContextHasFramebufferObjects()) return false;
    // The size is set before the buffers are made because FrameBytes computes their length from
    // it.
    width_ = width;
    height_ = height;
    GLExt.glGenBuffers(2, buffers_.data());
    for (const GLuint buffer : buffers_) {
        GLExt.glBindBuffer(GL_PIXEL_PACK_BUFFER, buffer);
        GLExt.glBufferData(GL_PIXEL_PACK_BUFFER, GLsizeiptr(FrameBytes()), nullptr, GL_STREAM_READ);
    }
    GLExt.glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    return GL.glGetError() == GL_NO_ERROR;
}

// At most two reads may be pending: a third Start would overwrite the oldest one, so take that
// first.
void TPixelReadback::Start() {
    GLExt.glBindBuffer(GL_PIXEL_PACK_BUFFER, buffers_[size_t(next_)]);
    GL.glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // With a pack buffer bound, the null pointer is an offset of 0 into that buffer, not a memory
    // address.
    GL.glReadPixels(0, 0, width_, height_, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    GLExt.glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    next_ ^= 1;
    ++pending_;
}

bool TPixelReadback::TakeOldest(uint8_t* destination) {
    if (pending_ == 0) return false;
    // After two Starts next_ is back at 0, the older read; once that is taken, pending_ is 1 and
    // next_ ^ 1 gives buffer 1.
    const int oldest = pending_ == 2 ? next_ : next_ ^ 1;
    GLExt.glBindBuffer(GL_PIXEL_PACK_BUFFER, buffers_[size_t(oldest)]);
    // Mapping waits until the driver has finished the read into this buffer.
    const void* pixels = GLExt.glMapBuffer(GL_PIXEL_PACK_BUFFER, GL_READ_ONLY);
    if (pixels) std::memcpy(destination, pixels, FrameBytes());
    const bool unmapped = pixels && GLExt.glUnmapBuffer(GL_PIXEL_PACK_BUFFER) == GL_TRUE;
    GLExt.glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    // The read counts as taken even when mapping failed, so the buffers keep their turn.
    --pending_;
    return unmapped;
}
