/*
 * Gives a window its OpenGL context and switches display modes, reporting to the console.
 * InitDisplay reads the desktop's values into CurrentMode, makes its window the active one and
 * runs InitOpenGL, which creates the context, binds the ES tables when that renderer is selected
 * and reads back the framebuffer format. PresentDisplay then swaps the window ActiveDisplay points
 * to. Teardown unbinds the renderer before it releases the context. SetDisplayMode works apart
 * from the windows and shares only CurrentMode with them.
 */
#include "engine/DisplayWindow.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "common/Exceptions.h"
#include "engine/Console.h"
#include "engine/ErrorLog.h"
#include "engine/Renderer.h"

TDisplayMode CurrentMode;
TDisplayWindow* ActiveDisplay = nullptr;

int DisplayTextToInt(const std::string& text) {
    if (text.empty()) return 0;
    const char* begin = text.c_str();
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so a stale ERANGE would
    // reject a good number.
    errno = 0;
    const long value = std::strtol(begin, &end, 10);
    // strtol stops at the first character it cannot use, so the end pointer must have reached the
    // terminator: "60" gives 60, "60Hz" raises TConvertError. It also skips leading blanks, hence
    // the separate search that refuses " 60".
    const bool whole = end != begin && *end == '\0' && text.find_first_of(" \t\n") == std::string::npos;
    if (!whole || errno == ERANGE || value < INT_MIN || value > INT_MAX)
        throw TConvertError("'" + text + "' is not a valid integer value");
    return int(value);
}

platform::TWindowOptions WithRendererContext(platform::TWindowOptions options) {
    options.GLApi = SelectedRenderer() == TRenderer::Gles3 ? platform::TGLApi::OpenGLES3
                                                           : platform::TGLApi::OpenGLCompatibility;
    return options;
}

bool CreateRendererContext(platform::TGLContext& context, SDL_Window* window) {
    if (SelectedRenderer() != TRenderer::Gles3) return context.Create(window);
    // Nothing could be drawn without the ES context: the run ends with the reason.
    if (!context.Create(window, platform::TGLApi::OpenGLES3))
        throw TException("--renderer gles3: could not make an OpenGL ES 3.0 context: " + context.Failure());
    return true;
}

TDisplayWindow::TDisplayWindow(const platform::TWindowOptions& options)
    : platform::TWindow(WithRendererContext(options)) {
    if (platform::TApplication* application = platform::TApplication::Instance())
        application->OnException = [](const std::exception& error) { HandleException(error); };
}

TDisplayWindow::~TDisplayWindow() {
    // Done in the destructor body because the base class, and with it the window the context was
    // made for, is destroyed afterwards.
    ReleaseOpenGL();
    // Another window may have run InitDisplay since; its claim is kept.
    if (ActiveDisplay == this) ActiveDisplay = nullptr;
}

void TDisplayWindow::InitDisplay(bool fullScreen) {
    const platform::TDisplaySettingsText settings = platform::ReadDisplaySettings();
    // "1920,1080" splits into width 1920 and height 1080. Without a comma the whole text counts as
    // the height and the width becomes 0.
    const size_t comma = settings.Resolution.find(',');
    const std::string widthText = comma == std::string::npos ? "" : settings.Resolution.substr(0, comma);
    const std::string heightText =
        comma == std::string::npos ? settings.Resolution : settings.Resolution.substr(comma + 1);
    // Filled locally first, so a text that raises TConvertError leaves CurrentMode and
    // ActiveDisplay as they were.
    TDisplayMode mode;
    mode.Width = DisplayTextToInt(widthText);
    mode.Height = DisplayTextToInt(heightText);
    mode.BitsPerPixel = DisplayTextToInt(settings.BitsPerPixel);
    mode.RefreshRate = DisplayTextToInt(settings.RefreshRate);
    CurrentMode = mode;
    ActiveDisplay = this;
    InitOpenGL();
    // The desktop's settings in every mode (the mode itself is never changed).
    Log("Display set to " + widthText + "x" + heightText + " resolution.");
    Log("  Bit depth is " + settings.BitsPerPixel + " bits per pixel.");
    // Offscreen and virtual displays (and some drivers) report no rate at all.
    Log(settings.RefreshRate.empty() ? std::string("  Refresh rate is unknown.")
                                     : "  Refresh rate is " + settings.RefreshRate + " Hz.");
    if (!fullScreen) {
        // A window draws into less than the display: the console says what.
        int width = 0, height = 0;
        ClientSize(width, height);
        Log("Window " + std::to_string(width) + "x" + std::to_string(height));
    }
}

