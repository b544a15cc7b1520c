/*
 * Keeps one console object, made on first use, and sends the log calls through Console() to its
 * mutex-guarded line list. LogFmt formats its text and passes it to Log; SaveConsole writes a
 * snapshot of the lines to disk. The echo wish is stored outside the object, so it can be set
 * before the console exists.
 */
#include "engine/Console.h"

#include <cstdarg>
#include <cstdio>
#include <memory>

namespace {
std::unique_ptr<TConsole> TheConsole;
bool EchoRequested = false;
}  // namespace

void TConsole::Add(std::string line) {
    std::lock_guard lock(mutex_);
    if (echo_) std::fprintf(stderr, "%s\n", line.c_str());
    lines_.push_back(std::move(line));
}

std::vector<std::string> TConsole::Lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
}

size_t TConsole::Count() const {
    std::lock_guard lock(mutex_);
    return lines_.size();
}

void ConsoleStartup() {
    if (TheConsole) return;
    TheConsole = std::make_unique<TConsole>();
    TheConsole->SetEcho(EchoRequested);
    TheConsole->Add(kConsoleBanner);
}

void ConsoleShutdown() {
    if (!TheConsole) return;
    TheConsole->Add("Deleting console...");
    TheConsole.reset();
}

TConsole& Console() {
    if (!TheConsole) ConsoleStartup();
    return *TheConsole;
}

void Log(const std::string& text) {
    Console().Add(text);
}

void LogFmt(const char* format, ...) {
    va_list args;
    va_start(args, format);
    // The first vsnprintf only measures and uses up its va_list, so it gets a copy and args stays
    // fresh for the second.
    va_list sizing;
    va_copy(sizing, args);
    const int length = std::vsnprintf(nullptr, 0, format, sizing);
    va_end(sizing);
    std::string text(length > 0 ? size_t(length) : 0, '\0');
    if (length > 0) std::vsnprintf(text.data(), text.size() + 1, format, args);
    va_end(args);
    Log(text);
}

bool SaveConsole(const std::string& fileName) {
    std::FILE* file = std::fopen(fileName.c_str(), "wb");
    if (!file) return false;
    bool ok = true;
    for (const std::string& line : Console().Lines()) {
        ok = ok && std::fwrite(line.data(), 1, line.size(), file) == line.size();
        ok = ok && std::fwrite("\r\n", 1, 2, file) == 2;
    }
    // fclose stands first so the file is closed even after a failed write, and a failure in its
    // final flush counts too.
    return std::fclose(file) == 0 && ok;
}

void SetConsoleEcho(bool echo) {
    EchoRequested = echo;
    if (TheConsole) TheConsole->SetEcho(echo);
}
