/*
 * Reports the mode of display 0 as text and as mode records, and answers requests to change it.
 * ReadDisplaySettings takes the first source that answers: an installed replacement, the values
 * the system keeps, then SDL's desktop mode. Change compares a request with that same desktop mode
 * and switches nothing. SDL's video subsystem must be running before SDL is asked; until then the
 * mode calls return false.
 */
#include "platform/Display.h"

#include <SDL.h>

namespace platform {

namespace {

std::function<TDisplaySettingsText()>& SettingsSource() {
    static std::function<TDisplaySettingsText()> source;
    return source;
}

bool DesktopMode(TDisplayModeRecord& record) {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return false;
    SDL_DisplayMode mode{};
    if (SDL_GetDesktopDisplayMode(0, &mode) != 0) return false;
    record.Width = mode.w;
    record.Height = mode.h;
    // Whole bytes count the padding too: a 24-bit colour format stored in 4 bytes gives 32.
    record.BitsPerPixel = SDL_BYTESPERPIXEL(mode.format) * 8;
    record.RefreshRate = mode.refresh_rate;
    return true;
}

class TSdlDisplayModes : public TDisplayModes {
public:
    bool Enumerate(int index, TDisplayModeRecord& record) override {
        if (!SDL_WasInit(SDL_INIT_VIDEO) || index < 0 || index >= SDL_GetNumDisplayModes(0)) return false;
        SDL_DisplayMode mode{};
        if (SDL_GetDisplayMode(0, index, &mode) != 0) return false;
        record.Width = mode.w;
        record.Height = mode.h;
        record.BitsPerPixel = SDL_BYTESPERPIXEL(mode.format) * 8;
        record.RefreshRate = mode.refresh_rate;
        return true;
    }

    bool Change(const TDisplayModeRecord& mode, unsigned fields) override {
        TDisplayModeRecord desktop;
        if (fields == 0 || !DesktopMode(desktop)) return false;
        // Fields outside the mask are ignored. On a 1920x1080 desktop at 60 Hz, a width and height
        // request for 1920x1080 succeeds whatever RefreshRate holds; adding kModeRefreshRate with
        // 75 makes it fail.
        if ((fields & kModeWidth) && mode.Width != desktop.Width) return false;
        if ((fields & kModeHeight) && mode.Height != desktop.Height) return false;
        if ((fields & kModeBitsPerPixel) && mode.BitsPerPixel != desktop.BitsPerPixel) return false;
        if ((fields & kModeRefreshRate) && mode.RefreshRate != desktop.RefreshRate) return false;
        return true;
    }

    void ReturnToDesktopMode() override {}
};

}  // namespace

TDisplaySettingsText ReadDisplaySettings() {
    // An empty function tests false, so setting nullptr brings the later sources back.
    if (SettingsSource()) return SettingsSource()();
    TDisplaySettingsText text;
    if (ReadSystemDisplaySettings(text)) return text;
    TDisplayModeRecord desktop;
    if (!DesktopMode(desktop)) return text;
    text.Resolution = std::to_string(desktop.Width) + "," + std::to_string(desktop.Height);
    text.BitsPerPixel = std::to_string(desktop.BitsPerPixel);
    // SDL says 0 where the driver does not know the rate: the key then holds no rate either.
    text.RefreshRate = desktop.RefreshRate > 0 ? std::to_string(desktop.RefreshRate) : "";
    return text;
}

void SetDisplaySettingsSource(std::function<TDisplaySettingsText()> source) {
    SettingsSource() = std::move(source);
}

TDisplayModes& SystemDisplayModes() {
    static TSdlDisplayModes modes;
    return modes;
}

}  // namespace platform
