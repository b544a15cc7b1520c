// The module player's device mode end to end: it plays to the song's end, refuses to play into
// nothing when no sound device opens, and stops cleanly on Ctrl+C. The tool runs as a child process on SDL's dummy driver.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "music/MusicFixtures.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct ToolRun {
    int Status = -1;
    std::string Output;  // standard output
    std::string Errors;  // standard error
};

class DmfPlayDeviceTool : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() / ("dmfplay_device_test_" + std::to_string(::getpid()));
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    std::string WriteModule(const TModuleDescription& module) {
        const std::vector<uint8_t> bytes = WriteDmf(module);
        const fs::path path = folder_ / "song.dmf";
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return path.string();
    }

    // Runs dmfplay FILE [--start START] on the given audio driver; sends `signalNumber` after
    // interruptAfter when positive.
    ToolRun Run(const std::string& file, const char* driver, std::chrono::milliseconds interruptAfter = {},
                int signalNumber = SIGINT, const char* start = nullptr) {
        setenv("SDL_AUDIODRIVER", driver, 1);
        const std::string out = (folder_ / "out.txt").string(), err = (folder_ / "err.txt").string();
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        std::string tool = DMFPLAY_PATH, argument = file, startOption = "--start", startValue = start ? start : "";
        char* argv[] = {tool.data(), argument.data(), start ? startOption.data() : nullptr, startValue.data(), nullptr};
        pid_t pid = 0;
        ToolRun run;
        const int spawned = posix_spawn(&pid, tool.c_str(), &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0) return run;
        if (interruptAfter.count() > 0) {
            // Ctrl+C before the tool has installed its handler would kill it outright; a slow start
            // (a loaded machine, a sanitizer build) must not turn that into a failure.
            WaitUntilCatching(pid, SIGINT);
            std::this_thread::sleep_for(interruptAfter);
            kill(pid, signalNumber);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        run.Output = ReadText(out);
        run.Errors = ReadText(err);
        return run;
    }

    // Waits (up to 20 s) until the process's caught-signal mask in /proc holds the signal.
    static void WaitUntilCatching(pid_t pid, int signal) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        const std::string statusPath = "/proc/" + std::to_string(pid) + "/status";
        while (std::chrono::steady_clock::now() < deadline) {
            std::ifstream status(statusPath);
            std::string line;
            while (std::getline(status, line))
                if (line.rfind("SigCgt:", 0) == 0 && (std::stoull(line.substr(7), nullptr, 16) >> (signal - 1) & 1))
                    return;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    static std::string ReadText(const std::string& path) {
        std::ifstream in(path);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // The seconds played and the song's length from "played: X s of Y s".
    static bool PlayedSeconds(const std::string& output, double& played, double& length) {
        const size_t at = output.find("played: ");
        return at != std::string::npos && std::sscanf(output.c_str() + at, "played: %lf s of %lf s", &played, &length) == 2;
    }

    fs::path folder_;
};

TEST_F(DmfPlayDeviceTool, PlaysToTheSongsEndAndReportsTheUnderruns) {
    const std::string song = WriteModule(SimpleModule(16));  // about a second
    const ToolRun run = Run(song, "dummy");
    EXPECT_EQ(run.Status, 0) << run.Errors;
    double played = 0, length = 0;
    ASSERT_TRUE(PlayedSeconds(run.Output, played, length)) << run.Output;
    EXPECT_GT(length, 0.5);
    EXPECT_GE(played, length);
    EXPECT_LT(played, length + 1.0);
    EXPECT_NE(run.Output.find("underruns: "), std::string::npos);
    EXPECT_NE(run.Output.find("driver: dummy"), std::string::npos);
    EXPECT_EQ(run.Output.find("interrupted"), std::string::npos);
}

TEST_F(DmfPlayDeviceTool, StartPlaysOnlyTheRestOfTheSong) {
    const std::string song = WriteModule(SimpleModule(32));  // about 2.1 s
    const ToolRun run = Run(song, "dummy", {}, SIGINT, "1.5");
    EXPECT_EQ(run.Status, 0) << run.Errors;
    double played = 0, length = 0;
    ASSERT_TRUE(PlayedSeconds(run.Output, played, length)) << run.Output;
    EXPECT_GT(length, 2.0);
    // Both figures are printed to a tenth of a second: each may be off by half of one.
    constexpr double kPrintedStep = 0.1;
    EXPECT_GE(played, length - 1.5 - kPrintedStep);
    EXPECT_LT(played, length - 1.0);
    // Where in the song the sound was: from the start asked for to the song's end (and the moment of
    // silence the device plays after it).
    const size_t from = run.Output.find(", from ");
    double first = 0, last = 0;
    ASSERT_NE(from, std::string::npos) << run.Output;
    ASSERT_EQ(std::sscanf(run.Output.c_str() + from, ", from %lf s to %lf s of the song", &first, &last), 2) << run.Output;
    EXPECT_EQ(first, 1.5);
    EXPECT_NEAR(last, first + played, kPrintedStep);
    EXPECT_GE(last, length - kPrintedStep);
}

TEST_F(DmfPlayDeviceTool, WithoutASoundDeviceSaysSoInOneLineAndExits1) {
    const std::string song = WriteModule(SimpleModule(4));
    const ToolRun run = Run(song, "no-such-driver");
    EXPECT_EQ(run.Status, 1) << run.Errors;
    EXPECT_EQ(run.Errors.rfind("dmfplay: no sound device to play on (", 0), 0u) << run.Errors;
    EXPECT_NE(run.Errors.find("--wav"), std::string::npos) << run.Errors;
    EXPECT_EQ(std::count(run.Errors.begin(), run.Errors.end(), '\n'), 1) << run.Errors;
    EXPECT_EQ(run.Output, "");
}

TEST_F(DmfPlayDeviceTool, CtrlCAndKillStopPlayingCleanly) {
    const std::string song = WriteModule(SimpleModule(kDmfMaxRows));  // over a minute
    for (const int signalNumber : {SIGINT, SIGTERM}) {
        const ToolRun run = Run(song, "dummy", std::chrono::milliseconds(700), signalNumber);
        EXPECT_EQ(run.Status, 0) << run.Errors;
        double played = 0, length = 0;
        ASSERT_TRUE(PlayedSeconds(run.Output, played, length)) << run.Output;
        EXPECT_GT(length, 30.0);
        EXPECT_LT(played, length / 2);
        EXPECT_NE(run.Output.find("(interrupted)"), std::string::npos);
    }
}

}  // namespace
