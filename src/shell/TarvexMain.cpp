// Program entry of the full program: the player and edit mode.
#include "shell/EditHooks.h"
#include "shell/Program.h"

int main(int argc, char** argv) {
    return RunProgram(argc, argv, [](TDemoWindow& window, const TCommandLine& options) -> std::unique_ptr<TFrameHooks> {
        return std::make_unique<TEditHooks>(window, TEditModeSettings{options.EditAt, options.TimelineFolder, options.ControlPath});
    });
}
