#pragma once
// The program's one in-memory console: every part of the system reports progress and problems as
// text lines here. Nothing reaches the disk during a normal run; the error log stores the console
// as it stood at a failure.
#include <mutex>
#include <string>
#include <vector>

class TConsole {
public:
    void Add(std::string line);
    std::vector<std::string> Lines() const;
    size_t Count() const;

    // Echo every line to standard error as well (the --print-console option).
    void SetEcho(bool echo) { echo_ = echo; }

private:
    // The console is written from the GUI thread; the lock only keeps a stray writer (a test's
    // helper thread, the audio fall-back message) from tearing the list.
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
    bool echo_ = false;
};

inline constexpr const char* kConsoleBanner = "*** PLOSK DEMO ZOTPEL V1";

// Creates the console and writes the banner; runs once at start-up, before anything else logs.
// `Log` before start-up starts the console itself, so the banner is always the first line.
void ConsoleStartup();
// Writes "Deleting console..." and destroys the console.
void ConsoleShutdown();
TConsole& Console();

void Log(const std::string& text);
void LogFmt(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Writes every console line, each ended by CR LF, creating or replacing the file. Returns false
// when the file could not be written.
bool SaveConsole(const std::string& fileName);
// Echo console lines to standard error from now on (and for a console made later).
void SetConsoleEcho(bool echo);
