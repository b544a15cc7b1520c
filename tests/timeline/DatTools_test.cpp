// The content tools datdump and datmake, run as programs on every fixture the tests write.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "timeline/ParameterFile.h"
#include "timeline/ParameterFixtures.h"
#include "timeline/Track.h"
#include "timeline/TrackCheck.h"

namespace {

namespace fs = std::filesystem;

// Gives each test a folder of its own and runs the tools through the shell, reading back their
// exit status, output and errors. The captured streams are files of that folder too, so TearDown
// removes them with everything else a test wrote.
class DataTools : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test programs that run at the same time out of each other's files.
        folder_ = fs::temp_directory_path() / ("tarvex_datatools_" + std::to_string(getpid()));
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    std::string Path(const std::string& name) const { return (folder_ / name).string(); }

    struct TRun {
        int Status;
        std::string Out;
        std::string Err;
    };
    // Runs a tool with its standard output and error captured into files of the test folder.
    TRun Run(const std::string& arguments) const {
        // Each run overwrites these two files, so they are read back before Run returns, and no
        // test may give a file of its own either name.
        const std::string out = Path("stdout"), err = Path("stderr");
        // In a pipeline the redirections bind to the last command only, so "head ... | datdump -"
        // captures what datdump prints.
        const std::string command = arguments + " >'" + out + "' 2>'" + err + "'";
        const int status = std::system(command.c_str());
        // std::system gives a wait status, from which the exit code has to be unpacked. -1 stands
        // for a shell that did not exit normally and equals none of the expected statuses.
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadText(out), ReadText(err)};
    }

    static std::string ReadText(const std::string& path) {
        // A file that cannot be opened reads as an empty string, so it shows up as a failed
        // comparison and not as an exception.
        std::ifstream file(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    }
    static std::vector<uint8_t> ReadBytes(const std::string& path) {
        std::ifstream file(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    }
    static void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
        std::ofstream file(path, std::ios::binary);
        file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    // Keeps the shell from splitting or expanding the path; the path itself must hold no single
    // quote.
    static std::string Quoted(const std::string& path) { return "'" + path + "'"; }

    fs::path folder_;
};

const std::string kDatdump = DATDUMP_PATH;
const std::string kDatmake = DATMAKE_PATH;

TEST_F(DataTools, DumpThenMakeGivesBackEveryFixtureByteForByte) {
    for (const fixtures::TNamedFixture& fixture : fixtures::All()) {
        // The fixture names differ, so no earlier round can have left a file at the path whose
        // absence is checked below.
        const std::string dat = Path(fixture.Name + ".dat"), txt = Path(fixture.Name + ".txt"),
                          again = Path(fixture.Name + ".again.dat");
        const std::vector<uint8_t> bytes = WriteParameterFile(fixture.File);
        WriteBytes(dat, bytes);

        const TRun dump = Run(kDatdump + " " + Quoted(dat));
        ASSERT_EQ(dump.Status, 0) << fixture.Name << ": " << dump.Err;
        // The temporary stream closes at the end of this statement, so the whole text is in the
        // file before datmake reads it.
        std::ofstream(txt, std::ios::binary) << dump.Out;
        const TRun make = Run(kDatmake + " " + Quoted(txt) + " " + Quoted(again));
        // A file whose times or keys no edit could make (not a number, a key outside 0..500, an
        // end before its start) is shown by datdump but never made again by datmake.
        const std::string fault = ParameterFileFault(fixture.File);
        // The fault is worked out here from the same file, so the test needs no list of refused
        // fixtures, and datmake must name that very fault.
        if (!fault.empty()) {
            EXPECT_EQ(make.Status, 1) << fixture.Name;
            EXPECT_NE(make.Err.find(fault), std::string::npos) << fixture.Name << ": " << make.Err;
            EXPECT_FALSE(fs::exists(again)) << fixture.Name;
            continue;
        }
        ASSERT_EQ(make.Status, 0) << fixture.Name << ": " << make.Err;
        // Comparing bytes also catches what a float comparison would pass over, such as -0 turned
        // into 0.
        EXPECT_EQ(ReadBytes(again), bytes) << fixture.Name << "\n" << dump.Out;
    }
}

TEST_F(DataTools, MakeRefusesWhatNoEditCouldMakeAndDumpRefusesAFileTooLargeForOne) {
    const std::string header = "effect \"Jet\"\nstart 970\nend 1037\ntrack \"X\" flag1 1 flag2 1 flag3 0 smooth 0 keys 1\n";
    // Each row is a text and a piece of the error it must cause. An empty piece means the text is
    // accepted: the last row shows that 500 itself is still a valid key time, where 500.5 is not.
    const std::vector<std::pair<std::string, std::string>> table = {
        {header + "key 0 nan:0x7FC00000\n", "not a number"},
        {header + "key 0 inf\n", "not a number"},
        {header + "key -1 50\n", "outside 0 .. 500"},
        {header + "key 500.5 50\n", "outside 0 .. 500"},
        {"effect \"Jet\"\nstart 970\nend 900\n", "before the end"},
        {"effect \"Jet\"\nstart 970\nend 10000\n", "past the production's end"},
        {header + "key 500 50\n", ""},
    };
    for (const auto& [text, fault] : table) {
        SCOPED_TRACE(text);
        const std::string txt = Path("in.txt"), out = Path("out.dat");
        // The rows share one output path, so a file made by an earlier row must not be taken for
        // this one's.
        fs::remove(out);
        std::ofstream(txt, std::ios::binary) << text;
        const TRun make = Run(kDatmake + " " + Quoted(txt) + " " + Quoted(out));
        EXPECT_EQ(make.Status, fault.empty() ? 0 : 1) << make.Err;
        if (!fault.empty()) {
            EXPECT_NE(make.Err.find(fault), std::string::npos) << make.Err;
            EXPECT_FALSE(fs::exists(out));
        }
    }
    // Larger than any parameter file can be: refused by its size, not read.
    const std::string huge = Path("huge.dat");
    std::ofstream{huge}.close();
    fs::resize_file(huge, uintmax_t(kMaxParameterFileBytes) + 1);
    const TRun dump = Run(kDatdump + " " + Quoted(huge));
    EXPECT_EQ(dump.Status, 1);
    EXPECT_NE(dump.Err.find("more than the"), std::string::npos) << dump.Err;
    // Through a pipe it is read only as far as the bound, then refused.
    const TRun fromPipe = Run("head -c " + std::to_string(kMaxParameterFileBytes + 1) + " /dev/zero | " + kDatdump + " -");
    // One byte over the bound is the least that must be refused. The shell reports the status of
    // the last command, datdump, whatever becomes of head.
    EXPECT_EQ(fromPipe.Status, 1) << fromPipe.Err;
    EXPECT_NE(fromPipe.Err.find("larger than any parameter file"), std::string::npos) << fromPipe.Err;
}

TEST_F(DataTools, DumpAtTimePrintsEachTracksPercentage) {
    const TParameterFile file = fixtures::All()[0].File;  // tracks over 0..100 tenths
    const std::string dat = Path("camera.dat");
    WriteBytes(dat, WriteParameterFile(file));
    // Kept as text because the same characters go to the command line and to stof. 150 lies past
    // the end of the tracks, at 100.
    for (const char* T : {"25", "50", "12.5", "100", "150"}) {
        const TRun run = Run(kDatdump + " " + Quoted(dat) + " --at " + T);
        ASSERT_EQ(run.Status, 0) << run.Err;
        // The same tracks evaluated here with the engine's parameters over 0..100.
        std::string expected;
        for (const TParameterTrack& track : file.Tracks) {
            TEffectParameter parameter(track.Name, 0.0f, 100.0f);
            parameter.TrackStart = float(file.StartTime);
            parameter.TrackEnd = float(file.EndTime);
            parameter.Smooth = track.Smooth;
            parameter.KeyCount = int32_t(track.Keys.size());
            // The real keys start at slot 1; slots 0 and count + 1 repeat the first and last key.
            // A track of two keys thus fills slots 0 to 3, and an empty track would have no front
            // or back to repeat.
            for (size_t k = 0; k < track.Keys.size(); ++k) parameter.Keys[k + 1] = track.Keys[k];
            parameter.Keys[0] = track.Keys.front();
            parameter.Keys[track.Keys.size() + 1] = track.Keys.back();
            char line[128];
            // Nine significant digits tell any two floats apart, so equal text here means equal
            // values.
            std::snprintf(line, sizeof line, "%s\t%.9g\n", track.Name.c_str(), double(parameter.ValueAt(std::stof(T))));
            expected += line;
        }
        EXPECT_EQ(run.Out, expected) << "T = " << T;
    }
    // The linear ramp 0 -> 100 is at 25 percent a quarter of the way in.
    EXPECT_EQ(Run(kDatdump + " " + Quoted(dat) + " --at 25").Out.substr(0, 14), "X-Position\t25\n");
}

TEST_F(DataTools, BadInputIsOneLineAndStatusOneBadUsageIsTwo) {
    const std::vector<uint8_t> bytes = WriteParameterFile(fixtures::All()[0].File);
    // The camera fixture ends with the third key of its second track, and three bytes are too few
    // to remove more than a part of it. That is why the message checked below names track 2 key 3.
    WriteBytes(Path("cut.dat"), {bytes.begin(), bytes.end() - 3});
    std::ofstream(Path("bad.txt")) << "effect \"e\"\nstart 0\nend ten\n";

    const struct {
        std::string Arguments;
        int Status;
        std::string ErrorStart;  // standard error begins so
    } cases[] = {
        {kDatdump + " " + Quoted(Path("cut.dat")), 1, "datdump: "},
        {kDatdump + " " + Quoted(Path("cut.dat")) + " --at 5", 1, "datdump: "},
        {kDatdump + " " + Quoted(Path("absent.dat")), 1, "datdump: " + Path("absent.dat") + ": no such file"},
        {kDatmake + " " + Quoted(Path("bad.txt")) + " " + Quoted(Path("bad.dat")), 1, "datmake: "},
        {kDatmake + " " + Quoted(Path("absent.txt")) + " " + Quoted(Path("x.dat")), 1,
         "datmake: " + Path("absent.txt") + ": no such file"},
        {kDatdump, 2, "datdump: no parameter file given\nusage: datdump"},
        {kDatdump + " a.dat --at five", 2, "datdump: --at takes a number"},
        {kDatmake + " only.txt", 2, "datmake: needs a text file and the file to write\nusage: datmake"},
    };
    for (const auto& c : cases) {
        const TRun run = Run(c.Arguments);
        EXPECT_EQ(run.Status, c.Status) << c.Arguments;
        EXPECT_EQ(run.Err.rfind(c.ErrorStart, 0), 0u) << c.Arguments << ": " << run.Err;
        // Only bad input is held to one line; after bad usage the usage text follows the error.
        if (c.Status == 1) {
            EXPECT_EQ(std::count(run.Err.begin(), run.Err.end(), '\n'), 1) << run.Err;
            EXPECT_EQ(run.Out, "") << c.Arguments;
        }
    }
    EXPECT_NE(Run(kDatdump + " " + Quoted(Path("cut.dat"))).Err.find("cut.dat: Stream read error at track 2 key 3"),
              std::string::npos);
    // The number after the path is the line of the text: "end ten" is the third one written to
    // bad.txt.
    EXPECT_EQ(Run(kDatmake + " " + Quoted(Path("bad.txt")) + " " + Quoted(Path("bad.dat"))).Err,
              "datmake: " + Path("bad.txt") + ":3: end must be a whole number from -2147483648 to 2147483647, not \"ten\"\n");
    EXPECT_FALSE(fs::exists(Path("bad.dat")));
}

}  // namespace
