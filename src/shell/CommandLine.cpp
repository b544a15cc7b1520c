/*
 * Reads the program's arguments into a TCommandLine in one pass, stopping at the first error with
 * a line ready to print. Number parsing goes through two strict helpers, and options that need a
 * value fetch it through one lambda that also moves the loop on. Rules that join several options
 * are checked after the loop, so the order of arguments doesn't matter to them. CheckEditAt is a
 * separate, later step because it needs the production's length.
 */
#include "shell/CommandLine.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/Renderer.h"

namespace {

// A billion seconds is far past any timeline; beyond about 3e38 the float would be infinite.
constexpr double kLatestQuitSeconds = 1e9;

// Accepts the whole text or nothing, and leaves `seconds` alone on failure. strtod by itself would
// also take hexadecimal, infinities and NaN; the search for x and n turns their spellings away, so
// "0x10" is refused while "1e2" gives 100.
bool ParseSeconds(const char* text, float& seconds) {
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(text, &end);
    if (end == text || *end != '\0' || errno == ERANGE || !std::isfinite(value) || value < 0 ||
        value > kLatestQuitSeconds || std::strpbrk(text, "xXnN"))
        return false;
    seconds = float(value);
    return true;
}

// The first character must be a digit because strtoull skips blanks and takes a sign, negating the
// result without an error: "-18446744073709551615" would otherwise come out as 1.
bool ParseSeed(const char* text, uint32_t& seed) {
    char* end = nullptr;
    errno = 0;
    const unsigned long long value = std::strtoull(text, &end, 10);
    if (end == text || *end != '\0' || errno == ERANGE || value > 0xFFFFFFFFull || text[0] < '0' || text[0] > '9')
        return false;
    seed = uint32_t(value);
    return true;
}

}  // namespace

const char* UsageText() {
    // Static, so the text is built once and the pointer returned stays valid after the call.
    static const std::string text = std::string("usage: tarvex [options]\n"
           "  --no-dialog         start at once, without the setup dialog\n"
           "  --window            play in a 640 x 384 window\n"
           "  --fullscreen        play full screen (a borderless window over the desktop)\n"
           "  --quit-after SECS   end as Escape would, at that demo time\n"
           "  --print-console     echo console lines to standard error\n"
           "  --data DIR          read the assets from a folder instead of the archive\n"
           "  --archive FILE      read the assets from another archive than data.plk\n"
           "  --seed N            seed the random generator with N (reproducible runs)\n"
           "  --edit              edit mode: no dialog, a window unless --fullscreen, paused, with\n"
           "                      seeking, looping, reloading and the timeline overlay (see README)\n"
           "  --at SECS           where edit mode starts (default 0)\n"
           "  --timeline DIR      edit mode: Ctrl+S also writes the effects' texts there\n"
           "  --control PATH      edit mode: listen for commands on a local socket (docs/CONTROL.md)\n") +
           RendererUsageLines() +
           "  --help              show this text\n"
           "  --version           show the version\n";
    return text.c_str();
}

