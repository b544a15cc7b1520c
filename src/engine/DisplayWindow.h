#pragma once
// The window class that renders with OpenGL: it reads the desktop's display values, creates and
// owns the GL context, presents frames and releases everything when destroyed. The demo window
// derives from it. The unit also switches display modes with a chain of fall-backs.
//
// Thread ownership: only the GUI thread creates, uses and releases the context.
#include <string>

#include "platform/Display.h"
#include "platform/GLContext.h"
#include "platform/Window.h"

struct TDisplayMode {
    int Width = 0;
    int Height = 0;
    int BitsPerPixel = 0;
    int RefreshRate = 0;
};

// The display as last read or set; all 0 at start-up.
extern TDisplayMode CurrentMode;

class TDisplayWindow : public platform::TWindow {
public:
    // Creates the window and makes the application hand every exception that reaches the message
    // loop to the error hook.
    explicit TDisplayWindow(const platform::TWindowOptions& options);
    ~TDisplayWindow();

    // Reads the display values, becomes the active display, sets up OpenGL (reporting the renderer
    // and what GL says of itself) and reports the desktop's mode; in a window, then the window's
    // size ("Window 640x384"). Under the ES renderer a context that cannot be made raises
    // TException with the reason, and the renderer's tables are bound to the new context.
    void InitDisplay(bool fullScreen = true);
    void InitOpenGL();
    void MakeCurrent();
    void Present();
    void ReleaseOpenGL();
    // Reads back the framebuffer the window system chose for the window: it was asked for when the
    // window was made (double-buffered RGBA, 24 colour bits, 32 depth bits or 24 where that is all
    // there is, 8 stencil bits). This platform has no palette formats, so no palette is ever made.
    void SetupPixelFormat();

    struct TPixelFormat {
        int ColorBits = 0;
        int DepthBits = 0;
        int StencilBits = 0;
        bool DoubleBuffer = false;
    };
    const TPixelFormat& PixelFormat() const { return pixelFormat_; }

    platform::TGLContext& RenderContext() { return renderContext_; }

private:
    void UnbindRenderer();

    platform::TGLContext renderContext_;
    TPixelFormat pixelFormat_;
    // The ES renderer's tables were bound to this window's context (and are unbound with it).
    bool rendererBound_ = false;
};

// `options` with the GL context the selected renderer draws on (every GL window of a run asks for
// the same kind).
platform::TWindowOptions WithRendererContext(platform::TWindowOptions options);
// Creates the context the selected renderer draws on for `window` and makes it current. False when
// the system's OpenGL has none to give; under the ES renderer, which cannot go on without one, that
// raises TException with one line saying why.
bool CreateRendererContext(platform::TGLContext& context, SDL_Window* window);

// The display window that ran InitDisplay last; PresentDisplay presents it.
extern TDisplayWindow* ActiveDisplay;
void PresentDisplay();

// Switches the display to W x H x B with its fall-backs, reporting through the console. The mode
// source is the system's unless a test passes its own.
void SetDisplayMode(int width, int height, int bitsPerPixel,
                    platform::TDisplayModes& modes = platform::SystemDisplayModes());
// Puts the desktop's mode back, clears CurrentMode and reports it.
void RestoreDisplay(platform::TDisplayModes& modes = platform::SystemDisplayModes());

// Converts a decimal text as the display settings need it: empty is 0, anything else that is not
// a decimal integer raises TConvertError.
int DisplayTextToInt(const std::string& text);
