// Every tool as a user meets it off the happy path: the shared manners (--help, --version, bad
// usage exit 2, bad input exit 1 with one line naming the file), numbers that must be finite and in
// range, outputs that would destroy an input, a full disk (a small RLIMIT_FSIZE), pipes, and the
// stop signals.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <png.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "../music/MusicFixtures.h"
#include "assets/Archive.h"
#include "assets/ArchiveWriter.h"
#include "timeline/ParameterFileText.h"
#include "timeline/ParameterFixtures.h"

namespace fs = std::filesystem;

namespace {

// The outcome of one finished tool run, filled in by RunIn after the child has been waited for. A
// Status of -1 means that no run has filled it in, as an exit status is 0 to 255 and an ending by
// a signal gives more than 128.
struct TRun {
    int Status = -1;  // the exit status, or 128 + the signal that ended the tool
    std::string Out;
    std::string Err;
    // Counts line ends, not pieces of text: "a\nb" gives 1. A test that expects one line therefore
    // also expects that line to be finished with a newline.
    int ErrLines() const { return int(std::count(Err.begin(), Err.end(), '\n')); }
};

// Binary mode and the raw character iterator keep zero bytes and line ends as they are, so two
// results can be compared as exact file contents. A file that cannot be opened gives an empty
// string and no error, so a comparison of two missing files would pass; tests that depend on the
// content check the status or the size first.
std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The temporary stream is closed at the end of the statement, so the text has left this process
// before a tool is started on the file. An existing file is cut to nothing first, which lets a
// loop use the same name for each of its cases.
void WriteText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// A small RGBA PNG for texdump.
void WritePng(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, file);
    // The header has to be written before the first row and must agree with the rows that follow:
    // 64 of them, each 64 pixels of four 8-bit channels, which is the 256 bytes of `row`.
    png_set_IHDR(png, info, 64, 64, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<uint8_t> row(64 * 4);
    for (int y = 0; y < 64; ++y) {
        // The cast wraps at 256, so the values run as a saw-tooth along the row and start 13
        // higher on each next one: in row 0, byte 36 is 252 and byte 37 is 259 - 256 = 3.
        for (size_t i = 0; i < row.size(); ++i) row[i] = uint8_t(i * 7 + size_t(y) * 13);
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // libpng writes through the buffer of this FILE, so the end of the picture reaches the disk
    // with the close. The tools read it from another process and would otherwise find it cut
    // short.
    std::fclose(file);
}

// The stop-signal tests fill this by position, as limit, signal, Ready and delay, so a new member
// belongs at the end. A Signal other than 0 needs Ready to be set too: RunIn calls it without a
// check, and an empty std::function throws when called.
struct TRunOptions {
    rlim_t FileSizeLimit = RLIM_INFINITY;  // bytes one file may grow to: a full disk
    int Signal = 0;                        // sent once Ready() holds (polled), then SignalAfter later
    std::function<bool()> Ready;
    std::chrono::milliseconds SignalAfter{0};
};

// Runs the tool from the folder `where`, standard output and error into files.
TRun RunIn(const std::string& where, const std::vector<std::string>& arguments, const TRunOptions& options = {}) {
    // `where` has to be an absolute path, because the child opens these names after its chdir
    // while the parent reads them from its own working folder. The names are fixed, so two runs in
    // one folder must not overlap. They are removed before RunIn returns, which keeps them out of
    // what Leftovers finds.
    const std::string out = where + "/.out", err = where + "/.err";
    const pid_t pid = fork();
    if (pid == 0) {
        // _exit ends the child without running the test program's exit handlers or flushing its
        // copied stream buffers, which would otherwise happen twice. A folder that cannot be
        // entered shows up as status 126 and a program that cannot be started as 127, so neither
        // looks like a tool's own 0, 1 or 2.
        if (chdir(where.c_str()) != 0) _exit(126);
        const int outFile = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int errFile = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(outFile, STDOUT_FILENO);
        dup2(errFile, STDERR_FILENO);
        if (options.FileSizeLimit != RLIM_INFINITY) {
            // Past the limit a write fails with EFBIG, as on a full disk, instead of killing the tool.
            signal(SIGXFSZ, SIG_IGN);
            // The hard limit is lowered with the soft one, so an ordinary process cannot raise it
            // again. Both the limit and the ignored SIGXFSZ outlive execv; a handler function
            // would not, as execv resets caught signals to their default.
            const rlimit limit{options.FileSizeLimit, options.FileSizeLimit};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        std::vector<char*> argv;
        std::vector<std::string> words = arguments;
        // The name is joined directly to TOOL_FOLDER, which therefore has to end in a slash, and
        // execv does not search PATH. The words are a copy because `arguments` is const and its
        // first entry must stay the bare name.
        words[0] = TOOL_FOLDER + words[0];
        // The pointers lead into the strings of `words`, so that list must be complete before the
        // first one is taken and must not change until execv. The null after the last pointer is
        // how execv finds the end.
        for (std::string& word : words) argv.push_back(word.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    if (options.Signal != 0) {
        // The tool shows it has got past its start-up (and so catches the signal) by a file it
        // makes; a fixed wait would race with a slow start on a busy machine.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        // When the deadline passes, the signal is sent all the same, so a tool that makes no such
        // file is not polled for without end. A child that has ended early is not noticed here,
        // but it stays unreaped until waitpid, so its process number cannot have passed to another
        // process when kill uses it.
        while (!options.Ready() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        std::this_thread::sleep_for(options.SignalAfter);
        kill(pid, options.Signal);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    TRun run;
    // Status is 130 both for a tool that catches SIGINT (2) and exits with 130 itself and for one
    // that SIGINT killed. The number cannot tell the two apart, which is why the stop-signal tests
    // also look for the tool's own message.
    run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.Out = ReadText(out);
    run.Err = ReadText(err);
    fs::remove(out);
    fs::remove(err);
    return run;
}

// Files in the folder other than the named ones: what a failed write left behind.
std::vector<std::string> Leftovers(const std::string& folder, const std::vector<std::string>& expected) {
    // Looks at the top level of the folder alone, and at names, not contents. Names that begin
    // with a dot are listed as well, so a forgotten temporary file such as ".long.wav.…" is found.
    // An expected name that is missing is not reported.
    std::vector<std::string> extra;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (std::find(expected.begin(), expected.end(), name) == expected.end()) extra.push_back(name);
    }
    return extra;
}

// Gives each test a folder of its own, filled in SetUp and deleted in TearDown, so a case may
// overwrite or damage the fixtures without touching the next one. Tool runs with that folder as
// its working folder, which is why the arguments are bare names while the test's own reads and
// writes go through Path.
class ToolCommandLine : public testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the six X in place, so it needs a writable string, and `pattern` holds
        // the real folder name only after the call.
        std::string pattern = testing::TempDir() + "/toolsXXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
        // The fixtures every case may use: a parameter file and its text, a module, a picture, an
        // archive holding all three, a folder and an empty folder.
        const fixtures::TNamedFixture fixture = fixtures::All()[0];
        WriteBytes(Path("a.dat"), WriteParameterFile(fixture.File));
        WriteText(Path("a.txt"), ParameterFileToText(fixture.File));
        WriteBytes(Path("song.dmf"), WriteDmf(SimpleModule(64, 4)));
        WritePng(Path("pic.png"));
        TArchiveWriter writer;
        // The members come from the same calls as the loose a.dat and song.dmf, because the
        // extraction test compares them byte for byte. Their order counts too: the list test
        // expects a.dat first, and the damage tests change the end of the file and expect the last
        // member to suffer.
        writer.Add("a.dat", WriteParameterFile(fixture.File));
        writer.Add("song.dmf", WriteDmf(SimpleModule(64, 4)));
        ASSERT_TRUE(writer.SaveToFile(Path("a.plk")));
        WriteText(Path("garbage.bin"), "this is not what any reader wants to see\n");
        fs::create_directories(Path("folder"));
        fs::create_directories(Path("empty"));
    }
    void TearDown() override { fs::remove_all(folder_); }

    std::string Path(const std::string& name) const { return folder_ + "/" + name; }
    TRun Tool(const std::vector<std::string>& arguments, const TRunOptions& options = {}) {
        return RunIn(folder_, arguments, options);
    }

    std::string folder_;
};

// Each entry is both the program's file name inside TOOL_FOLDER and the word its usage, version
// and error lines must begin with. Adding a name makes that tool subject to the whole of the next
// test.
const std::vector<std::string> kTools = {"plk",      "datdump",   "datmake",    "texdump",      "md3dump", "dmfplay",
                                         "musicgen", "choreogen", "contentgen", "contentsheet", "meshgen", "capture"};

TEST_F(ToolCommandLine, EveryToolHasHelpVersionAndRefusesUnknownOptions) {
    for (const std::string& tool : kTools) {
        const TRun help = Tool({tool, "--help"});
        EXPECT_EQ(help.Status, 0) << tool;
        // rfind with position 0 can match at the very start or not at all, so comparing it with 0
        // is a "starts with" that does not search the rest of the text. The later tests use the
        // same form.
        EXPECT_EQ(help.Out.rfind("usage: " + tool, 0), 0u) << tool << ": " << help.Out;
        const TRun version = Tool({tool, "--version"});
        EXPECT_EQ(version.Status, 0) << tool;
        EXPECT_EQ(version.Out.rfind(tool + " ", 0), 0u) << tool << ": " << version.Out;
        EXPECT_EQ(version.Err, "") << tool;
        // Usage that was asked for goes to standard output with status 0; usage after a mistake
        // goes to standard error with status 2. Standard output must then be empty, so a pipe
        // behind the tool receives nothing it could take for data.
        const TRun bogus = Tool({tool, "--bogus"});
        EXPECT_EQ(bogus.Status, 2) << tool;
        EXPECT_EQ(bogus.Err.rfind(tool + ": unknown option '--bogus'\nusage: " + tool, 0), 0u) << tool << ": " << bogus.Err;
        EXPECT_EQ(bogus.Out, "") << tool;
    }
    // Help wins after a sub-command too.
    EXPECT_EQ(Tool({"plk", "list", "--help"}).Status, 0);
}

TEST_F(ToolCommandLine, BadInputIsExitOneWithOneLineNamingTheFileAndTheReason) {
    const struct {
        std::vector<std::string> Arguments;
        std::string Line;  // the whole of standard error
    } cases[] = {
        {{"datmake", "folder", "out.dat"}, "datmake: folder: is a folder, not a file\n"},
        {{"dmfplay", "folder", "--info"}, "dmfplay: folder: is a folder, not a file\n"},
        {{"datdump", "folder"}, "datdump: folder: is a folder, not a file\n"},
        {{"md3dump", "folder"}, "md3dump: folder: is a folder, not a file\n"},
        {{"texdump", "folder"}, "texdump: folder: is a folder, not a file\n"},
        {{"plk", "list", "folder"}, "plk: folder: is a folder, not a file\n"},
        {{"plk", "create", "new.plk", "folder"}, "plk: folder: is a folder, not a file\n"},
        {{"datdump", "absent.dat"}, "datdump: absent.dat: no such file\n"},
        {{"plk", "check", "absent.plk"}, "plk: absent.plk: no such file\n"},
        {{"dmfplay", "garbage.bin", "--info"}, "dmfplay: garbage.bin: not a DMF module, or damaged before its end chunk\n"},
        {{"texdump", "garbage.bin"}, "texdump: garbage.bin: the texture loader refused the picture\n"},
        {{"plk", "list", "garbage.bin"}, "plk: garbage.bin: not an archive (Error reading file, not proper file format)\n"},
        {{"plk", "extract", "a.plk", "absent"}, "plk: a.plk: no member named absent\n"},
        {{"choreogen", "absent"}, "choreogen: absent: no such folder\n"},
        {{"capture", "--data", "absent"}, "capture: absent: no such folder\n"},
        {{"datmake", "a.txt", "/dev/full"}, "datmake: /dev/full: No space left on device\n"},
        {{"datdump", "a.dat", "--at", "5"}, ""},  // the good case beside them: nothing on standard error
    };
    for (const auto& c : cases) {
        const TRun run = Tool(c.Arguments);
        // An empty Line marks a case that should succeed: status 0 and nothing on standard error.
        // The failure messages here read the second argument, so each case needs at least two
        // words.
        EXPECT_EQ(run.Status, c.Line.empty() ? 0 : 1) << c.Arguments[0] << " " << c.Arguments[1];
        EXPECT_EQ(run.Err, c.Line) << c.Arguments[0] << " " << c.Arguments[1];
    }
    // The names are the fixtures alone, so this also catches an out.dat or new.plk made by a
    // command that then failed, as well as temporary files. It runs once after all the cases, so a
    // leftover from any of them is still there to be seen.
    EXPECT_TRUE(Leftovers(folder_, {"a.dat", "a.txt", "song.dmf", "pic.png", "a.plk", "garbage.bin", "folder", "empty"})
                    .empty());
}

// A bad option value counts as wrong usage, not as bad input: status 2 with the usage text after
// the message, where an unreadable file gives status 1 and its single line.
TEST_F(ToolCommandLine, NumbersMustBeFiniteAndInRange) {
    const struct {
        std::vector<std::string> Arguments;
        std::string Message;  // the first line of standard error
    } cases[] = {
        {{"dmfplay", "song.dmf", "--wav", "x.wav", "--seconds", "inf"}, "dmfplay: --seconds takes a number from 0 to 86400, not 'inf'"},
        {{"dmfplay", "song.dmf", "--wav", "x.wav", "--seconds", "1e15"}, "dmfplay: --seconds takes a number from 0 to 86400, not '1e15'"},
        {{"dmfplay", "song.dmf", "--wav", "x.wav", "--seconds", ""}, "dmfplay: --seconds takes a number from 0 to 86400, not ''"},
        {{"dmfplay", "song.dmf", "--wav", "x.wav", "--seconds", "nan"}, "dmfplay: --seconds takes a number from 0 to 86400, not 'nan'"},
        {{"dmfplay", "song.dmf", "--wav", "x.wav", "--seconds", "0"}, "dmfplay: --seconds takes a number of seconds above 0, not '0'"},
        {{"dmfplay", "song.dmf", "--wav", "x.wav", "--seconds", "0x10"}, "dmfplay: --seconds takes a number from 0 to 86400, not '0x10'"},
        {{"datdump", "a.dat", "--at", "nan"}, "datdump: --at takes a number from -6.048e+06 to 6.048e+06, not 'nan'"},
        {{"datdump", "a.dat", "--at", "five"}, "datdump: --at takes a number from -6.048e+06 to 6.048e+06, not 'five'"},
        {{"musicgen", "m.dmf", "--seed", "-1"}, "musicgen: --seed takes a whole number from 0 to 4294967295, not '-1'"},
        {{"musicgen", "m.dmf", "--seed", "4294967296"}, "musicgen: --seed takes a whole number from 0 to 4294967295, not '4294967296'"},
        {{"capture", "--times", "5,300"}, "capture: --times: 300 s is past the end of the production at 224 s"},
        // One number syntax for every option: plain decimals, no exponent, sign or space inside.
        {{"capture", "--times", "5,1e2"}, "capture: --times takes a number 0 or more, not '1e2'"},
        {{"capture", "--video", "x.mkv", "--from", "1e1"}, "capture: --from takes seconds of demo time, not '1e1'"},
        {{"capture", "--times", "+5"}, "capture: --times takes a number 0 or more, not '+5'"},
        {{"dmfplay", "song.dmf", "--wav", "x.wav", "--seconds", " 5"}, "dmfplay: --seconds takes a number from 0 to 86400, not ' 5'"},
        {{"dmfplay", "song.dmf", "--wav", "x.wav", "--seconds", "5e0"}, "dmfplay: --seconds takes a number from 0 to 86400, not '5e0'"},
        {{"datdump", "a.dat", "--at", "- 1"}, "datdump: --at takes a number from -6.048e+06 to 6.048e+06, not '- 1'"},
        // Two times that are one file name are refused, not merged.
        {{"capture", "--times", "5,5.0001"}, "capture: --times: 5 and 5.0001 would both be frame_005.000.png (pictures are named to the millisecond)"},
        {{"capture", "--times", "7.0004, 6,7"}, "capture: --times: 7.0004 and 7 would both be frame_007.000.png (pictures are named to the millisecond)"},
        {{"capture", "--times", "5", "--size", "0x10"}, "capture: --size 0x10 is outside 1x1 to 8192x8192"},
        {{"capture", "--times", "5", "--size", "8193x10"}, "capture: --size 8193x10 is outside 1x1 to 8192x8192"},
        {{"capture", "--times", "5", "--size", "wide"}, "capture: --size takes WIDTHxHEIGHT, not 'wide'"},
        {{"capture", "--size", "64x64", "--fps", "30"}, "capture: the video options need --video OUT.mp4 or OUT.mkv"},
        {{"capture", "--times", "5,,6"}, "capture: --times takes a number 0 or more, not ''"},
        {{"capture", "--times", "-1"}, "capture: --times takes a number 0 or more, not '-1'"},
        {{"datdump", "a.dat", "--at"}, "datdump: --at needs a value"},
        {{"datmake", "a.txt"}, "datmake: needs a text file and the file to write"},
    };
    for (const auto& c : cases) {
        const TRun run = Tool(c.Arguments);
        EXPECT_EQ(run.Status, 2) << c.Message;
        // Without a newline, find gives npos and substr takes the whole text, so a message lacking
        // its line end is compared as it stands and does not throw.
        EXPECT_EQ(run.Err.substr(0, run.Err.find('\n')), c.Message);
        EXPECT_NE(run.Err.find("\nusage: "), std::string::npos) << c.Message;
    }
    // The refusal has to come before the output is opened. The old contents do not matter here,
    // because neither file existed before the runs.
    EXPECT_FALSE(fs::exists(Path("x.wav")));
    EXPECT_FALSE(fs::exists(Path("m.dmf")));
}

TEST_F(ToolCommandLine, AnOutputThatIsAnInputIsRefusedAndTheInputKept) {
    // A hard link is a second name for the same file, with nothing in its path that leads back to
    // song.dmf. Comparing names, even after resolving "./" and "..", would miss it; the tool has
    // to recognise the file itself.
    ASSERT_EQ(link(Path("song.dmf").c_str(), Path("hardlink.dmf").c_str()), 0);
    // Taken before the runs, because a refusal alone proves too little: a tool that opened its
    // output for writing and noticed the clash afterwards would report it correctly and still have
    // emptied the input.
    const std::string song = ReadText(Path("song.dmf")), archive = ReadText(Path("a.plk")),
                      picture = ReadText(Path("pic.png")), text = ReadText(Path("a.txt"));
    const std::vector<std::string> cases[] = {
        {"dmfplay", "song.dmf", "--wav", "song.dmf"},
        {"dmfplay", "song.dmf", "--wav", "./song.dmf"},
        {"dmfplay", "song.dmf", "--wav", "hardlink.dmf"},
        {"plk", "extract", "a.plk", "a.dat", "-o", "a.plk"},
        {"plk", "create", "a.plk", "song.dmf", "a.plk"},
        {"texdump", "pic.png", "-o", "pic.png"},
        {"texdump", "pic.png", "--mask", "pic.png", "-o", "folder/../pic.png"},
        {"datmake", "a.txt", "a.txt"},
    };
    for (const auto& arguments : cases) {
        const TRun run = Tool(arguments);
        EXPECT_EQ(run.Status, 2) << arguments[0] << " " << arguments.back();
        EXPECT_NE(run.Err.find("is also an input"), std::string::npos) << run.Err;
    }
    EXPECT_EQ(ReadText(Path("song.dmf")), song);
    EXPECT_EQ(ReadText(Path("a.plk")), archive);
    EXPECT_EQ(ReadText(Path("pic.png")), picture);
    EXPECT_EQ(ReadText(Path("a.txt")), text);
}

TEST_F(ToolCommandLine, AFullDiskLeavesTheOldFileWholeAndNoPartialFile) {
    // An old version of every output; each tool must fail without touching it.
    for (const char* name : {"out.plk", "out.wav", "out.png", "out.dat", "out.bin", "out.dmf"}) WriteText(Path(name), "old");
    TRunOptions fullDisk;
    // The limit holds for every regular file the child writes, the captured standard error among
    // them. It must therefore be small enough to stop each output and still large enough for the
    // whole error line: one longer than 40 bytes would arrive cut, without its newline.
    fullDisk.FileSizeLimit = 40;  // bytes: smaller than every output below
    const std::vector<std::string> cases[] = {
        {"datmake", "a.txt", "out.dat"},
        {"plk", "create", "out.plk", "song.dmf", "pic.png"},
        {"plk", "extract", "a.plk", "song.dmf", "-o", "out.bin"},
        {"dmfplay", "song.dmf", "--wav", "out.wav", "--seconds", "1"},
        {"texdump", "pic.png", "-o", "out.png"},
        {"musicgen", "out.dmf"},
    };
    for (const auto& arguments : cases) {
        const TRun run = Tool(arguments, fullDisk);
        EXPECT_EQ(run.Status, 1) << arguments[0] << " " << arguments[1];
        EXPECT_EQ(run.ErrLines(), 1) << run.Err;
        // This is the system's text for EFBIG, which the file size limit produces; a disk that is
        // really full gives "No space left on device" instead, as the /dev/full case among the bad
        // inputs shows.
        EXPECT_NE(run.Err.find("File too large"), std::string::npos) << run.Err;
    }
    // Two checks for two ways to go wrong: the contents show that no old output was emptied or
    // half overwritten, and the list of leftovers shows that no temporary file was forgotten
    // beside it.
    for (const char* name : {"out.plk", "out.wav", "out.png", "out.dat", "out.bin", "out.dmf"})
        EXPECT_EQ(ReadText(Path(name)), "old") << name;
    EXPECT_TRUE(Leftovers(folder_, {"a.dat", "a.txt", "song.dmf", "pic.png", "a.plk", "garbage.bin", "folder", "empty",
                                    "out.plk", "out.wav", "out.png", "out.dat", "out.bin", "out.dmf"})
                    .empty());
    // Without the limit the same commands replace the old files.
    EXPECT_EQ(Tool({"plk", "create", "out.plk", "song.dmf", "pic.png"}).Status, 0);
    // "old" is not an archive, so a list that succeeds shows that the file was really replaced by
    // a readable one, which the status of create alone does not.
    EXPECT_EQ(Tool({"plk", "list", "out.plk"}).Status, 0);
}

TEST_F(ToolCommandLine, AWavToAPipeCarriesItsFinalSizes) {
    // The render into an ordinary file is the reference for both pipes. In a file a writer can go
    // back and fill in the header's sizes; a pipe cannot be rewound, so there they have to be
    // right when the header is sent.
    const TRun file = Tool({"dmfplay", "song.dmf", "--wav", "file.wav", "--seconds", "0.5"});
    ASSERT_EQ(file.Status, 0) << file.Err;
    // "/dev/stdout" and "-" both name the pipe; "-" leaves no file of that name behind.
    for (const char* name : {"/dev/stdout", "-"}) {
        // A shell builds the pipe, since RunIn would give the tool an ordinary file as standard
        // output. The status that comes back is that of cat, the last command, so a failing
        // dmfplay shows only in the bytes of piped.wav. The folder stands in single quotes and
        // must not contain one itself.
        const std::string command = std::string("cd '") + folder_ + "' && " + TOOL_FOLDER +
                                    "dmfplay song.dmf --wav " + name + " --seconds 0.5 | cat > piped.wav";
        ASSERT_EQ(std::system(command.c_str()), 0) << name;
        const std::string piped = ReadText(Path("piped.wav"));
        // A WAV header of this plain form takes 44 bytes. The check has to stop the test, as the
        // copies from offsets 4 and 40 and the subtractions below need at least that many.
        ASSERT_GT(piped.size(), 44u) << name;
        uint32_t riffSize = 0, dataSize = 0;
        std::memcpy(&riffSize, piped.data() + 4, 4);
        std::memcpy(&dataSize, piped.data() + 40, 4);
        // With 1044 bytes in the pipe, the data size must be 1000 and the RIFF size 1036, because
        // the RIFF size leaves out its own tag and length field, 8 bytes together. The fields are
        // copied as they lie in the file, low byte first, which suits a little-endian machine.
        EXPECT_EQ(dataSize, piped.size() - 44) << name;
        EXPECT_EQ(riffSize, piped.size() - 8) << name;
        EXPECT_EQ(piped, ReadText(Path("file.wav"))) << name;
    }
    EXPECT_FALSE(std::filesystem::exists(Path("-")));
}

TEST_F(ToolCommandLine, DatdumpReadsAPipeAndSaysWhenATimeIsOutsideTheEffect) {
    const TRun file = Tool({"datdump", "a.dat"});
    ASSERT_EQ(file.Status, 0) << file.Err;
    for (const char* reader : {"datdump -", "datdump /dev/stdin"}) {
        const std::string command = std::string("cd '") + folder_ + "' && cat a.dat | " + TOOL_FOLDER + reader + " > piped.txt";
        ASSERT_EQ(std::system(command.c_str()), 0) << reader;
        // The text must equal the dump of the named file exactly, so datdump's standard output may
        // not mention the name it was given or depend on seeking in its input.
        EXPECT_EQ(ReadText(Path("piped.txt")), file.Out) << reader;
    }
    // Outside the effect's span every track gives 0, and the tool says why.
    const fixtures::TNamedFixture fixture = fixtures::All()[0];
    const TRun outside = Tool({"datdump", "a.dat", "--at", std::to_string(fixture.File.EndTime + 1)});
    // A time outside the span is a remark, not an error: the values are still printed and the
    // status stays 0.
    EXPECT_EQ(outside.Status, 0);
    EXPECT_NE(outside.Err.find("datdump: a.dat: T = " + std::to_string(fixture.File.EndTime + 1) +
                               " is outside the effect's span " + std::to_string(fixture.File.StartTime) + ".." +
                               std::to_string(fixture.File.EndTime)),
              std::string::npos)
        << outside.Err;
    // EndTime itself must bring no remark, which fixes the end of the span as inclusive, while
    // EndTime + 1 above is already outside.
    const TRun inside = Tool({"datdump", "a.dat", "--at", std::to_string(fixture.File.EndTime)});
    EXPECT_EQ(inside.Err, "");
}

TEST_F(ToolCommandLine, PlkExtractAllUnpacksEveryMemberIntoTheFolderAndNoWhereElse) {
    // Neither "unpacked" nor "data" exists yet, so the tool has to make both levels of the folder.
    const TRun all = Tool({"plk", "extract", "a.plk", "--all", "-o", "unpacked/data"});
    ASSERT_EQ(all.Status, 0) << all.Err;
    EXPECT_EQ(all.Out, "2 members written into unpacked/data\n");
    EXPECT_EQ(ReadText(Path("unpacked/data/a.dat")), ReadText(Path("a.dat")));
    EXPECT_EQ(ReadText(Path("unpacked/data/song.dmf")), ReadText(Path("song.dmf")));

    // Member names that are paths are not followed out of the folder; the plain ones are written.
    TArchiveWriter writer;
    writer.Add("../escaped.txt", std::vector<uint8_t>{'x'});
    writer.Add("/tmp/absolute.txt", std::vector<uint8_t>{'y'});
    writer.Add("..", std::vector<uint8_t>{'z'});
    writer.Add("plain.txt", std::vector<uint8_t>{'p'});
    writer.Add("PLAIN.TXT", std::vector<uint8_t>{'q'});  // the same name to the archive: not written over it
    ASSERT_TRUE(writer.SaveToFile(Path("hostile.plk")));
    fs::create_directories(Path("inner"));
    // The target lies one level below "inner", so "../escaped.txt", if it were followed, would
    // land in "inner", just where the check below looks for it.
    const TRun hostile = Tool({"plk", "extract", "hostile.plk", "--all", "-o", "inner/out"});
    EXPECT_EQ(hostile.Status, 1);
    // One line for each member that is not written: "../escaped.txt", "/tmp/absolute.txt", ".."
    // and "PLAIN.TXT". The fifth, plain.txt, is written without a remark, yet the status is 1
    // because the archive was not unpacked in full.
    EXPECT_EQ(hostile.ErrLines(), 4) << hostile.Err;
    EXPECT_NE(hostile.Err.find("member 'PLAIN.TXT' is named twice; the second one is not written"), std::string::npos)
        << hostile.Err;
    EXPECT_NE(hostile.Err.find("member '../escaped.txt' is not a plain file name; not written"), std::string::npos)
        << hostile.Err;
    EXPECT_FALSE(fs::exists(Path("inner/escaped.txt")));
    // "p" and not "q": the first of two names that differ only in case wins. On a file system that
    // ignores case, writing the second would have replaced it.
    EXPECT_EQ(ReadText(Path("inner/out/plain.txt")), "p");

    const struct {
        std::vector<std::string> Arguments;
        const char* Says;
    } usage[] = {{{"plk", "extract", "a.plk", "--all"}, "extract --all needs -o DIR"},
                 {{"plk", "extract", "a.plk", "a.dat", "--all", "-o", "x"}, "extract --all takes the archive alone"},
                 {{"plk", "list", "a.plk", "--all"}, "--all belongs to extract"}};
    for (const auto& c : usage) {
        const TRun run = Tool(c.Arguments);
        EXPECT_EQ(run.Status, 2) << c.Says;
        EXPECT_EQ(run.Err.rfind(std::string("plk: ") + c.Says, 0), 0u) << run.Err;
    }
}

TEST_F(ToolCommandLine, ContentgenTakesItsSecondFontOrSaysWhichOneIsMissing) {
    // The content font alone in a folder: the serif face it looks for beside it is not there.
    fs::create_directories(Path("fonts"));
    const std::string font = Path("fonts/") + fs::path(TARVEX_CONTENT_FONT).filename().string();
    fs::copy_file(TARVEX_CONTENT_FONT, font);
    fs::create_directories(Path("made"));
    const TRun alone = Tool({"contentgen", "made", font});
    EXPECT_EQ(alone.Status, 1);
    EXPECT_EQ(alone.Err, "contentgen: " + Path("fonts/DejaVuSerif-Bold.ttf") +
                             ": cannot load the serif font (name another as SERIF_FONT_FILE)\n");
    // Named as the third word, the serif face makes the production's very pictures.
    const std::string serif = (fs::path(TARVEX_CONTENT_FONT).parent_path() / "DejaVuSerif-Bold.ttf").string();
    const TRun both = Tool({"contentgen", "made", font, serif});
    ASSERT_EQ(both.Status, 0) << both.Err;
    const fs::path production = fs::path(TARVEX_DATA_ARCHIVE).parent_path() / "content";
    // The loop walks the pictures just made, so it passes without a single check if the folder is
    // empty; the count after it rules that out. A picture that production has and this run lacks
    // is not noticed by the loop.
    int compared = 0;
    for (const auto& entry : fs::directory_iterator(Path("made"))) {
        // Byte for byte, so the generator has to give the same output on every run. A picture with
        // no counterpart in production is compared with the empty string ReadText returns, and so
        // fails as a difference.
        EXPECT_EQ(ReadText(entry.path().string()), ReadText((production / entry.path().filename()).string()))
            << entry.path().filename();
        ++compared;
    }
    EXPECT_GT(compared, 200);
    EXPECT_EQ(Tool({"contentgen", "made", font, "absent.ttf"}).Status, 1);
}

TEST_F(ToolCommandLine, TexdumpToStandardOutputKeepsItsReportOffThePicture) {
    const TRun file = Tool({"texdump", "pic.png", "-o", "file.png"});
    ASSERT_EQ(file.Status, 0) << file.Err;
    // With a named output, standard output is free for the report. In the loop below the picture
    // itself goes to standard output, and the same line has to move to standard error, or it would
    // end up inside the picture.
    EXPECT_EQ(file.Out, "pic.png: width 64, height 64, result true\n");
    const std::string picture = ReadText(Path("file.png"));
    // The eight bytes are the PNG signature. Requiring them also shows that the reference is not
    // empty; otherwise the comparisons below could pass with two empty strings.
    ASSERT_EQ(picture.compare(0, 8, "\x89PNG\r\n\x1a\n"), 0);
    // Standard output redirected to a file (Tool does so) and into a pipe, named both ways.
    for (const char* name : {"/dev/stdout", "-"}) {
        const TRun redirected = Tool({"texdump", "pic.png", "-o", name});
        EXPECT_EQ(redirected.Status, 0) << name << ": " << redirected.Err;
        EXPECT_EQ(redirected.Out, picture) << name;
        EXPECT_EQ(redirected.Err, "pic.png: width 64, height 64, result true\n") << name;
        const std::string command = std::string("cd '") + folder_ + "' && " + TOOL_FOLDER + "texdump pic.png -o " +
                                    name + " 2>report.txt | cat > piped.png";
        ASSERT_EQ(std::system(command.c_str()), 0) << name;
        EXPECT_EQ(ReadText(Path("piped.png")), picture) << name;
        EXPECT_EQ(ReadText(Path("report.txt")), "pic.png: width 64, height 64, result true\n") << name;
    }
    EXPECT_FALSE(std::filesystem::exists(Path("-")));
}

TEST_F(ToolCommandLine, PlkCheckAndListReportEveryDamageOnStandardErrorWithExitOne) {
    std::string bytes = ReadText(Path("a.plk"));
    // A zeroed directory size: no entry is read, and the members' bytes fit no directory.
    std::string zeroed = bytes;
    // The directory size is the 32-bit number at offset 12 of the header; the cut cases below read
    // it from the same place.
    std::memset(zeroed.data() + 12, 0, 4);
    WriteText(Path("zeroed.plk"), zeroed);
    // Bytes after the last member: the directory lost an entry, or the file was joined to another.
    WriteText(Path("longer.plk"), bytes + "tail");
    // A flipped byte inside the last member's stream.
    std::string flipped = bytes;
    // The exclusive or with 0xFF turns over all eight bits, so the byte changes whatever it was.
    flipped[flipped.size() - 10] = char(flipped[flipped.size() - 10] ^ 0xFF);
    WriteText(Path("flipped.plk"), flipped);
    for (const char* name : {"zeroed.plk", "longer.plk", "flipped.plk"}) {
        const TRun check = Tool({"plk", "check", name});
        EXPECT_EQ(check.Status, 1) << name;
        EXPECT_EQ(check.Err.rfind(std::string("plk: ") + name + ": ", 0), 0u) << check.Err;
        EXPECT_EQ(check.Out.find("damaged ("), std::string::npos) << check.Out;
        const TRun list = Tool({"plk", "list", name});
        EXPECT_EQ(list.Status, 1) << name;
        // list must keep to a single error line for each of these files, whereas check is held
        // only to how its first line begins.
        EXPECT_EQ(list.ErrLines(), 1) << list.Err;
    }
    EXPECT_NE(Tool({"plk", "check", "zeroed.plk"}).Err.find("directory does not fit the file"), std::string::npos);
    EXPECT_NE(Tool({"plk", "list", "flipped.plk"}).Out.find("\tdamaged\n"), std::string::npos);
    const TRun good = Tool({"plk", "check", "a.plk"});
    EXPECT_EQ(good.Status, 0);
    EXPECT_EQ(good.Out, "2 members checked, 0 damaged\n");
    EXPECT_EQ(Tool({"plk", "list", "a.plk"}).Out.rfind("name\tstored bytes\tinflated bytes\na.dat\t", 0), 0u);

    // Cut short: the members whose data is gone are counted among the members, as damaged.
    uint32_t directorySize = 0;
    std::memcpy(&directorySize, bytes.data() + 12, 4);
    // The members' bytes begin after the fixed header and the directory. A cut 3 bytes past that
    // point leaves both members short, hence 2 damaged; a cut 10 bytes before the end reaches only
    // the last one, hence 1.
    const size_t dataStart = size_t(kArchiveHeaderSize) + directorySize;
    const struct {
        size_t Size;
        std::string Summary;
    } cuts[] = {{bytes.size() - 10, "2 members checked, 1 damaged, directory damaged\n"},
                {dataStart + 3, "2 members checked, 2 damaged, directory damaged\n"}};
    for (const auto& cut : cuts) {
        WriteText(Path("cut.plk"), bytes.substr(0, cut.Size));
        const TRun check = Tool({"plk", "check", "cut.plk"});
        EXPECT_EQ(check.Status, 1) << cut.Size;
        EXPECT_EQ(check.Out, cut.Summary) << cut.Size;
        EXPECT_NE(check.Err.find("member data runs past the end of the file"), std::string::npos) << check.Err;
    }
}

TEST_F(ToolCommandLine, StopSignalsEndRendersCleanly) {
    // A long render into a file, stopped: exit 128 + the signal, and no file, whole or partial.
    // Hours of sound, cut to one by --seconds: far longer to render than the wait before the signal.
    TModuleDescription long_ = SimpleModule(kDmfMaxRows, 8);
    // 256 entries have the indexes 0 to 255, and LoopEnd below is the last of them, so the two
    // numbers have to change together.
    long_.Orders.assign(256, 0);
    long_.LoopEnd = 255;
    WriteBytes(Path("long.dmf"), WriteDmf(long_));
    for (const int signalNumber : {SIGINT, SIGTERM}) {
        // The temporary file beside long.wav exists once the render has begun.
        const auto rendering = [this] {
            // The test relies on the tool's own naming here: a dot, the output's name and another
            // dot. If the tool named its temporary file differently, RunIn would poll for its full
            // 60 seconds before sending the signal.
            for (const auto& entry : fs::directory_iterator(folder_))
                if (entry.path().filename().string().rfind(".long.wav.", 0) == 0) return true;
            return false;
        };
        const TRun run = Tool({"dmfplay", "long.dmf", "--wav", "long.wav", "--seconds", "3600"},
                              {RLIM_INFINITY, signalNumber, rendering});
        // 130 for SIGINT and 143 for SIGTERM. The message checked next is what shows that the tool
        // caught the signal and ended by itself, since the status would be the same if the signal
        // had killed it.
        EXPECT_EQ(run.Status, 128 + signalNumber) << run.Err;
        EXPECT_EQ(run.Err, "dmfplay: stopped; long.wav not written\n");
        EXPECT_FALSE(fs::exists(Path("long.wav")));
        EXPECT_TRUE(Leftovers(folder_, {"a.dat", "a.txt", "song.dmf", "long.dmf", "pic.png", "a.plk", "garbage.bin",
                                        "folder", "empty"}).empty());
    }
}

TEST_F(ToolCommandLine, CaptureRefusesMissingAssetsAndStopsOnSignals) {
    // Set in the test process and inherited by the tool through fork and execv. These SDL drivers
    // need neither a display nor a sound device, so capture can run on a machine without them.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    const TRun empty = Tool({"capture", "--data", "empty", "--times", "1", "-o", "frames"});
    EXPECT_EQ(empty.Status, 1);
    EXPECT_EQ(empty.Err.rfind("capture: ", 0), 0u) << empty.Err;
    EXPECT_NE(empty.Err.find(" assets could not be loaded: "), std::string::npos) << empty.Err;
    EXPECT_FALSE(fs::exists(Path("frames/frame_001.000.png")));

    // A damaged picture packed into an archive is refused as a missing one is.
    std::vector<std::string> pack = {"plk", "create", "damaged.plk"};
    // Everything in the production's content goes in except fahne.jpg, which is then added from
    // the test's folder as 2000 bytes that are no picture. Exactly one asset is bad, so the
    // message can be compared whole, name and count included.
    for (const auto& entry : fs::directory_iterator(fs::path(TARVEX_DATA_ARCHIVE).parent_path() / "content"))
        if (entry.path().filename() != "fahne.jpg") pack.push_back(entry.path().string());
    WriteBytes(Path("fahne.jpg"), std::vector<uint8_t>(2000, 'x'));
    pack.push_back(Path("fahne.jpg"));
    ASSERT_EQ(Tool(pack).Status, 0);
    const TRun damaged = Tool({"capture", "--archive", "damaged.plk", "--times", "1", "-o", "frames"});
    EXPECT_EQ(damaged.Status, 1);
    EXPECT_EQ(damaged.Err, "capture: 1 asset could not be loaded: fahne.jpg (every one is on the console: --print-console)\n");
    EXPECT_FALSE(fs::exists(Path("frames/frame_001.000.png")));
    fs::remove(Path("fahne.jpg"));
    fs::remove(Path("damaged.plk"));

    const TRun none = Tool({"capture", "--archive", "absent.plk"});
    EXPECT_EQ(none.Status, 1);
    EXPECT_EQ(none.Err.rfind("capture: no archive found (looked for absent.plk); ", 0), 0u) << none.Err;

    for (const int signalNumber : {SIGINT, SIGTERM}) {
        // The output folder is made just before the signals are caught; loading takes seconds.
        fs::remove_all(Path("frames"));
        const TRun stopped = Tool({"capture", "--archive", TARVEX_DATA_ARCHIVE, "--times", "200,220", "-o", "frames"},
                                  {RLIM_INFINITY, signalNumber, [this] { return fs::exists(Path("frames")); },
                                   std::chrono::milliseconds(300)});
        EXPECT_EQ(stopped.Status, 128 + signalNumber) << stopped.Err;
        // Stopped by the tool itself, not ended by the signal's default action.
        EXPECT_NE(stopped.Err.find("capture: stopped\n"), std::string::npos) << stopped.Err;
        // Only the later of the two frames is checked, because the one at 200 s may or may not be
        // finished when the signal arrives.
        EXPECT_FALSE(fs::exists(Path("frames/frame_220.000.png")));
    }
}

TEST_F(ToolCommandLine, CaptureNamesFramesToTheMillisecond) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    // Spaces on either side of a comma are taken; -0 is 0; the same time twice is one picture.
    const TRun run = Tool({"capture", "--archive", TARVEX_DATA_ARCHIVE, "--times", "1.001, 1.004 ,1,-0,1.0", "-o", "frames"});
    ASSERT_EQ(run.Status, 0) << run.Err;
    // The frames are listed by time, not in the order given. 1 and 1.0 are equal and become one
    // picture, while 5 and 5.0001 in the number tests are different times with one file name and
    // are refused.
    EXPECT_EQ(run.Out, "frames/frame_000.000.png\nframes/frame_001.000.png\nframes/frame_001.001.png\nframes/frame_001.004.png\n");
    for (const char* name : {"frame_000.000.png", "frame_001.000.png", "frame_001.001.png", "frame_001.004.png"})
        EXPECT_TRUE(fs::exists(Path(std::string("frames/") + name))) << name;
}

// The width and height in a PNG file's header.
std::pair<uint32_t, uint32_t> PngSize(const std::string& path) {
    // The signature takes 8 bytes and the first chunk's length 4, so its type stands at 12, the
    // width at 16 and the height at 20. A missing, short or foreign file gives 0 x 0, which
    // matches no expected size.
    const std::string bytes = ReadText(path);
    if (bytes.size() < 24 || bytes.compare(12, 4, "IHDR") != 0) return {0, 0};
    auto u32 = [&](size_t at) {
        // PNG stores the high byte first: 640 is 00 00 02 80, or 2 x 256 + 128. The step through
        // uint8_t is needed because char may be signed, and 0x80 would then widen to 0xFFFFFF80
        // and fill the upper bytes with ones.
        return uint32_t(uint8_t(bytes[at])) << 24 | uint32_t(uint8_t(bytes[at + 1])) << 16 |
               uint32_t(uint8_t(bytes[at + 2])) << 8 | uint32_t(uint8_t(bytes[at + 3]));
    };
    return {u32(16), u32(20)};
}

TEST_F(ToolCommandLine, CaptureStillsTakeAnySizeTheExportTakes) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    // Without --size: the picture inside the 640x384 window. With it: the size asked for, odd
    // sides too (a PNG has no 4:2:0 colour).
    const struct {
        std::vector<std::string> Size;
        uint32_t Width, Height;
    } cases[] = {{{}, 640, 376}, {{"--size", "201x99"}, 201, 99}, {{"--size", "96x160"}, 96, 160}};
    for (const auto& c : cases) {
        fs::remove_all(Path("frames"));
        std::vector<std::string> arguments = {"capture", "--archive", TARVEX_DATA_ARCHIVE, "--times", "25", "-o", "frames"};
        arguments.insert(arguments.end(), c.Size.begin(), c.Size.end());
        const TRun run = Tool(arguments);
        ASSERT_EQ(run.Status, 0) << run.Err;
        const std::string file = Path("frames/frame_025.000.png");
        EXPECT_EQ(PngSize(file), std::make_pair(c.Width, c.Height)) << c.Width << "x" << c.Height;
        // A drawn picture, not an empty target: many colours.
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        ASSERT_TRUE(png_image_begin_read_from_file(&image, file.c_str()));
        // The format has to be set between the two calls: PNG_IMAGE_SIZE works out the buffer from
        // it and finish_read converts the pixels to it. At three bytes a pixel, 201 x 99 needs
        // 59697 bytes.
        image.format = PNG_FORMAT_RGB;
        std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
        ASSERT_TRUE(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr));
        // Each pixel is packed into one number, so the set's size is the number of different
        // colours. A target that was merely cleared would give 1.
        std::set<uint32_t> colours;
        for (size_t i = 0; i + 2 < pixels.size(); i += 3)
            colours.insert(uint32_t(pixels[i]) << 16 | uint32_t(pixels[i + 1]) << 8 | pixels[i + 2]);
        EXPECT_GT(colours.size(), 50u) << c.Width << "x" << c.Height;
    }
}

TEST_F(ToolCommandLine, CaptureNamesTheFolderItCannotMake) {
    WriteText(Path("file.txt"), "a file where the folder would go\n");
    const TRun run = Tool({"capture", "--archive", TARVEX_DATA_ARCHIVE, "--times", "1", "-o", "file.txt/frames"});
    EXPECT_EQ(run.Status, 1);
    // canonical needs a path that exists, so it is applied to the test's folder and the rest is
    // appended. The tool reports the resolved path, which differs from folder_ when the temporary
    // folder is reached through a symbolic link.
    const std::string folder = (fs::canonical(folder_) / "file.txt" / "frames").string();
    EXPECT_EQ(run.Err, "capture: cannot make the folder " + folder + ": Not a directory\n");
}

}  // namespace