// On failure `options` keeps whatever the earlier arguments set, so a caller should not use it
// then. Where options contradict each other the last one wins: --window --fullscreen plays full
// screen.
bool ParseCommandLine(int argc, const char* const* argv, TCommandLine& options, std::string& error) {
    // Needed because --at 0 can't be told from the default start by its value.
    bool atGiven = false;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        // Steps `i` past the value, so the loop doesn't read it as an option. The next argument is
        // taken whatever it looks like: --data --edit names a folder "--edit". On null the error
        // is already set, and callers just return false.
        auto value = [&](const char* name) -> const char* {
            if (i + 1 >= argc) {
                error = std::string("tarvex: ") + name + " needs a value";
                return nullptr;
            }
            return argv[++i];
        };
        if (argument == "--no-dialog") {
            options.NoDialog = true;
        } else if (argument == "--window") {
            options.FullScreen = false;
        } else if (argument == "--fullscreen") {
            options.FullScreen = true;
        } else if (argument == "--quit-after") {
            const char* text = value("--quit-after");
            if (!text) return false;
            if (!ParseSeconds(text, options.QuitAfterSeconds)) {
                error = std::string("tarvex: --quit-after takes a number of seconds, not '") + text + "'";
                return false;
            }
        } else if (argument == "--print-console") {
            options.PrintConsole = true;
        } else if (argument == "--data") {
            const char* text = value("--data");
            if (!text) return false;
            options.DataFolder = text;
            // Has to come before the look at the last character, since back() on an empty string
            // is undefined.
            if (options.DataFolder.empty()) {
                error = "tarvex: --data needs a folder";
                return false;
            }
            // The folder is stored ending in one added slash if it had none: "assets" becomes
            // "assets/", and "assets/" stays.
            if (options.DataFolder.back() != '/') options.DataFolder += '/';
        } else if (argument == "--archive") {
            const char* text = value("--archive");
            if (!text) return false;
            options.ArchiveFile = text;
            if (options.ArchiveFile.empty()) {
                error = "tarvex: --archive needs a file";
                return false;
            }
        } else if (argument == "--seed") {
            const char* text = value("--seed");
            if (!text) return false;
            // Parsed into a local first, so options.Seed is set only by a valid number.
            uint32_t seed = 0;
            if (!ParseSeed(text, seed)) {
                error = std::string("tarvex: --seed takes a whole number from 0 to 4294967295, not '") + text + "'";
                return false;
            }
            options.Seed = seed;
        } else if (argument == "--edit") {
            options.Edit = true;
        } else if (argument == "--at") {
            const char* text = value("--at");
            if (!text) return false;
            float seconds = 0;
            if (!ParseSeconds(text, seconds)) {
                error = std::string("tarvex: --at takes a number of seconds, not '") + text + "'";
                return false;
            }
            options.EditAt = seconds;
            // The text as typed is kept too, so that CheckEditAt can quote it unchanged.
            options.EditAtText = text;
            atGiven = true;
        } else if (argument == "--timeline" || argument == "--control") {
            const char* text = value(argument.c_str());
            if (!text) return false;
            if (!*text) {
                error = "tarvex: " + argument + (argument == "--timeline" ? " needs a folder" : " needs a path");
                return false;
            }
            (argument == "--timeline" ? options.TimelineFolder : options.ControlPath) = text;
        } else if (argument == "--renderer") {
            const char* text = value("--renderer");
            if (!text) return false;
            if (!ParseRendererName(text, options.Renderer)) {
                std::string usage = UsageText();
                // Drops the usage text's final newline, so this error ends without one like the
                // others.
                usage.pop_back();
                error = std::string("tarvex: --renderer takes ") + RendererChoices() + ", not '" + text + "'\n" + usage;
                return false;
            }
        } else if (argument == "--help" || argument == "-h") {
            options.Help = true;
        } else if (argument == "--version") {
            options.Version = true;
        } else {
            error = "tarvex: unknown option '" + argument + "' (see --help)";
            return false;
        }
    }
    // Checked only now, so --at 5 --edit works as well as --edit --at 5.
    if (atGiven && !options.Edit) {
        error = "tarvex: --at is for edit mode (--edit)";
        return false;
    }
    if (!options.Edit && (!options.TimelineFolder.empty() || !options.ControlPath.empty())) {
        // If both options were given, the message names --control.
        error = std::string("tarvex: ") + (options.ControlPath.empty() ? "--timeline" : "--control") +
                " is for edit mode (--edit)";
        return false;
    }
    return true;
}

// Returns an empty string when there is nothing to complain of. A start exactly at the end passes:
// with an end of 90, 90 is accepted and 90.5 refused.
std::string CheckEditAt(const TCommandLine& options, float endSeconds) {
    // As capture refuses such a time: a seek held silently to the end would hide the typo.
    if (!options.Edit || options.EditAt <= double(endSeconds)) return {};
    char end[32];
    // %g drops trailing zeros, so an end of 212.5 reads "212.5" and one of 90 reads "90".
    std::snprintf(end, sizeof end, "%g", double(endSeconds));
    return "tarvex: --at: " + options.EditAtText + " s is past the end of the production at " + end + " s";
}
