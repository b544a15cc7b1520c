#pragma once
// The desktop's display values and display modes. The values come from the desktop mode SDL
// reports, as text in the form the system keeps them in ("1024,768", "32", "60").
#include <functional>
#include <string>

namespace platform {

struct TDisplaySettingsText {
    std::string Resolution;     // "width,height"
    std::string BitsPerPixel;
    std::string RefreshRate;    // Hz
};

// Reads the desktop values; empty texts where the system has no answer (no display).
TDisplaySettingsText ReadDisplaySettings();
// The values as the operating system keeps them for the display, where it keeps them (Windows: the
// current configuration's "Display\Settings" key); false where it keeps none, and the desktop
// mode answers instead. One implementation per system (DisplayValues*.cpp).
bool ReadSystemDisplaySettings(TDisplaySettingsText& text);
// Tests replace the source of the values (a desktop without the key, odd texts); nullptr restores
// the real one.
void SetDisplaySettingsSource(std::function<TDisplaySettingsText()> source);

struct TDisplayModeRecord {
    int Width = 0;
    int Height = 0;
    int BitsPerPixel = 0;
    int RefreshRate = 0;
};

// Which members of a mode record a change request asks for.
enum TDisplayModeFields : unsigned {
    kModeWidth = 1,
    kModeHeight = 2,
    kModeBitsPerPixel = 4,
    kModeRefreshRate = 8,
};

// The display modes of the primary display and temporary changes to them.
class TDisplayModes {
public:
    virtual ~TDisplayModes() = default;
    // Mode number index; false when there is no such mode.
    virtual bool Enumerate(int index, TDisplayModeRecord& mode) = 0;
    // Asks for a temporary full-screen change to the named fields of mode.
    virtual bool Change(const TDisplayModeRecord& mode, unsigned fields) = 0;
    // Puts the display back to the mode the desktop keeps.
    virtual void ReturnToDesktopMode() = 0;
};

// The real modes, from SDL. Full screen here never switches the mode (it is a borderless window
// over the desktop), so a change succeeds only where it asks for what the desktop already runs.
TDisplayModes& SystemDisplayModes();

}  // namespace platform
