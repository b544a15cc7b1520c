#include "platform/Window.h"

#include <algorithm>
#include <string>

#include "common/Exceptions.h"
#include "platform/GLContext.h"
#include "platform/Interrupts.h"

namespace platform {

namespace {

TShiftState StateFrom(uint32_t buttons) {
    TShiftState state;
    const SDL_Keymod mod = SDL_GetModState();
    state.Shift = (mod & KMOD_SHIFT) != 0;
    state.Alt = (mod & KMOD_ALT) != 0;
    state.Ctrl = (mod & KMOD_CTRL) != 0;
    state.Left = (buttons & SDL_BUTTON_LMASK) != 0;
    state.Right = (buttons & SDL_BUTTON_RMASK) != 0;
    state.Middle = (buttons & SDL_BUTTON_MMASK) != 0;
    return state;
}

bool ButtonFrom(uint8_t sdlButton, TMouseButton& button) {
    switch (sdlButton) {
        case SDL_BUTTON_LEFT: button = TMouseButton::Left; return true;
        case SDL_BUTTON_RIGHT: button = TMouseButton::Right; return true;
        case SDL_BUTTON_MIDDLE: button = TMouseButton::Middle; return true;
        default: return false;
    }
}

// Keys that type a control character rather than text.
bool ControlCharacter(SDL_Keycode key, char& character) {
    switch (key) {
        case SDLK_ESCAPE: character = 27; return true;
        case SDLK_RETURN:
        case SDLK_KP_ENTER: character = 13; return true;
        case SDLK_BACKSPACE: character = 8; return true;
        case SDLK_TAB: character = 9; return true;
        default: return false;
    }
}

}  // namespace

TWindow::TWindow(const TWindowOptions& options) : name_(options.Name) {
    uint32_t flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.OpenGL) flags |= SDL_WINDOW_OPENGL;
    if (options.Sizeable) flags |= SDL_WINDOW_RESIZABLE;
    if (options.ToolWindow) flags |= SDL_WINDOW_UTILITY;
    if (options.AlwaysOnTop) flags |= SDL_WINDOW_ALWAYS_ON_TOP;
    auto create = [&] {
        return SDL_CreateWindow(options.Caption.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                options.ClientWidth, options.ClientHeight, flags);
    };
    if (options.OpenGL) {
        // 32 depth bits where the system offers them; most offer 24 only.
        RequestGLAttributes(32, options.GLApi);
        window_ = create();
        if (!window_) {
            RequestGLAttributes(24, options.GLApi);
            window_ = create();
        }
    } else {
        window_ = create();
    }
    if (!window_) {
        const bool es = options.OpenGL && options.GLApi == TGLApi::OpenGLES3;
        throw TException(std::string(es ? "Could not create a window for OpenGL ES 3.0: " : "Could not create window: ") +
                         SDL_GetError());
    }
    if (TApplication* application = TApplication::Instance()) application->Register(this);
}

TWindow::~TWindow() {
    if (TApplication* application = TApplication::Instance()) application->Unregister(this);
    if (window_) SDL_DestroyWindow(window_);
}

uint32_t TWindow::Id() const { return SDL_GetWindowID(window_); }

void TWindow::Hide() { SDL_HideWindow(window_); }

bool TWindow::Visible() const { return (SDL_GetWindowFlags(window_) & SDL_WINDOW_SHOWN) != 0; }


void TWindow::SetCaption(const std::string& caption) { SDL_SetWindowTitle(window_, caption.c_str()); }

std::string TWindow::Caption() const { return SDL_GetWindowTitle(window_); }

void TWindow::SetBordered(bool bordered) { SDL_SetWindowBordered(window_, bordered ? SDL_TRUE : SDL_FALSE); }

bool TWindow::Bordered() const {
    return !fullScreen_ && (SDL_GetWindowFlags(window_) & SDL_WINDOW_BORDERLESS) == 0;
}

namespace {

// How long a window manager gets to carry out the full-screen request before the window is sized
// by hand: it answers within a few frames when it is there at all.
constexpr Uint32 kFullScreenWaitMilliseconds = 250;

// Whether the window covers the whole of its display, after letting the window system answer.
bool CoversDisplay(SDL_Window* window, const SDL_Rect& bounds) {
    const Uint32 start = SDL_GetTicks();
    for (;;) {
        SDL_PumpEvents();
        int x = 0, y = 0, width = 0, height = 0;
        SDL_GetWindowPosition(window, &x, &y);
        SDL_GetWindowSize(window, &width, &height);
        if (width == bounds.w && height == bounds.h && x == bounds.x && y == bounds.y) return true;
        if (SDL_GetTicks() - start >= kFullScreenWaitMilliseconds) return false;
        SDL_Delay(10);
    }
}

// A shown, framed window on an X server without a window manager: nobody draws its frame, so it
// has none. There a full-screen request is carried out by no one, yet SDL reports the display's
// size and place at once, so asking and then checking cannot tell.
bool FramelessOnX11(SDL_Window* window) {
    const char* driver = SDL_GetCurrentVideoDriver();
    const Uint32 flags = SDL_GetWindowFlags(window);
    if (!driver || std::string(driver) != "x11" || !(flags & SDL_WINDOW_SHOWN) || (flags & SDL_WINDOW_BORDERLESS))
        return false;
    int top = 0, left = 0, bottom = 0, right = 0;
    SDL_PumpEvents();
    return SDL_GetWindowBordersSize(window, &top, &left, &bottom, &right) != 0 ||
           (top == 0 && left == 0 && bottom == 0 && right == 0);
}

}  // namespace

