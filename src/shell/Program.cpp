#include "shell/Program.h"

#include <cstdio>
#include <optional>
#include <string>

#include "common/Production.h"
#include "engine/Console.h"
#include "engine/ErrorLog.h"
#include "platform/StopSignals.h"
#include "platform/System.h"
#include "production/Production.h"
#include "shell/CommandLine.h"
#include "shell/DemoRun.h"
#include "shell/SceneScript.h"

namespace {

constexpr const char* kApplicationTitle = "Quendrix - Plosk";

}  // namespace

int RunProgram(int argc, char** argv, const TEditModeFactory& editMode, const TEditModeCheck& editCheck) {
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
    TDemoRunSettings settings;
    const std::optional<std::string> dataFolder =
        options.DataFolder.empty() ? std::nullopt : std::optional<std::string>(options.DataFolder);
    if (!ChooseAssetSource(dataFolder, options.ArchiveFile, platform::ExecutableFolder(), settings.Assets, error)) {
        std::fprintf(stderr, "tarvex: %s\n", error.c_str());
        return 1;
    }
    if (!options.EditAtText.empty()) {
        // A production file that does not read is left to the load, which says why on the console.
        std::optional<float> end;
        try {
            end = SourceProduction(settings.Assets).EndSeconds;
        } catch (const std::exception&) {
        }
        if (const std::string why = end ? CheckEditAt(options, *end) : std::string(); !why.empty()) {
            std::fprintf(stderr, "%s\n", why.c_str());
            return 2;
        }
    }
    if (options.Edit && editCheck) {
        if (const std::string why = editCheck(options); !why.empty()) {
            std::fprintf(stderr, "tarvex: %s\n", why.c_str());
            return 1;
        }
    }
    SetConsoleEcho(options.PrintConsole);
    settings.ApplicationTitle = kApplicationTitle;
    settings.Seed = options.Seed;
    settings.Renderer = options.Renderer;
    // Edit mode draws from the capture's seed unless told otherwise, so that the frame after a seek
    // is the capture's picture of that time, in the fire too.
    if (options.Edit && !settings.Seed) settings.Seed = kCaptureSeed;
    settings.QuitAfterSeconds = options.QuitAfterSeconds;
    settings.ShowDialog = !options.NoDialog && !options.Edit;
    // A maker works beside the editor and the console: a window unless asked otherwise.
    settings.FullScreen = options.FullScreen.value_or(!options.Edit);
    settings.RoomForOverlay = options.Edit;

    TDemoRunHooks hooks;
    // A closed terminal ends a play as kill and Ctrl+C do, by the frame loop (status 0, the run's
    // temporary folder removed on the way out); edit mode catches it itself, to keep the edits.
    if (!options.Edit) platform::CatchStopSignals(platform::kStopHangUp);
    if (options.Edit) {
        if (!editMode) {
            std::fprintf(stderr, "tarvex: this build only plays the demo; edit mode (--edit) is not in it\n");
            return 2;
        }
        hooks.MakeFrameHooks = [&editMode, &options](TDemoWindow& window) { return editMode(window, options); };
    }
    hooks.OnFailure = [](const std::string& message, const std::exception* failure) {
        // Nothing could be shown (no display, no GL): say so where a user looks.
        std::fprintf(stderr, "tarvex: %s\n", message.c_str());
        if (failure) HandleException(*failure);
    };
    const TDemoRunResult result = RunDemo(std::move(settings), hooks);
    // The demo played on without them; the terminal is quiet otherwise, so this is where a user
    // learns that the show was not whole. Written last, after the console's own closing lines.
    if (!result.UnloadedAssets.empty()) std::fprintf(stderr, "%s\n", result.UnloadedAssets.c_str());
    // Ended from outside (SIGTERM, SIGHUP, Ctrl+C) in edit mode: a normal end (0) once the unsaved
    // edits are kept, as in play mode; 1 when they could not be kept anywhere.
    return result.Status;
}
