// The real program, started with no display on SDL's offscreen driver.
#include <algorithm>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

struct TRunResult {
    int ExitStatus = -1;
    std::vector<std::string> ErrorLines;
};

// Runs the program (the build's own, or a copy elsewhere) from the working directory `folder`.
TRunResult RunTarvex(const std::string& arguments, const std::string& executable = TARVEX_EXECUTABLE,
                     const std::string& folder = ".", const std::string& environment = "") {
    const std::string command = "cd '" + folder + "' && SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy " +
                                environment + " '" + executable + "' " + arguments + " 2>&1 >/dev/null";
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
    // The desktop's three display lines in a window too, in order, then the window's size.
    const char* const prefixes[] = {"Display set to ", "  Bit depth is ", "  Refresh rate is ", "Window 640x384"};
    auto display = std::find_if(run.ErrorLines.begin(), run.ErrorLines.end(),
                                [&](const std::string& line) { return line.rfind(prefixes[0], 0) == 0; });
    for (const char* prefix : prefixes) {
        ASSERT_NE(display, run.ErrorLines.end()) << prefix;
        EXPECT_EQ(display->rfind(prefix, 0), 0u) << *display;
        ++display;
    }
    EXPECT_EQ(run.ErrorLines.back(), "Deleting console...");
    EXPECT_FALSE(std::filesystem::exists("fuckedup.log"));
    EXPECT_FALSE(std::filesystem::exists(errorLog));
}

TEST(Program, PlaysThroughTheFirstSceneWithMusicOnTheDummyDriver) {
    // A copy of the program in a folder of its own: other tests running beside this one end runs
    // with an error on purpose, and their error log lands beside the build's executable.
    std::string pattern = testing::TempDir() + "/playthroughXXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const std::filesystem::path folder(pattern);
    const std::filesystem::path executable = folder / "tarvex";
    std::filesystem::copy_file(TARVEX_EXECUTABLE, executable);
    const std::filesystem::path errorLog = folder / "fuckedup.log";
    const TRunResult run = RunTarvex("--no-dialog --window --quit-after 30 --print-console --archive " TARVEX_DATA_ARCHIVE,
                                     executable.string());
    EXPECT_EQ(run.ExitStatus, 0);
    // The whole timeline was read, the last effect's parameters included, and the loop ran its course.
    for (const char* line : {"Loading Parameters for strand", "Loading Parameters for Fader sc4", "mainloop leave"})
        EXPECT_TRUE(Contains(run.ErrorLines, line)) << line;
    EXPECT_FALSE(std::filesystem::exists(errorLog));
    std::filesystem::remove_all(folder);
}

// kill and a closed terminal end a play as Escape does: status 0, the run's temporary folder gone.
TEST(Program, ASignalEndsAPlayNormallyAndRemovesItsTemporaryFolder) {
    for (const char* signalName : {"TERM", "HUP"}) {
        SCOPED_TRACE(signalName);
        std::string pattern = testing::TempDir() + "/signalXXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        const std::string folder = pattern;
        // Started in the background; signalled once its run folder exists and a little later (loading
        // or playing: the loop acts on it either way).
        const std::string script =
            "TMPDIR='" + folder + "' '" + std::string(TARVEX_EXECUTABLE) +
            "' --no-dialog --window --quit-after 200 --archive '" TARVEX_DATA_ARCHIVE "' & p=$!; "
            "for i in $(seq 600); do ls -d '" + folder + "'/tarvex-* >/dev/null 2>&1 && break; sleep 0.1; done; "
            "sleep 2; kill -" + signalName + " $p; wait $p; echo status=$?";
        const std::string scriptFile = folder + "/run.sh";
        std::ofstream(scriptFile) << script << "\n";
        const std::string command = "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy bash '" + scriptFile + "' 2>/dev/null";
        FILE* pipe = popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        char line[256] = {};
        std::string said;
        while (std::fgets(line, sizeof line, pipe)) said += line;
        pclose(pipe);
        EXPECT_EQ(said, "status=0\n");
        bool left = false;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            left = left || entry.path().filename().string().rfind("tarvex-", 0) == 0;
        EXPECT_FALSE(left) << "a run folder is left in " << folder;
        std::filesystem::remove_all(folder);
    }
}