void TWindow::Show() {
    closed_ = false;
    SDL_ShowWindow(window_);
    TakeFocusIfUnmanaged();
}

void TWindow::BringToFront() {
    SDL_RaiseWindow(window_);
    TakeFocusIfUnmanaged();
}

// Where a window manager runs, it gives the focus (on showing, on a click). Where none does (a kiosk,
// a bare Xvfb), the focus stays on the root window and key presses reach nobody, so the window takes
// the focus itself.
void TWindow::TakeFocusIfUnmanaged() {
    if (SDL_GetKeyboardFocus() == window_) return;
    if (coveredByHand_ || FramelessOnX11(window_)) SDL_SetWindowInputFocus(window_);
}

void TWindow::SetFullScreen(bool fullScreen) {
    if (!fullScreen && coveredByHand_) {
        // Back to the window it was before the cover.
        coveredByHand_ = false;
        fullScreen_ = false;
        SDL_SetWindowSize(window_, windowedWidth_, windowedHeight_);
        Center();
        return;
    }
    const bool nobodyWillDoIt = fullScreen && FramelessOnX11(window_);
    SDL_Rect bounds{};
    const int display = SDL_GetWindowDisplayIndex(window_);
    if (!nobodyWillDoIt) {
        // The desktop's own mode: nothing is switched, which is also what keeps this safe on
        // compositors.
        SDL_SetWindowFullscreen(window_, fullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
        fullScreen_ = fullScreen;
        if (!fullScreen || display < 0 || SDL_GetDisplayBounds(display, &bounds) != 0 ||
            CoversDisplay(window_, bounds))
            return;
        // Nobody honoured the request (a bare X server, a kiosk session, Xvfb): the window would
        // stay at its size in the corner.
        SDL_SetWindowFullscreen(window_, 0);
    } else if (display < 0 || SDL_GetDisplayBounds(display, &bounds) != 0) {
        return;
    }
    // A borderless window placed over the whole display is the same picture.
    fullScreen_ = true;
    SDL_GetWindowSize(window_, &windowedWidth_, &windowedHeight_);
    SDL_SetWindowBordered(window_, SDL_FALSE);
    SDL_SetWindowPosition(window_, bounds.x, bounds.y);
    SDL_SetWindowSize(window_, bounds.w, bounds.h);
    SDL_RaiseWindow(window_);
    coveredByHand_ = true;
    CoversDisplay(window_, bounds);
}

bool TWindow::FullScreen() const { return fullScreen_; }

void TWindow::Maximize() { SDL_MaximizeWindow(window_); }

void TWindow::Restore() { SDL_RestoreWindow(window_); }

void TWindow::Center() {
    SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
}

void TWindow::SetPosition(int left, int top) { SDL_SetWindowPosition(window_, left, top); }

void TWindow::ClientSize(int& width, int& height) const {
    if (SDL_GetWindowFlags(window_) & SDL_WINDOW_OPENGL) SDL_GL_GetDrawableSize(window_, &width, &height);
    else SDL_GetWindowSize(window_, &width, &height);
}

void TWindow::OuterSize(int& width, int& height) const {
    int top = 0, left = 0, bottom = 0, right = 0;
    SDL_GetWindowSize(window_, &width, &height);
    if (SDL_GetWindowBordersSize(window_, &top, &left, &bottom, &right) == 0) {
        width += left + right;
        height += top + bottom;
    }
}

bool TWindow::Close() {
    if (handlers_.CloseQuery && !handlers_.CloseQuery()) return false;
    if (handlers_.Close) handlers_.Close();
    Hide();
    closed_ = true;
    return true;
}

void TWindow::Dispatch(const SDL_Event& event) {
    if (handlers_.RawEvent) handlers_.RawEvent(event);
    switch (event.type) {
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
                Close();
            } else if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED && handlers_.Resize) {
                int width = 0, height = 0;
                ClientSize(width, height);
                handlers_.Resize(width, height);
            }
            break;
        case SDL_KEYDOWN: {
            // Window managers deliver Alt+F4 as a close request; without one (the offscreen
            // driver, a bare X server) the key itself asks to close.
            if (event.key.keysym.sym == SDLK_F4 && (event.key.keysym.mod & KMOD_ALT)) {
                if (!event.key.repeat) Close();
                break;
            }
            char character = 0;
            if (ControlCharacter(event.key.keysym.sym, character) && handlers_.KeyPress)
                handlers_.KeyPress(character);
            break;
        }
        case SDL_TEXTINPUT:
            if (handlers_.KeyPress)
                for (const char* c = event.text.text; *c; ++c) handlers_.KeyPress(*c);
            break;
        case SDL_MOUSEBUTTONDOWN: {
            TakeFocusIfUnmanaged();
            TMouseButton button;
            if (!ButtonFrom(event.button.button, button)) break;
            if (event.button.clicks == 2 && button == TMouseButton::Left && handlers_.DblClick)
                handlers_.DblClick();
            if (handlers_.MouseDown)
                handlers_.MouseDown(button, StateFrom(SDL_GetMouseState(nullptr, nullptr)), event.button.x,
                                    event.button.y);
            break;
        }
        case SDL_MOUSEMOTION:
            if (handlers_.MouseMove) handlers_.MouseMove(StateFrom(event.motion.state), event.motion.x, event.motion.y);
            break;
        case SDL_MOUSEBUTTONUP: {
            TMouseButton button;
            if (ButtonFrom(event.button.button, button) && handlers_.MouseUp)
                handlers_.MouseUp(button, StateFrom(SDL_GetMouseState(nullptr, nullptr)), event.button.x,
                                  event.button.y);
            break;
        }
        default:
            break;
    }
}

