/*
 * Sets up, checks and tears down a window's OpenGL context through SDL. RequestGLAttributes stores
 * the wanted format in SDL's global attributes, which window and context creation read, so it has
 * to run before both. Create makes the new context current, and the version check and size queries
 * after it rely on that, since they ask about the current context. Release drops both handles, so
 * Create can be called again on the same object.
 */
#include "platform/GLContext.h"

#include <cstdio>

namespace platform {

namespace {

constexpr unsigned kGLVersion = 0x1F02;  // GL_VERSION, the same number in every GL and ES header

// The version an ES context reports ("OpenGL ES 3.2 Mesa 22.3.6"), as major * 10 + minor; 0 when
// the text is not an ES version.
int ESVersionOfCurrentContext(std::string& text) {
    using GetString = const unsigned char* (*)(unsigned);
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const unsigned char* version = getString ? getString(kGLVersion) : nullptr;
    text = version ? reinterpret_cast<const char*>(version) : "";
    int major = 0, minor = 0;
    // Both numbers must match: "OpenGL ES 3.2" gives 3 * 10 + 2 = 32, while a desktop text such as
    // "4.6.0" fails at the first letter and gives 0.
    if (std::sscanf(text.c_str(), "OpenGL ES %d.%d", &major, &minor) != 2) return 0;
    return major * 10 + minor;
}

}  // namespace

void RequestGLAttributes(int depthBits, TGLApi api) {
    if (api == TGLApi::OpenGLES3) {
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    } else {
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 1);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    }
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, depthBits);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
}

void* GLProcAddress(const char* name) {
    return SDL_GL_GetProcAddress(name);
}

bool TGLContext::Create(SDL_Window* window, TGLApi api) {
    Release();
    failure_.clear();
    window_ = window;
    context_ = SDL_GL_CreateContext(window);
    if (!context_) {
        failure_ = SDL_GetError();
        return false;
    }
    SDL_GL_MakeCurrent(window_, context_);
    if (api == TGLApi::OpenGLES3) {
        std::string version;
        // 30 stands for 3.0: ES 2.0 gives 20 and is refused, as is the 0 of a text that is no ES
        // version.
        if (ESVersionOfCurrentContext(version) < 30) {
            failure_ = "the context offers " + (version.empty() ? std::string("no version") : "\"" + version + "\"") +
                       ", not OpenGL ES 3.0";
            // Release leaves failure_ alone, so the reason set above survives it.
            Release();
            return false;
        }
    }
    // Tie swaps to the display's refresh where the driver lets us; a refusal is not an error.
    SDL_GL_SetSwapInterval(1);
    // The attributes were only requests; these are the sizes granted, for example 8 + 8 + 8 = 24
    // colour bits.
    int red = 0, green = 0, blue = 0;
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
        // Another context may be current by now, and that one stays in place.
        if (SDL_GL_GetCurrentContext() == context_) SDL_GL_MakeCurrent(window_, nullptr);
        SDL_GL_DeleteContext(context_);
    }
    context_ = nullptr;
    window_ = nullptr;
}

}  // namespace platform
