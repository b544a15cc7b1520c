#pragma once
// A GL window of a given size with its context current, for the tools and tests that draw with no
// display (SDL_VIDEODRIVER=offscreen): the bindings are started, the application and the window
// made, and everything is released again, in the right order, when it goes.
//
// Thread ownership: the thread that makes it draws with it and destroys it.
#include <memory>
#include <string>

#include "engine/DisplayWindow.h"

class TOffscreenDisplay {
public:
    TOffscreenDisplay(const std::string& name, int width, int height);
    ~TOffscreenDisplay();
    TOffscreenDisplay(const TOffscreenDisplay&) = delete;
    TOffscreenDisplay& operator=(const TOffscreenDisplay&) = delete;

    // False when the system had no GL context to give: drawing then has no effect.
    bool Ready() const { return window_->RenderContext().Created(); }
    TDisplayWindow& Window() { return *window_; }

private:
    std::unique_ptr<platform::TApplication> application_;
    std::unique_ptr<TDisplayWindow> window_;
};