void ShowCursor(bool show) { SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE); }

void ScreenSize(int& width, int& height) {
    SDL_DisplayMode mode{};
    if (SDL_GetDesktopDisplayMode(0, &mode) == 0) {
        width = mode.w;
        height = mode.h;
    } else {
        width = height = 0;
    }
}

bool UsableScreenSize(int& width, int& height) {
    const char* driver = SDL_GetCurrentVideoDriver();
    SDL_Rect bounds{};
    if (!driver || std::string(driver) == "offscreen" || SDL_GetDisplayUsableBounds(0, &bounds) != 0) return false;
    width = bounds.w;
    height = bounds.h;
    return width > 0 && height > 0;
}

TApplication* TApplication::instance_ = nullptr;

TApplication::TApplication() {
    // Close requests are ours to decide: SDL must not turn the last window's close into a quit.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
        throw TException(std::string("Could not start the video system: ") + SDL_GetError());
    ForwardInterruptsAsQuit();
    instance_ = this;
}

TApplication::~TApplication() {
    instance_ = nullptr;
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

void TApplication::Register(TWindow* window) { windows_.push_back(window); }

void TApplication::Unregister(TWindow* window) {
    windows_.erase(std::remove(windows_.begin(), windows_.end(), window), windows_.end());
}

TWindow* TApplication::FindWindow(uint32_t windowId) const {
    for (TWindow* window : windows_)
        if (window->Id() == windowId) return window;
    return nullptr;
}

void TApplication::DispatchEvent(const SDL_Event& event) {
    try {
        uint32_t windowId = 0;
        switch (event.type) {
            case SDL_QUIT:
                // An interrupt or a session ending: a close request to every window that shows,
                // the main window last.
                for (auto it = windows_.rbegin(); it != windows_.rend(); ++it)
                    if ((*it)->Visible() || *it == windows_.front()) (*it)->Close();
                return;
            case SDL_WINDOWEVENT: windowId = event.window.windowID; break;
            case SDL_KEYDOWN:
            case SDL_KEYUP: windowId = event.key.windowID; break;
            case SDL_TEXTINPUT: windowId = event.text.windowID; break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP: windowId = event.button.windowID; break;
            case SDL_MOUSEMOTION: windowId = event.motion.windowID; break;
            case SDL_MOUSEWHEEL: windowId = event.wheel.windowID; break;
            default: return;
        }
        TWindow* window = FindWindow(windowId);
        // Keyboard events without a focused window go to the topmost visible one.
        if (!window && (event.type == SDL_KEYDOWN || event.type == SDL_TEXTINPUT || event.type == SDL_KEYUP))
            for (auto it = windows_.rbegin(); it != windows_.rend() && !window; ++it)
                if ((*it)->Visible()) window = *it;
        if (window) window->Dispatch(event);
    } catch (const std::exception& error) {
        if (OnException) OnException(error);
    }
}

void TApplication::ProcessMessages() {
    SDL_Event event;
    while (SDL_PollEvent(&event)) DispatchEvent(event);
}

bool TApplication::WaitForMessages(int timeoutMilliseconds) {
    SDL_Event event;
    if (!SDL_WaitEventTimeout(&event, std::max(timeoutMilliseconds, 1))) return false;
    DispatchEvent(event);
    ProcessMessages();
    return true;
}

void TApplication::Run() {
    while (!terminated_ && !windows_.empty() && !windows_.front()->Closed()) {
        SDL_Event event;
        if (SDL_WaitEventTimeout(&event, 15)) {
            DispatchEvent(event);
            ProcessMessages();
        }
        if (terminated_ || windows_.empty() || windows_.front()->Closed()) break;
        if (OnIdle) {
            try {
                OnIdle();
            } catch (const std::exception& error) {
                if (OnException) OnException(error);
            }
        }
    }
}

}  // namespace platform
