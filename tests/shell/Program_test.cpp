// The real program, started with no display on SDL's offscreen driver.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

struct TRunResult {
    int ExitStatus = -1;
    std::vector<std::string> ErrorLines;
};

TRunResult RunTarvex(const std::string& arguments) {
    const std::string command = "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy " TARVEX_EXECUTABLE " " +
                                arguments + " 2>&1 >/dev/null";
    TRunResult result;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return result;
    char line[4096];
    while (std::fgets(line, sizeof line, pipe)) {
        std::string text = line;
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        result.ErrorLines.push_back(text);
    }
    const int status = pclose(pipe);
    result.ExitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

bool Contains(const std::vector<std::string>& lines, const std::string& wanted) {
    for (const std::string& line : lines)
        if (line == wanted) return true;
    return false;
}

}  // namespace

TEST(Program, HeadlessRunPrintsItsConsoleAndEndsCleanly) {
    const std::filesystem::path errorLog = std::filesystem::path(TARVEX_EXECUTABLE).parent_path() / "fuckedup.log";
    std::filesystem::remove(errorLog);
    // An error log left in the working directory by an earlier run is removed at start-up.
    { std::ofstream("fuckedup.log") << "old\r\n"; }

    const TRunResult run =
        RunTarvex("--no-dialog --window --quit-after 2 --print-console --archive " TARVEX_DATA_ARCHIVE);

    EXPECT_EQ(run.ExitStatus, 0);
    ASSERT_FALSE(run.ErrorLines.empty());
    EXPECT_EQ(run.ErrorLines.front(), "*** PLOSK DEMO ZOTPEL V1");
    for (const char* line : {"Initializing OpenGL for TarvexForm...", "mainloop leave", "Deleting console..."})
        EXPECT_TRUE(Contains(run.ErrorLines, line)) << line;
    int displayLines = 0;
    for (const std::string& line : run.ErrorLines) {
        displayLines += line.rfind("Display set to ", 0) == 0 && line.find(" resolution.") != std::string::npos;
        displayLines += line.rfind("  Bit depth is ", 0) == 0;
        displayLines += line.rfind("  Refresh rate is ", 0) == 0;
    }
    EXPECT_EQ(displayLines, 3);
    EXPECT_EQ(run.ErrorLines.back(), "Deleting console...");
    EXPECT_FALSE(std::filesystem::exists("fuckedup.log"));
    EXPECT_FALSE(std::filesystem::exists(errorLog));
}

TEST(Program, PlaysThroughTheFirstSceneWithMusicOnTheDummyDriver) {
    const std::filesystem::path errorLog = std::filesystem::path(TARVEX_EXECUTABLE).parent_path() / "fuckedup.log";
    std::filesystem::remove(errorLog);
    const TRunResult run =
        RunTarvex("--no-dialog --window --quit-after 30 --print-console --archive " TARVEX_DATA_ARCHIVE);
    EXPECT_EQ(run.ExitStatus, 0);
    // The whole timeline was read, the last effect's parameters included, and the loop ran its course.
    for (const char* line : {"Loading Parameters for strand", "Loading Parameters for Fader sc4", "mainloop leave"})
        EXPECT_TRUE(Contains(run.ErrorLines, line)) << line;
    EXPECT_FALSE(std::filesystem::exists(errorLog));
}

TEST(Program, AMissingArchiveEndsAHeadlessRunWithTheErrorLog) {
    const std::filesystem::path errorLog = std::filesystem::path(TARVEX_EXECUTABLE).parent_path() / "fuckedup.log";
    std::filesystem::remove(errorLog);
    const TRunResult run = RunTarvex("--no-dialog --window --quit-after 2 --archive no-such-archive.plk");
    EXPECT_EQ(run.ExitStatus, 1);
    ASSERT_TRUE(std::filesystem::exists(errorLog));
    bool explained = false;
    for (const std::string& line : run.ErrorLines) explained = explained || line.rfind("tarvex: loading failed: ", 0) == 0;
    EXPECT_TRUE(explained);
    std::filesystem::remove(errorLog);
}

TEST(Program, EditModeStartsWithoutTheDialogPausedAtTheGivenTime) {
    // Paused at 30 s, the first frame is at 30 s, where --quit-after ends the run at once.
    const TRunResult run = RunTarvex("--edit --at 30 --quit-after 30 --print-console --archive " TARVEX_DATA_ARCHIVE);
    EXPECT_EQ(run.ExitStatus, 0);
    EXPECT_TRUE(Contains(run.ErrorLines, "Edit mode, paused at 30.00 s"));
    EXPECT_TRUE(Contains(run.ErrorLines, "mainloop leave"));
}

TEST(Program, HelpVersionAndBadUsage) {
    EXPECT_EQ(RunTarvex("--help").ExitStatus, 0);
    EXPECT_EQ(RunTarvex("--version").ExitStatus, 0);
    const TRunResult bad = RunTarvex("--frobnicate");
    EXPECT_EQ(bad.ExitStatus, 2);
    ASSERT_EQ(bad.ErrorLines.size(), 1u);
    EXPECT_EQ(bad.ErrorLines[0], "tarvex: unknown option '--frobnicate' (see --help)");
}
