#pragma once
// Our small stand-in for the forms library: top-level windows over SDL2 with the events the demo
// handles, and the application object that runs the message loop.
//
// Thread ownership: windows are created, changed and pumped on the main (GUI) thread only. The one
// exception the system makes is the progress thread, which may draw into the setup dialog's GL
// context while the GUI thread is busy loading and touches no window.
#include <SDL.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/GLContext.h"

namespace platform {

enum class TMouseButton { Left, Right, Middle };

// Button and modifier state that comes with a mouse event.
struct TShiftState {
    bool Shift = false;
    bool Alt = false;
    bool Ctrl = false;
    bool Left = false;
    bool Right = false;
    bool Middle = false;
};

struct TWindowHandlers {
    // A typed character, auto-repeat included: printable text as typed, plus Escape (27),
    // Enter (13), Backspace (8) and Tab (9).
    std::function<void(char)> KeyPress;
    std::function<void()> DblClick;
    std::function<void(TMouseButton, TShiftState, int x, int y)> MouseDown;
    std::function<void(TShiftState, int x, int y)> MouseMove;
    std::function<void(TMouseButton, TShiftState, int x, int y)> MouseUp;
    // Asked on every close request (close box, Alt+F4, the program's own); false refuses it.
    std::function<bool()> CloseQuery;
    // Runs when a close request was accepted, before the window hides.
    std::function<void()> Close;
    // The client area changed size (drawable pixels).
    std::function<void(int width, int height)> Resize;
    // Every raw SDL event for this window, before the handlers above (the dialog's GUI uses it).
    std::function<void(const SDL_Event&)> RawEvent;
};

struct TWindowOptions {
    std::string Caption;
    std::string Name;             // the component name, for console lines
    int ClientWidth = 640;
    int ClientHeight = 480;
    bool Sizeable = true;
    bool ToolWindow = false;      // small caption, kept off the task bar
    bool AlwaysOnTop = false;
    bool OpenGL = true;
    // The kind of GL context the window's framebuffer is chosen for (every GL window of a process
    // asks for the same).
    TGLApi GLApi = TGLApi::OpenGLCompatibility;
};

class TWindow {
public:
    explicit TWindow(const TWindowOptions& options);
    ~TWindow();
    TWindow(const TWindow&) = delete;
    TWindow& operator=(const TWindow&) = delete;

    SDL_Window* Handle() const { return window_; }
    uint32_t Id() const;
    const std::string& Name() const { return name_; }
    TWindowHandlers& Handlers() { return handlers_; }

    // Shows the window; where no window manager runs (an X server bare or in a kiosk) it also takes
    // the input focus, as it does on a click, so that key presses reach it.
    void Show();
    void Hide();
    bool Visible() const;
    // Raises the window; where no window manager runs it also takes the input focus.
    void BringToFront();
    void SetCaption(const std::string& caption);
    std::string Caption() const;

    // A sizeable (or tool-window) border, or none.
    void SetBordered(bool bordered);
    bool Bordered() const;
    // Full screen: a borderless window over the whole desktop at its current display mode. When
    // the window system does not carry the request out (no window manager), the window is made
    // borderless and placed and sized over its display by hand.
    void SetFullScreen(bool fullScreen);
    bool FullScreen() const;
    void Maximize();
    void Restore();
    void Center();
    void SetPosition(int left, int top);
    void ClientSize(int& width, int& height) const;   // drawable pixels
    // The outer size, borders included where the window system reports them.
    void OuterSize(int& width, int& height) const;

    // The program's own close request: CloseQuery decides; on acceptance Close runs and the window
    // hides. Returns whether the window closed.
    bool Close();
    bool Closed() const { return closed_; }

    // Used by the application's dispatcher.
    void Dispatch(const SDL_Event& event);

private:
    // Takes the input focus where no window manager gives it (see Show and the mouse-down).
    void TakeFocusIfUnmanaged();

    SDL_Window* window_ = nullptr;
    std::string name_;
    TWindowHandlers handlers_;
    bool closed_ = false;
    bool fullScreen_ = false;
    bool coveredByHand_ = false;  // full screen made by placing and sizing the window ourselves
    int windowedWidth_ = 0;       // the size to return to from a cover made by hand
    int windowedHeight_ = 0;
};

// Shows or hides the mouse cursor.
void ShowCursor(bool show);

// The size of the screen (the desktop of the first display).
void ScreenSize(int& width, int& height);
// The room a window has on the first display (its desktop less task bars and docks). False where
// there is no screen to measure: the offscreen driver's desktop is a made-up one.
bool UsableScreenSize(int& width, int& height);

// The application: SDL's video start-up, the message loop, and the exception handler that every
// handler's escaped exception is handed to.
class TApplication {
public:
    // Starts SDL's video subsystem; throws Exception when there is no usable video driver.
    TApplication();
    ~TApplication();
    TApplication(const TApplication&) = delete;
    TApplication& operator=(const TApplication&) = delete;

    void SetTitle(const std::string& title) { title_ = title; }
    const std::string& Title() const { return title_; }

    // Windows register themselves so events reach them; the first one registered is the main
    // window: the message loop runs until it is closed.
    void Register(TWindow* window);
    void Unregister(TWindow* window);

    // Called with every exception that escapes an event handler; the handling of that event is
    // abandoned and the loop goes on.
    std::function<void(const std::exception&)> OnException;
    // Called once per pass of the message loop while idle (the dialog redraws itself here).
    std::function<void()> OnIdle;

    // Processes all pending messages, then returns.
    void ProcessMessages();
    // Waits up to `timeoutMilliseconds` for a message (an editor with nothing new to draw), then
    // processes it and all pending ones. Returns whether any arrived.
    bool WaitForMessages(int timeoutMilliseconds);
    // Runs until the main window is closed or Terminate is called.
    void Run();
    void Terminate() { terminated_ = true; }
    bool Terminated() const { return terminated_; }

    static TApplication* Instance() { return instance_; }

private:
    void DispatchEvent(const SDL_Event& event);
    TWindow* FindWindow(uint32_t windowId) const;

    static TApplication* instance_;
    std::vector<TWindow*> windows_;
    std::string title_;
    bool terminated_ = false;
};

}  // namespace platform
