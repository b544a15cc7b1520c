#include "shell/DemoRun.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "assets/ArchiveLocation.h"
#include "common/Random.h"
#include "platform/Window.h"
#include "shell/Lifetime.h"
#include "shell/SetupDialog.h"

void StartDemoEngine(TDemoRunSettings& settings) {
    if (settings.Seed) SetFixedSeed(*settings.Seed);
    SelectRenderer(settings.Renderer);
    StartEngine(std::move(settings.Clock));
}

void ConfigureDemoWindow(TDemoWindow& window, const TDemoRunSettings& settings) {
    window.Assets = settings.Assets;
    window.QuitAfterSeconds = settings.QuitAfterSeconds;
}

void EditWindowSize(int screenWidth, int screenHeight, int minWidth, int minHeight, int& width, int& height) {
    width = std::max(minWidth, std::min(kEditClientWidth, screenWidth - kWindowFrameAllowance));
    height = std::max(minHeight, std::min(kEditClientHeight, screenHeight - kWindowFrameAllowance));
}

std::unique_ptr<TDemoWindow> MakeDemoWindow(const TDemoRunSettings& settings) {
    int width = settings.ClientWidth, height = settings.ClientHeight;
    // Edit mode's overlay needs more room than the design size gives it; the picture is letterboxed
    // into whatever the window is. Without a screen (offscreen) the window keeps the design size.
    int screenWidth = 0, screenHeight = 0;
    if (settings.RoomForOverlay && width == kDesignClientWidth && height == kDesignClientHeight &&
        platform::UsableScreenSize(screenWidth, screenHeight))
        EditWindowSize(screenWidth, screenHeight, kDesignClientWidth, kDesignClientHeight, width, height);
    auto window = std::make_unique<TDemoWindow>(width, height);
    ConfigureDemoWindow(*window, settings);
    return window;
}

namespace {

int RunWindows(const TDemoRunSettings& settings, const TDemoRunHooks& hooks) {
    platform::TApplication application;
    if (!settings.ApplicationTitle.empty()) application.SetTitle(settings.ApplicationTitle);
    // The setup dialog is created first and so is the main window: closing it ends the program.
    // The demo window stays hidden until Go.
    auto dialog = std::make_unique<TSetupDialog>();
    std::unique_ptr<TDemoWindow> window = hooks.MakeWindow ? hooks.MakeWindow() : MakeDemoWindow(settings);
    if (hooks.MakeWindow) ConfigureDemoWindow(*window, settings);
    if (hooks.MakeFrameHooks) window->SetHooks(hooks.MakeFrameHooks(*window));
    dialog->SetDemoWindow(window.get());
    dialog->FullscreenChecked = settings.FullScreen;
    if (settings.ShowDialog) {
        dialog->Show();
    } else {
        dialog->EndOnLoadingFailure = true;
        dialog->Button1Click();
    }
    if (!dialog->Closed()) application.Run();
    // Edits lost to a stop signal are a failure, whatever ended the run.
    const int status = dialog->ExitStatus != 0 ? dialog->ExitStatus : (window->EditsLost ? 1 : 0);
    if (hooks.AfterRun) hooks.AfterRun(*window);
    // The windows go before the engine: the demo window releases its OpenGL resources here.
    window.reset();
    dialog.reset();
    return status;
}

}  // namespace

TDemoRunResult RunDemo(TDemoRunSettings settings, const TDemoRunHooks& hooks) {
    StartDemoEngine(settings);
    TDemoRunResult result;
    auto fail = [&](const std::string& message, const std::exception* failure) {
        if (hooks.OnFailure)
            hooks.OnFailure(message, failure);
        else
            std::fprintf(stderr, "%s: %s\n", settings.Program.c_str(), message.c_str());
        // Set whether or not a hook took the message.
        result.Status = 1;
    };
    try {
        result.Status = RunWindows(settings, hooks);
    } catch (const std::exception& failure) {
        fail(failure.what(), &failure);
    } catch (...) {
        fail("unexpected failure", nullptr);
    }
    // Taken while the loader still exists: StopEngine ends it, and its temporary files with it.
    result.UnloadedAssets = UnloadedAssetsLine(settings.Program);
    StopEngine();
    return result;
}

bool ChooseAssetSource(const std::optional<std::string>& dataFolder, const std::string& archiveFile,
                       const std::string& executableFolder, TAssetSource& source, std::string& error) {
    if (dataFolder) {
        std::string prefix = *dataFolder;
        if (prefix.empty() || prefix.back() != '/') prefix += '/';
        // The error_code overload reports a failed check as false instead of throwing, so an
        // unreadable path gets the same message as an absent one.
        if (std::error_code failure; !std::filesystem::is_directory(prefix, failure)) {
            error = *dataFolder + ": no such folder";
            return false;
        }
        source = TAssetSource::Folder(prefix);
        return true;
    }
    const TArchiveSearch search = FindProductionArchive(archiveFile, executableFolder);
    // An empty result means that no archive was found; the search itself supplies the details for
    // the message.
    if (search.Found.empty()) {
        error = ArchiveNotFoundMessage(search);
        return false;
    }
    source = TAssetSource::Archive(search.Found);
    return true;
}
