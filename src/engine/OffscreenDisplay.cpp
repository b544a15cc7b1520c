/*
 * Builds bindings, application, window and context in that order and takes them down in reverse.
 */
#include "engine/OffscreenDisplay.h"

#include "engine/GLBinding.h"

TOffscreenDisplay::TOffscreenDisplay(const std::string& name, int width, int height) {
    BindingsStartup();
    application_ = std::make_unique<platform::TApplication>();
    platform::TWindowOptions options;
    options.Name = name;
    options.ClientWidth = width;
    options.ClientHeight = height;
    window_ = std::make_unique<TDisplayWindow>(options);
    // The display values only feed the console report; the offscreen driver has none.
    platform::SetDisplaySettingsSource([] { return platform::TDisplaySettingsText{"1024,768", "32", "60"}; });
    // Reads the source set just above, so the console reports 1024x768 whatever size was asked
    // for; with fullScreen left true the real client size is not logged.
    window_->InitDisplay();
}

TOffscreenDisplay::~TOffscreenDisplay() {
    platform::SetDisplaySettingsSource(nullptr);
    window_->ReleaseOpenGL();
    window_.reset();
    application_.reset();
    BindingsShutdown();
}
