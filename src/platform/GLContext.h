#pragma once
// The OpenGL context of a window: compatibility profile, double-buffered RGBA 8-8-8 with a depth
// buffer of 24 bits (32 where offered) and 8 stencil bits. The same context comes from EGL on the
// offscreen driver, so frames can be drawn and read back with no display.
//
// The same framebuffer can come with an OpenGL ES 3.0 context instead (EGL on the offscreen driver,
// GLX or EGL on X11), for the renderer that carries out GL 1.1 on ES 3 shaders. Every GL window of a
// process asks for the same kind: the system loads its GL library for the first one.
#include <SDL.h>

#include <string>

namespace platform {

enum class TGLApi {
    OpenGLCompatibility,  // OpenGL 1.1 and later, fixed function included
    OpenGLES3,            // OpenGL ES 3.0 or later, shaders only
};

// Asks for the framebuffer above with depthBits of depth and a context of `api`. The window system
// picks the framebuffer configuration when a window is created, so this runs before each GL window
// is made.
void RequestGLAttributes(int depthBits, TGLApi api = TGLApi::OpenGLCompatibility);

// The address of a GL entry point of the library the first GL window loaded (null before one, or
// when the library lacks it). For the ES renderer's tables, which are filled from the context.
void* GLProcAddress(const char* name);

// The context of one window; the window's framebuffer was chosen when it was created.
class TGLContext {
public:
    TGLContext() = default;
    ~TGLContext() { Release(); }
    TGLContext(const TGLContext&) = delete;
    TGLContext& operator=(const TGLContext&) = delete;

    // Creates the context for the window and makes it current; false when the system has none
    // to give (drawing then has no effect), with the reason in Failure(). An ES context that the
    // system made below version 3.0 is refused the same way.
    bool Create(SDL_Window* window, TGLApi api = TGLApi::OpenGLCompatibility);
    const std::string& Failure() const { return failure_; }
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
    std::string failure_;
};

}  // namespace platform
