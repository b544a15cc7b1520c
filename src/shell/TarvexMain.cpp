// Program entry of the full program: the player and edit mode.
#include "shell/EditHooks.h"
#include "shell/Program.h"
#include "timeline/TimelineSave.h"

int main(int argc, char** argv) {
    const TEditModeFactory editMode = [](TDemoWindow& window, const TCommandLine& options) -> std::unique_ptr<TFrameHooks> {
        return std::make_unique<TEditHooks>(window, TEditModeSettings{options.EditAt, options.TimelineFolder, options.ControlPath});
    };
    // Every save would fail there, after the maker's work: refused before it starts.
    const TEditModeCheck editCheck = [](const TCommandLine& options) -> std::string {
        if (options.TimelineFolder.empty()) return {};
        const std::string why = SaveFolderFault(options.TimelineFolder);
        return why.empty() ? why : "--timeline " + why;
    };
    return RunProgram(argc, argv, editMode, editCheck);
}
