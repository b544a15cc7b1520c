#pragma once
// The OpenGL context of a window: compatibility profile, double-buffered RGBA 8-8-8 with a depth
// buffer of 24 bits (32 where offered) and 8 stencil bits. The same context comes from EGL on the
// offscreen driver, so frames can be drawn and read back with no display.
#include <SDL.h>

namespace platform {

// Asks for the framebuffer above with depthBits of depth. The window system picks the framebuffer
// configuration when a window is created, so this runs before each GL window is made.
void RequestGLAttributes(int depthBits);

// The context of one window; the window's framebuffer was chosen when it was created.
class TGLContext {
public:
    TGLContext() = default;
    ~TGLContext() { Release(); }
    TGLContext(const TGLContext&) = delete;
    TGLContext& operator=(const TGLContext&) = delete;

    // Creates the context for the window and makes it current; false when the system has none
    // to give (drawing then has no effect).
    bool Create(SDL_Window* window);
    bool Created() const { return context_ != nullptr; }
    // Makes this context current on the calling thread.
    bool MakeCurrent();
    // Leaves the calling thread with no current context.
    void ReleaseCurrent();
    void SwapBuffers();
    void Release();

    // What the created context offers (read back after creation).
    int DepthBits() const { return depthBits_; }
    int StencilBits() const { return stencilBits_; }
    int ColorBits() const { return colorBits_; }

private:
    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
    int depthBits_ = 0;
    int stencilBits_ = 0;
    int colorBits_ = 0;
};

}  // namespace platform
