#pragma once
// Rendering at a size of our own, independent of any window: a framebuffer object with a colour
// texture and a depth-stencil renderbuffer, and the double-buffered read-back of its pixels through pixel buffer
// objects. Both need a current context that offers framebuffer objects (ContextHasFramebufferObjects)
// and are used only on the thread that owns it.
#include <GL/gl.h>

#include <array>
#include <cstddef>
#include <cstdint>

class TOffscreenTarget {
public:
    TOffscreenTarget() = default;
    ~TOffscreenTarget();
    TOffscreenTarget(const TOffscreenTarget&) = delete;
    TOffscreenTarget& operator=(const TOffscreenTarget&) = delete;

    // Makes the framebuffer: 8-bit colour channels, 24-bit depth with 8 stencil bits, as the demo
    // window's. False when the context cannot make one of that size.
    bool Create(int width, int height);
    // Draws into this framebuffer from now on.
    void Bind() const;
    int Width() const { return width_; }
    int Height() const { return height_; }

private:
    GLuint framebuffer_ = 0;
    GLuint colour_ = 0;
    GLuint depthStencil_ = 0;
    int width_ = 0;
    int height_ = 0;
};

// Reads whole frames of the bound framebuffer as BGRA rows, bottom row first. Start queues the read
// of the current frame into one of two buffers and returns; the copy out happens a frame later, so
// the driver's read of frame k can overlap drawing frame k + 1.
class TPixelReadback {
public:
    TPixelReadback() = default;
    ~TPixelReadback();
    TPixelReadback(const TPixelReadback&) = delete;
    TPixelReadback& operator=(const TPixelReadback&) = delete;

    bool Create(int width, int height);
    size_t FrameBytes() const { return size_t(width_) * size_t(height_) * 4; }
    // Queues the read of the bound framebuffer's current picture.
    void Start();
    // Reads queued, not yet taken.
    int Pending() const { return pending_; }
    // Copies the oldest queued read into destination (FrameBytes bytes). False when nothing is
    // queued or the buffer could not be mapped.
    bool TakeOldest(uint8_t* destination);

private:
    std::array<GLuint, 2> buffers_{};
    int width_ = 0;
    int height_ = 0;
    int next_ = 0;     // the buffer Start writes next
    int pending_ = 0;  // 0, 1 or 2 reads queued
};