// Where data.plk is looked for without --archive: the working directory, beside the executable,
// the installed layout PREFIX/bin + PREFIX/share/tarvex, and the build tree build/bin + build.
TEST(Program, FindsTheArchiveOrNamesEveryPlaceItLooked) {
    namespace fs = std::filesystem;
    std::string pattern = testing::TempDir() + "/programXXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const fs::path root = fs::path(pattern).lexically_normal();
    fs::create_directories(root / "cwd");
    fs::create_directories(root / "empty");
    fs::create_directories(root / "prefix/bin");
    fs::create_directories(root / "prefix/share/tarvex");
    fs::create_directories(root / "lonely/bin");
    fs::copy_file(TARVEX_EXECUTABLE, root / "prefix/bin/tarvex");
    fs::copy_file(TARVEX_EXECUTABLE, root / "lonely/bin/tarvex");
    fs::create_symlink(TARVEX_DATA_ARCHIVE, root / "prefix/share/tarvex/data.plk");
    const std::string lonely = (root / "lonely").string();
    const std::string quit = "--no-dialog --window --quit-after 0.5 ";

    const struct {
        std::string Arguments;
        std::string Executable;
        int Status;
        std::vector<std::string> ErrorLines;  // the whole of standard error; empty for a good run
    } cases[] = {
        // The build tree, run from elsewhere (the README's commands, from the project's folder).
        {quit, TARVEX_EXECUTABLE, 0, {}},
        {quit, (root / "prefix/bin/tarvex").string(), 0, {}},
        {quit, lonely + "/bin/tarvex", 1,
         {"tarvex: no archive found (looked for data.plk, " + lonely + "/bin/data.plk, " + lonely +
          "/share/tarvex/data.plk, " + lonely + "/data.plk); name one with --archive FILE, or play loose files with "
          "--data DIR"}},
        {quit + "--archive no-such.plk", TARVEX_EXECUTABLE, 1,
         {"tarvex: no archive found (looked for no-such.plk); name one with --archive FILE, or play loose files with "
          "--data DIR"}},
        {quit + "--data no-such-folder", TARVEX_EXECUTABLE, 1, {"tarvex: no-such-folder/: no such folder"}},
    };
    for (const auto& c : cases) {
        const TRunResult run = RunTarvex(c.Arguments, c.Executable, (root / "cwd").string());
        EXPECT_EQ(run.ExitStatus, c.Status) << c.Executable << " " << c.Arguments;
        EXPECT_EQ(run.ErrorLines, c.ErrorLines) << c.Executable << " " << c.Arguments;
    }
    EXPECT_FALSE(fs::exists(root / "lonely/bin/fuckedup.log"));

    // Loose files that are not there: the demo plays on, and says so in one line at the end.
    const TRunResult empty = RunTarvex(quit + "--data " + (root / "empty").string());
    EXPECT_EQ(empty.ExitStatus, 0);
    ASSERT_EQ(empty.ErrorLines.size(), 1u);
    EXPECT_EQ(empty.ErrorLines[0].rfind("tarvex: ", 0), 0u) << empty.ErrorLines[0];
    EXPECT_NE(empty.ErrorLines[0].find(" assets could not be loaded: DO6DAZO.DMF, "), std::string::npos)
        << empty.ErrorLines[0];

    // A music module cut short: the console says which file and why, and the line at the end counts it.
    fs::create_directories(root / "cut");
    fs::copy_file(fs::path(TARVEX_DATA_ARCHIVE).parent_path() / "content/DO6DAZO.DMF", root / "cut/DO6DAZO.DMF");
    fs::resize_file(root / "cut/DO6DAZO.DMF", fs::file_size(root / "cut/DO6DAZO.DMF") / 2);
    const TRunResult cut = RunTarvex(quit + "--print-console --data " + (root / "cut").string());
    EXPECT_EQ(cut.ExitStatus, 0);
    EXPECT_TRUE(Contains(cut.ErrorLines, "DO6DAZO.DMF: damaged music module (no end chunk: not a module, or cut short)"));
    ASSERT_FALSE(cut.ErrorLines.empty());
    EXPECT_EQ(cut.ErrorLines.back().rfind("tarvex: ", 0), 0u);
    EXPECT_NE(cut.ErrorLines.back().find("could not be loaded: DO6DAZO.DMF, "), std::string::npos) << cut.ErrorLines.back();

    // A picture that is there but does not decode is unloaded as a missing one is: the console names it
    // and says why, and the line at the end counts it.
    fs::copy(fs::path(TARVEX_DATA_ARCHIVE).parent_path() / "content", root / "damaged");
    {
        std::ofstream garbage(root / "damaged/fahne.jpg", std::ios::binary | std::ios::trunc);
        garbage << std::string(2000, 'x');
    }
    const TRunResult damaged = RunTarvex(quit + "--print-console --data " + (root / "damaged").string());
    EXPECT_EQ(damaged.ExitStatus, 0);
    EXPECT_TRUE(Contains(damaged.ErrorLines,
                         "Unable to load " + (root / "damaged/fahne.jpg").string() + ": Not a JPEG file: starts with 0x78 0x78"));
    ASSERT_FALSE(damaged.ErrorLines.empty());
    EXPECT_EQ(damaged.ErrorLines.back(),
              "tarvex: 1 asset could not be loaded: fahne.jpg (every one is on the console: --print-console)");
    fs::remove_all(root);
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

TEST(Program, TheRendererIsNamedAndItsBadStatesAreOneLine) {
    // Which renderer draws and what GL says of itself are on the console.
    const TRunResult gl1 = RunTarvex("--no-dialog --window --quit-after 0 --print-console --archive " TARVEX_DATA_ARCHIVE);
    EXPECT_EQ(gl1.ExitStatus, 0);
    EXPECT_TRUE(std::any_of(gl1.ErrorLines.begin(), gl1.ErrorLines.end(), [](const std::string& line) {
        return line.rfind("Renderer gl1: vendor ", 0) == 0 && line.find(", version ") != std::string::npos;
    }));

    const TRunResult unknown = RunTarvex("--renderer gl2");
    EXPECT_EQ(unknown.ExitStatus, 2);
    ASSERT_FALSE(unknown.ErrorLines.empty());
    EXPECT_EQ(unknown.ErrorLines[0].rfind("tarvex: --renderer takes gl1", 0), 0u) << unknown.ErrorLines[0];
    EXPECT_TRUE(Contains(unknown.ErrorLines, "usage: tarvex [options]"));

    // Mesa held to OpenGL ES 2.0 cannot make the ES 3.0 context: one line, exit 1, no crash,
    // whether the dialog or the demo window asks first.
    for (const char* start : {"--no-dialog --window --quit-after 1", "--quit-after 1"}) {
        const TRunResult noEs3 = RunTarvex(std::string("--renderer gles3 ") + start + " --archive " TARVEX_DATA_ARCHIVE,
                                           TARVEX_EXECUTABLE, ".", "MESA_GLES_VERSION_OVERRIDE=2.0");
        EXPECT_EQ(noEs3.ExitStatus, 1) << start;
        ASSERT_EQ(noEs3.ErrorLines.size(), 1u) << start;
        EXPECT_EQ(noEs3.ErrorLines[0].rfind("tarvex: --renderer gles3: could not make an OpenGL ES 3.0 context: ", 0), 0u)
            << noEs3.ErrorLines[0];
    }
}
