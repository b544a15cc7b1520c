#pragma once
// The manners every command-line tool shares, so that each behaves like the others:
//   --help prints the usage on standard output and exits 0; --version prints "<tool> <version>";
//   an unknown option, a missing or bad value exits 2 with one line and the usage on standard error;
//   bad input (a missing, unreadable or damaged file, a folder) exits 1 with exactly one line on
//   standard error that names the file and the reason;
//   no exception leaves main: RunTool reports each as bad input.
#include <cstdint>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

inline constexpr int kExitOk = 0;
inline constexpr int kExitBadInput = 1;
inline constexpr int kExitBadUsage = 2;

// Bad usage: RunTool prints "<tool>: <message>", then the usage, on standard error and exits 2.
class TUsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Bad input: RunTool prints "<tool>: <message>" on standard error and exits 1. The message names
// the file and the reason ("a.dat: no such file").
class TInputError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct TToolOption {
    const char* Name;  // "--seconds", "-o"
    bool TakesValue;
};

// A parsed command line: the options given (each at most once) and the other words in order.
class TToolArguments {
public:
    bool Has(const std::string& name) const { return values_.count(name) != 0; }
    // The option's value, or `fallback` when the option was not given.
    std::string Value(const std::string& name, const std::string& fallback = {}) const;
    const std::vector<std::string>& Positional() const { return positional_; }

    // Splits argv against the table; "--" ends the options, and "-" alone is a word. Raises
    // TUsageError for an unknown option, a repeated one, or one whose value is missing.
    static TToolArguments Parse(const std::vector<TToolOption>& options, int argc, const char* const* argv);

private:
    std::map<std::string, std::string> values_;
    std::vector<std::string> positional_;
};

struct TToolDescription {
    const char* Name;   // the program's name, at the start of every message line
    const char* Usage;  // the usage text, ending in a newline
    std::vector<TToolOption> Options;
};

// Runs a tool: answers --help and --version, parses the rest and hands it to `body`, whose return
// value is the exit status. Every exception ends in one line on standard error: TUsageError with
// exit 2 and the usage, any other with exit 1.
int RunTool(const TToolDescription& tool, int argc, char** argv,
            const std::function<int(const TToolArguments&)>& body);

// The one number syntax of every tool option: an optional '-', digits with at most one '.'
// ("5", "5.25", ".5", "5."); no spaces, '+', exponents, "inf" or "nan".
bool IsPlainDecimal(const std::string& text);
// A number for `option`: the whole text must be a plain decimal (IsPlainDecimal) from `low` to
// `high`; otherwise TUsageError naming the option, the range and the text. "-0" gives 0.
double ParseOptionNumber(const std::string& option, const std::string& text, double low, double high);
// A whole number from `low` to `high` (no sign, no fraction); otherwise TUsageError.
uint64_t ParseWholeNumber(const std::string& option, const std::string& text, uint64_t low, uint64_t high);

// Raises TInputError unless `path` can be read as a file: "PATH: no such file", "PATH: is a
// folder", or the system's reason ("PATH: Permission denied"). Pipes and devices count as files.
void RequireInputFile(const std::string& path);

// Raises TUsageError when `output` is the same file as one of `inputs` (the same device and inode,
// or the same path once normalised): writing it would destroy the input before it is read.
void RefuseOutputOverInput(const std::string& output, const std::vector<std::string>& inputs);

