/*
 * Exercises the shared console and the error log saved from it. Messages enter the console through
 * Log, LogFmt or HandleException, and handling an exception also writes the collected lines to a
 * file. This state outlives a single test, so tests that check the exact lines call
 * ConsoleShutdown first.
 */
#include "engine/Console.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "engine/ErrorLog.h"

namespace {
std::string ReadFile(const std::string& path) {
    // Binary mode keeps each \r\n as it is in the file.
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}
}  // namespace

TEST(Console, BannerIsTheFirstLineAndFormattingWorks) {
    ConsoleShutdown();
    LogFmt("Setting display to %dx%dx%d...", 0, 0, 0);
    const auto lines = Console().Lines();
    // The first message after a shutdown starts the console again, which puts the banner in front
    // of it.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "*** PLOSK DEMO ZOTPEL V1");
    EXPECT_EQ(lines[1], "Setting display to 0x0x0...");
}

TEST(ErrorLog, TwoFailuresLeaveALogHoldingBothMessages) {
    ConsoleShutdown();
    ConsoleStartup();
    ErrorStartup();
    Log("loading");
    HandleException(std::runtime_error("first failure"));
    Log("going on");
    HandleException(std::runtime_error("second failure"));
    const std::string path = WrittenErrorLogPath();
    EXPECT_EQ(path, ErrorLogPath());
    // Each message appears once although two failures were handled, so the second save replaces
    // the file with the whole console instead of appending to it.
    EXPECT_EQ(ReadFile(path),
              "*** PLOSK DEMO ZOTPEL V1\r\nloading\r\nfirst failure\r\ngoing on\r\nsecond failure\r\n");
    std::filesystem::remove(path);
    ErrorShutdown();
}

TEST(ErrorLog, StartUpRemovesAnOldLogFromTheWorkingDirectoryOnly) {
    { std::ofstream("fuckedup.log") << "stale\r\n"; }
    ErrorStartup();
    EXPECT_FALSE(std::filesystem::exists("fuckedup.log"));
    ErrorShutdown();
}

TEST(ErrorLog, SaveConsoleReportsAFolderThatCannotBeWritten) {
    EXPECT_FALSE(SaveConsole("/nonexistent-folder/fuckedup.log"));
}

// An installed program's folder is not writable: the log goes to the next folder that takes it,
// and the path returned is the one written.
TEST(ErrorLog, FallsBackToTheNextFolderAndNamesTheFileWritten) {
    const std::string folder = testing::TempDir() + "/";
    // A log left by an earlier run would make the exists check below pass on its own.
    std::filesystem::remove(folder + "fuckedup.log");
    EXPECT_EQ(SaveErrorLog({"/nonexistent-folder/", "", folder}), folder + "fuckedup.log");
    EXPECT_TRUE(std::filesystem::exists(folder + "fuckedup.log"));
    EXPECT_EQ(SaveErrorLog({"/nonexistent-folder/", "/proc/"}), "");
    std::filesystem::remove(folder + "fuckedup.log");
}
