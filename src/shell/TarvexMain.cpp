// Program entry: the engine's start-up in its order, the two windows, the message loop, and the
// tear-down in reverse order.
#include <cstdio>
#include <filesystem>
#include <memory>

#include "assets/ArchiveLocation.h"
#include "assets/Loader.h"
#include "common/Random.h"
#include "effects/Effect.h"
#include "engine/Console.h"
#include "engine/ErrorLog.h"
#include "engine/Clock.h"
#include "engine/GLBinding.h"
#include "music/ModulePlayer.h"
#include "platform/System.h"
#include "platform/Window.h"
#include "shell/CommandLine.h"
#include "shell/Lifetime.h"
#include "shell/DemoWindow.h"
#include "shell/SetupDialog.h"

namespace {

constexpr const char* kApplicationTitle = "Quendrix - Plosk";

int RunApplication(const TCommandLine& options, const std::string& archive) {
    platform::TApplication application;
    application.SetTitle(kApplicationTitle);
    // The setup dialog is created first and so is the main window: closing it ends the program.
    // The demo window stays hidden until Go.
    std::unique_ptr<TSetupDialog> startupForm;
    std::unique_ptr<TDemoWindow> tarvexForm;
    startupForm = std::make_unique<TSetupDialog>();
    tarvexForm = std::make_unique<TDemoWindow>();
    startupForm->SetDemoWindow(tarvexForm.get());

    tarvexForm->QuitAfterSeconds = options.QuitAfterSeconds;
    tarvexForm->ArchiveFileName = archive;
    if (!options.DataFolder.empty()) {
        tarvexForm->UseArchive = false;
        tarvexForm->DataFolder = options.DataFolder;
    }
    if (options.FullScreen) startupForm->FullscreenChecked = *options.FullScreen;
    if (options.Edit) {
        // A maker works beside the editor and the console: a window unless asked otherwise.
        startupForm->FullscreenChecked = options.FullScreen.value_or(false);
        tarvexForm->EditAt = options.EditAt;
    }

    if (options.NoDialog || options.Edit) {
        startupForm->EndOnLoadingFailure = true;
        startupForm->Button1Click();
    } else {
        startupForm->Show();
    }
    if (!startupForm->Closed()) application.Run();
    const int status = startupForm->ExitStatus;
    // The windows go before the engine: the demo window releases its OpenGL resources here.
    tarvexForm.reset();
    startupForm.reset();
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    TCommandLine options;
    std::string error;
    if (!ParseCommandLine(argc, argv, options, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 2;
    }
    if (options.Help) {
        std::fputs(UsageText(), stdout);
        return 0;
    }
    if (options.Version) {
        std::printf("tarvex %s\n", TARVEX_VERSION);
        return 0;
    }
    // Without its assets the demo would play a blank screen to the end: say where they were looked
    // for before any window opens.
    std::string archive;
    if (options.DataFolder.empty()) {
        const TArchiveSearch search = FindProductionArchive(options.ArchiveFile, platform::ExecutableFolder());
        if (search.Found.empty()) {
            std::fprintf(stderr, "tarvex: %s\n", ArchiveNotFoundMessage(search).c_str());
            return 1;
        }
        archive = search.Found;
    } else if (std::error_code error; !std::filesystem::is_directory(options.DataFolder, error)) {
        std::fprintf(stderr, "tarvex: %s: no such folder\n", options.DataFolder.c_str());
        return 1;
    }
    SetConsoleEcho(options.PrintConsole);
    if (options.Seed) SetFixedSeed(*options.Seed);

    StartEngine();

    int status = 0;
    try {
        status = RunApplication(options, archive);
    } catch (const std::exception& failure) {
        // Nothing could be shown (no display, no GL): say so where a user looks.
        std::fprintf(stderr, "tarvex: %s\n", failure.what());
        HandleException(failure);
        status = 1;
    } catch (...) {
        std::fprintf(stderr, "tarvex: unexpected failure\n");
        status = 1;
    }
    // The demo played on without them; the terminal is quiet otherwise, so this is where a user
    // learns that the show was not whole. Written last, after the console's own closing lines.
    const std::string unloadedLine = UnloadedAssetsLine("tarvex");
    // What the scene script made is released before the engine goes: temporary files are deleted
    // here on every way out.
    StopEngine();
    if (!unloadedLine.empty()) std::fprintf(stderr, "%s\n", unloadedLine.c_str());
    return status;
}