void TDisplayWindow::SetupPixelFormat() {
    pixelFormat_ = TPixelFormat{};
    if (!renderContext_.Created()) return;
    pixelFormat_.ColorBits = renderContext_.ColorBits();
    pixelFormat_.DepthBits = renderContext_.DepthBits();
    pixelFormat_.StencilBits = renderContext_.StencilBits();
    int doubleBuffer = 0;
    SDL_GL_GetAttribute(SDL_GL_DOUBLEBUFFER, &doubleBuffer);
    pixelFormat_.DoubleBuffer = doubleBuffer != 0;
}

void TDisplayWindow::InitOpenGL() {
    Log("Initializing OpenGL for " + Name() + "...");
    // A repeated call must drop the tables bound to the previous context before a new one is
    // created.
    UnbindRenderer();
    // Under the system's OpenGL a failure leaves no context; drawing then simply has no effect, as
    // with a driver that refuses the format.
    CreateRendererContext(renderContext_, Handle());
    if (SelectedRenderer() == TRenderer::Gles3) {
        BindRendererToContext(platform::GLProcAddress);
        // Set only after binding has returned, so a bind that throws leaves nothing for
        // UnbindRenderer to undo.
        rendererBound_ = true;
    }
    MakeCurrent();
    SetupPixelFormat();
    if (renderContext_.Created()) Log(RendererReport());
}

void TDisplayWindow::UnbindRenderer() {
    if (!rendererBound_) return;
    // The tables belong to this window's context, while another window's may be the current one.
    renderContext_.MakeCurrent();
    UnbindRendererFromContext();
    rendererBound_ = false;
}

void TDisplayWindow::MakeCurrent() {
    if (renderContext_.Created()) renderContext_.MakeCurrent();
}

void TDisplayWindow::Present() {
    renderContext_.SwapBuffers();
}

void TDisplayWindow::ReleaseOpenGL() {
    Log("Releasing OpenGL resources for " + Name() + "...");
    UnbindRenderer();
    if (renderContext_.Created()) {
        renderContext_.ReleaseCurrent();
        renderContext_.Release();
    }
}

void PresentDisplay() {
    if (ActiveDisplay) ActiveDisplay->Present();
}

void SetDisplayMode(int width, int height, int bitsPerPixel, platform::TDisplayModes& modes) {
    using namespace platform;
    LogFmt("Setting display to %dx%dx%d...", width, height, bitsPerPixel);
    TDisplayModeRecord record;
    // Modes can share a size and depth and differ in refresh rate, so a refused change moves on to
    // the next match: with 1024x768x32 listed at 60 and 75 Hz, 75 is tried after 60 fails.
    for (int index = 0;; ++index) {
        const bool found = modes.Enumerate(index, record);
        if (!found) Log("  Mode not supported? Trying anyway...");
        if (record.BitsPerPixel == bitsPerPixel && record.Width == width && record.Height == height) {
            if (modes.Change(record, kModeWidth | kModeHeight | kModeBitsPerPixel | kModeRefreshRate)) {
                CurrentMode = {width, height, bitsPerPixel, record.RefreshRate};
                Log("  Successfully changed mode.");
                return;
            }
            Log("  Couldn't set mode.");
        }
        if (!found) break;
    }
    TDisplayModeRecord request;
    // Mode 0 supplies the request's remaining fields. The refresh flag is left out of the change
    // below, so no rate is asked for and CurrentMode records 0.
    modes.Enumerate(0, request);
    request.BitsPerPixel = bitsPerPixel;
    request.Width = width;
    request.Height = height;
    if (modes.Change(request, kModeWidth | kModeHeight | kModeBitsPerPixel)) {
        CurrentMode = {width, height, bitsPerPixel, 0};
        Log("  Successfully changed mode.");
        return;
    }
    Log("  Ignoring refresh didn't work either.");
    if (modes.Change(request, kModeBitsPerPixel) && modes.Change(request, kModeWidth | kModeHeight)) {
        modes.ReturnToDesktopMode();
        return;
    }
    LogFmt("  Please set your display to %dx%dx%d manually.", width, height, bitsPerPixel);
}

void RestoreDisplay(platform::TDisplayModes& modes) {
    SetDisplayMode(0, 0, 0, modes);
    // SetDisplayMode does not write CurrentMode on every path, so it is cleared here whatever the
    // outcome.
    CurrentMode = TDisplayMode{};
    Log("Display has been restored.");
}
