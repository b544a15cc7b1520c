/*
 * Manages one OpenGL context for a window it borrows and never destroys. RequestGLAttributes runs
 * before the window is made, then Create attaches a context and records what the driver granted.
 * Release detaches and deletes it, so it should run while the window still exists.
 */
#include "platform/GLContext.h"

namespace platform {

void RequestGLAttributes(int depthBits) {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, depthBits);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
}

bool TGLContext::Create(SDL_Window* window) {
    // Drops an earlier context first, so a repeated Create does not leak it.
    Release();
    window_ = window;
    context_ = SDL_GL_CreateContext(window);
    if (!context_) return false;
    SDL_GL_MakeCurrent(window_, context_);
    // Tie swaps to the display's refresh where the driver lets us; a refusal is not an error.
    SDL_GL_SetSwapInterval(1);
    int red = 0, green = 0, blue = 0;
    // The requested sizes are minimums, so the real ones are read back, which needs the context
    // current. Colour leaves out alpha: 8 + 8 + 8 gives 24.
    SDL_GL_GetAttribute(SDL_GL_DEPTH_SIZE, &depthBits_);
    SDL_GL_GetAttribute(SDL_GL_STENCIL_SIZE, &stencilBits_);
    SDL_GL_GetAttribute(SDL_GL_RED_SIZE, &red);
    SDL_GL_GetAttribute(SDL_GL_GREEN_SIZE, &green);
    SDL_GL_GetAttribute(SDL_GL_BLUE_SIZE, &blue);
    colorBits_ = red + green + blue;
    return true;
}

bool TGLContext::MakeCurrent() {
    return context_ && SDL_GL_MakeCurrent(window_, context_) == 0;
}

void TGLContext::ReleaseCurrent() {
    if (window_) SDL_GL_MakeCurrent(window_, nullptr);
}

void TGLContext::SwapBuffers() {
    if (context_) SDL_GL_SwapWindow(window_);
}

void TGLContext::Release() {
    if (context_) {
        // Another context current on this thread is left alone.
        if (SDL_GL_GetCurrentContext() == context_) SDL_GL_MakeCurrent(window_, nullptr);
        SDL_GL_DeleteContext(context_);
    }
    context_ = nullptr;
    window_ = nullptr;
}

}  // namespace platform
