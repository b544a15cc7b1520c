#pragma once
// The command line of the demo: every option is optional; without any, the setup dialog decides.
#include <cstdint>
#include <optional>
#include <string>

#include "engine/GLBinding.h"

struct TCommandLine {
    bool NoDialog = false;
    std::optional<bool> FullScreen;        // --fullscreen / --window
    float QuitAfterSeconds = -1.0f;        // --quit-after SECONDS; negative for never
    bool PrintConsole = false;             // --print-console
    std::string DataFolder;                // --data DIR: folder mode instead of the archive
    std::string ArchiveFile;               // --archive FILE; empty: look for data.plk
    std::optional<uint32_t> Seed;          // --seed N
    bool Edit = false;                     // --edit: edit mode, straight into the demo window
    double EditAt = 0;                     // --at SECONDS: where edit mode starts, paused
    std::string EditAtText;                // --at's value as given, for the message that refuses it
    std::string TimelineFolder;            // --timeline DIR: edit mode's saves also write the texts there
    std::string ControlPath;               // --control PATH: edit mode's control socket
    TRenderer Renderer = TRenderer::Gl1;   // --renderer gl1|gles3
    bool Help = false;
    bool Version = false;
};

// Parses argv. On bad usage returns false with one line for standard error in `error`.
bool ParseCommandLine(int argc, const char* const* argv, TCommandLine& options, std::string& error);
const char* UsageText();
// The line that refuses --at past the production's end (the production the asset source plays,
// known only once the source is chosen), or empty when --at is inside it or not given.
std::string CheckEditAt(const TCommandLine& options, float endSeconds);
