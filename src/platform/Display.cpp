#include "platform/Display.h"

#include <SDL.h>

namespace platform {

namespace {

std::function<DisplaySettingsText()>& SettingsSource() {
    static std::function<DisplaySettingsText()> source;
    return source;
}

bool DesktopMode(DisplayModeRecord& record) {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return false;
    SDL_DisplayMode mode{};
    if (SDL_GetDesktopDisplayMode(0, &mode) != 0) return false;
    record.Width = mode.w;
    record.Height = mode.h;
    record.BitsPerPixel = SDL_BYTESPERPIXEL(mode.format) * 8;
    record.RefreshRate = mode.refresh_rate;
    return true;
}

class SdlDisplayModes : public DisplayModes {
public:
    bool Enumerate(int index, DisplayModeRecord& record) override {
        if (!SDL_WasInit(SDL_INIT_VIDEO) || index < 0 || index >= SDL_GetNumDisplayModes(0)) return false;
        SDL_DisplayMode mode{};
        if (SDL_GetDisplayMode(0, index, &mode) != 0) return false;
        record.Width = mode.w;
        record.Height = mode.h;
        record.BitsPerPixel = SDL_BYTESPERPIXEL(mode.format) * 8;
        record.RefreshRate = mode.refresh_rate;
        return true;
    }

    bool Change(const DisplayModeRecord& mode, unsigned fields) override {
        DisplayModeRecord desktop;
        if (fields == 0 || !DesktopMode(desktop)) return false;
        if ((fields & kModeWidth) && mode.Width != desktop.Width) return false;
        if ((fields & kModeHeight) && mode.Height != desktop.Height) return false;
        if ((fields & kModeBitsPerPixel) && mode.BitsPerPixel != desktop.BitsPerPixel) return false;
        if ((fields & kModeRefreshRate) && mode.RefreshRate != desktop.RefreshRate) return false;
        return true;
    }

    void ReturnToDesktopMode() override {}
};

}  // namespace

DisplaySettingsText ReadDisplaySettings() {
    if (SettingsSource()) return SettingsSource()();
    DisplaySettingsText text;
    DisplayModeRecord desktop;
    if (!DesktopMode(desktop)) return text;
    text.Resolution = std::to_string(desktop.Width) + "," + std::to_string(desktop.Height);
    text.BitsPerPixel = std::to_string(desktop.BitsPerPixel);
    // SDL says 0 where the driver does not know the rate: the key then holds no rate either.
    text.RefreshRate = desktop.RefreshRate > 0 ? std::to_string(desktop.RefreshRate) : "";
    return text;
}

void SetDisplaySettingsSource(std::function<DisplaySettingsText()> source) {
    SettingsSource() = std::move(source);
}

DisplayModes& SystemDisplayModes() {
    static SdlDisplayModes modes;
    return modes;
}

}  // namespace platform
