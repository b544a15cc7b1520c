/*
 * Turns a command line into checked options, runs a tool's body and maps the way it ended to an
 * exit status. RunTool answers --help and --version first, then passes what TToolArguments::Parse
 * made of the words to the body. The number parsers and file checks report trouble by throwing
 * TUsageError or TInputError, which RunTool turns into standard error text and a status; a caller
 * outside RunTool has to catch them itself.
 */
#include "ToolCommandLine.h"
#include "ToolSystem.h"

#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>

#include "common/MessageNumber.h"

std::string TToolArguments::Value(const std::string& name, const std::string& fallback) const {
    const auto found = values_.find(name);
    return found == values_.end() ? fallback : found->second;
}

TToolArguments TToolArguments::Parse(const std::vector<TToolOption>& options, int argc, const char* const* argv) {
    TToolArguments result;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (optionsEnded || word.size() < 2 || word[0] != '-') {
            result.positional_.push_back(word);
            continue;
        }
        // The first "--" is dropped; a later one is an ordinary word, so "-- -- -x" leaves "--"
        // and "-x" as positional.
        if (word == "--") {
            optionsEnded = true;
            continue;
        }
        const TToolOption* option = nullptr;
        for (const TToolOption& candidate : options)
            if (word == candidate.Name) option = &candidate;
        if (!option) throw TUsageError("unknown option '" + word + "'");
        if (result.Has(word)) throw TUsageError(word + " given twice");
        if (!option->TakesValue) {
            // A flag is stored with an empty value, so Has sees it and Value returns "" rather
            // than the fallback.
            result.values_[word] = "";
            continue;
        }
        if (i + 1 >= argc) throw TUsageError(word + " needs a value");
        // The next word is taken unseen, even with a leading '-', so "--seconds -5" gives the
        // value "-5". The increment keeps the loop from reading it again as an option.
        result.values_[word] = argv[++i];
    }
    return result;
}

int RunTool(const TToolDescription& tool, int argc, char** argv,
            const std::function<int(const TToolArguments&)>& body) {
    // --help and --version win wherever they stand, even beside words that would be bad usage.
    for (int i = 1; i < argc; ++i) {
        // Words after "--" are positional, so a file called "--help" can still be named.
        if (std::strcmp(argv[i], "--") == 0) break;
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(tool.Usage, stdout);
            return std::fflush(stdout) == 0 ? kExitOk : kExitBadInput;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("%s %s\n", tool.Name, TARVEX_VERSION);
            return std::fflush(stdout) == 0 ? kExitOk : kExitBadInput;
        }
    }
    try {
        // Parsing happens inside the try, so a bad option and a bad value found later by the body
        // end the same way.
        const int status = body(TToolArguments::Parse(tool.Options, argc, argv));
        // Output to a full disk or a closed pipe fails only when the buffer is flushed.
        errno = 0;
        // ferror catches an earlier failed write even when this last flush succeeds; errno is then
        // still 0 and EIO stands in. A failure here replaces the body's status with kExitBadInput.
        if (std::fflush(stdout) != 0 || std::ferror(stdout))
            throw TInputError(std::string("standard output: ") + std::strerror(errno ? errno : EIO));
        return status;
    } catch (const TUsageError& error) {
        std::fprintf(stderr, "%s: %s\n", tool.Name, error.what());
        std::fputs(tool.Usage, stderr);
        return kExitBadUsage;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s: %s\n", tool.Name, error.what());
        return kExitBadInput;
    } catch (...) {
        std::fprintf(stderr, "%s: unexpected failure\n", tool.Name);
        return kExitBadInput;
    }
}

bool IsPlainDecimal(const std::string& text) {
    size_t at = !text.empty() && text[0] == '-' ? 1 : 0;
    bool digits = false, point = false;
    for (; at < text.size(); ++at) {
        const char c = text[at];
        if (c >= '0' && c <= '9') digits = true;
        else if (c == '.' && !point) point = true;
        else return false;
    }
    // Without a digit the text is no number: "", "-" and "." all end here as false.
    return digits;
}

double ParseOptionNumber(const std::string& option, const std::string& text, double low, double high) {
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(text.c_str(), &end);
    // strtod also reads spaces, '+', exponents, "inf", "nan" and hexadecimal; every option takes
    // one syntax, the plain decimal the video range's exact seconds take.
    if (!IsPlainDecimal(text) || *end != '\0' || errno == ERANGE || !std::isfinite(value) || value < low || value > high) {
        // An open end is not worth naming: "from 0 to 1.79769e+308" says less than "0 or more".
        const std::string range = high == std::numeric_limits<double>::max()
                                      ? MessageNumber(low) + " or more"
                                      : "from " + MessageNumber(low) + " to " + MessageNumber(high);
        throw TUsageError(option + " takes a number " + range + ", not '" + text + "'");
    }
    // "-0" is 0: no minus sign reaches a file name or a message.
    return value == 0 ? 0.0 : value;
}

uint64_t ParseWholeNumber(const std::string& option, const std::string& text, uint64_t low, uint64_t high) {
    char* end = nullptr;
    errno = 0;
    const unsigned long long value = std::strtoull(text.c_str(), &end, 10);
    // strtoull skips spaces and accepts a sign, turning "-1" into 18446744073709551615, so the
    // first character must be a digit. "12x" fails because `end` stops at the 'x'.
    if (text.empty() || text[0] < '0' || text[0] > '9' || *end != '\0' || errno == ERANGE || value < low ||
        value > high)
        throw TUsageError(option + " takes a whole number from " + std::to_string(low) + " to " +
                          std::to_string(high) + ", not '" + text + "'");
    return value;
}

void RequireInputFile(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        // ENOTDIR arises when a file stands where the path needs a folder, as in "a.dat/b".
        if (errno == ENOENT || errno == ENOTDIR) throw TInputError(path + ": no such file");
        throw TInputError(path + ": " + std::strerror(errno));
    }
    // The folder check comes before the opening test, since a folder can be opened for reading and
    // would pass it.
    if (S_ISDIR(info.st_mode)) throw TInputError(path + ": is a folder, not a file");
    if (const int error = OpenForReadingError(path)) throw TInputError(path + ": " + std::strerror(error));
}

void RefuseOutputOverInput(const std::string& output, const std::vector<std::string>& inputs) {
    namespace fs = std::filesystem;
    std::error_code error;
    // weakly_canonical accepts a path whose last parts don't exist yet, as is usual for an output.
    // If it fails, `error` leaves the file identity test alone to decide.
    const fs::path outputPath = fs::weakly_canonical(output, error);
    for (const std::string& input : inputs) {
        bool same = SameRegularFile(output, input);
        std::error_code inputError;
        same = same || (!error && fs::weakly_canonical(input, inputError) == outputPath && !inputError);
        if (same) throw TUsageError(output + " is also an input; it would be destroyed, so it is not written");
    }
}

