// Program entry: the command line, the asset source checked before any window opens, then the run
// (shell/DemoRun) with the options as its settings.
#include <cstdio>
#include <optional>
#include <string>

#include "engine/Console.h"
#include "engine/ErrorLog.h"
#include "platform/System.h"
#include "shell/CommandLine.h"
#include "shell/DemoRun.h"
#include "timeline/TimelineSave.h"

namespace {

constexpr const char* kApplicationTitle = "Quendrix - Plosk";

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
    TDemoRunSettings settings;
    const std::optional<std::string> dataFolder =
        options.DataFolder.empty() ? std::nullopt : std::optional<std::string>(options.DataFolder);
    if (!ChooseAssetSource(dataFolder, options.ArchiveFile, platform::ExecutableFolder(), settings.Assets, error)) {
        std::fprintf(stderr, "tarvex: %s\n", error.c_str());
        return 1;
    }
    // Every save would fail there, after the maker's work: refused before it starts.
    if (options.Edit && !options.TimelineFolder.empty()) {
        if (const std::string why = SaveFolderFault(options.TimelineFolder); !why.empty()) {
            std::fprintf(stderr, "tarvex: --timeline %s\n", why.c_str());
            return 1;
        }
    }
    SetConsoleEcho(options.PrintConsole);
    settings.ApplicationTitle = kApplicationTitle;
    settings.Seed = options.Seed;
    settings.QuitAfterSeconds = options.QuitAfterSeconds;
    settings.ShowDialog = !options.NoDialog && !options.Edit;
    // A maker works beside the editor and the console: a window unless asked otherwise.
    settings.FullScreen = options.FullScreen.value_or(!options.Edit);
    if (options.Edit) settings.EditAt = options.EditAt;
    settings.TimelineFolder = options.TimelineFolder;
    settings.ControlPath = options.ControlPath;

    TDemoRunHooks hooks;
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
