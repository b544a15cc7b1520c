#include "engine/Console.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include <unistd.h>

#include "engine/ErrorLog.h"

namespace {
std::string ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// The error log is written to the working directory, which the test cases (run side by side, and
// beside the same cases of another build) would share: each works in a folder of its own.
class TOwnFolder {
public:
    TOwnFolder() {
        const auto* test = testing::UnitTest::GetInstance()->current_test_info();
        folder_ = std::filesystem::temp_directory_path() /
                  ("tarvex-errorlog-" + std::to_string(::getpid()) + "-" + test->name());
        std::filesystem::create_directories(folder_);
        std::filesystem::current_path(folder_);
    }
    ~TOwnFolder() {
        std::filesystem::current_path(before_);
        std::filesystem::remove_all(folder_);
    }
    const std::filesystem::path& Path() const { return folder_; }

private:
    std::filesystem::path before_ = std::filesystem::current_path();
    std::filesystem::path folder_;
};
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
    const TOwnFolder folder;
    ConsoleShutdown();
    ConsoleStartup();
    ErrorStartup();
    Log("loading");
    HandleException(std::runtime_error("first failure"));
    Log("going on");
    HandleException(std::runtime_error("second failure"));
    const std::string path = WrittenErrorLogPath();
    EXPECT_EQ(path, ErrorLogPath());
    EXPECT_EQ(ReadFile(path),
              "*** PLOSK DEMO ZOTPEL V1\r\nloading\r\nfirst failure\r\ngoing on\r\nsecond failure\r\n");
    std::filesystem::remove(path);
    ErrorShutdown();
}

TEST(ErrorLog, StartUpRemovesAnOldLogFromTheWorkingDirectoryOnly) {
    const TOwnFolder folder;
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
    const TOwnFolder own;
    const std::string folder = own.Path().string() + "/";
    EXPECT_EQ(SaveErrorLog({"/nonexistent-folder/", "", folder}), folder + "fuckedup.log");
    EXPECT_TRUE(std::filesystem::exists(folder + "fuckedup.log"));
    EXPECT_EQ(SaveErrorLog({"/nonexistent-folder/", "/proc/"}), "");
    std::filesystem::remove(folder + "fuckedup.log");
}
