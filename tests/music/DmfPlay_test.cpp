// The module player tool end to end: its info lines, the WAV it writes and its exit statuses.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "MusicFixtures.h"

namespace {

namespace fs = std::filesystem;

// Runs the player tool as a child process on modules built in memory and checks what comes back:
// its exit status, its standard output and the WAV it leaves on disk. A test describes a module,
// turns it into bytes with WriteDmf, stores those in the fixture's folder and hands the path to
// RunTool. Where the expected value depends on the song, the same bytes are also loaded in-process
// and the two results compared.
struct ToolRun {
    int status;
    std::string output;
};

// The arguments are pasted into a shell command, so they split at spaces, and a path among them
// must hold no spaces or shell characters. Standard error is dropped; the output holds standard
// output alone.
ToolRun RunTool(const std::string& arguments) {
    const std::string command = std::string(DMFPLAY_PATH) + " " + arguments + " 2>/dev/null";
    // Stays -1 if the pipe can't be opened, which matches none of the statuses the tests expect.
    ToolRun run{-1, {}};
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return run;
    char buffer[256];
    while (fgets(buffer, sizeof buffer, pipe)) run.output += buffer;
    // Called after the output has been read to its end, so the tool is not cut off while still
    // writing. The result is a wait status, not an exit code: death by a signal becomes -1.
    const int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

class DmfPlayTool : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes running at the same time out of each other's
        // folders.
        folder_ = fs::temp_directory_path() / ("dmfplay_test_" + std::to_string(::getpid()));
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }
    std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
        const fs::path path = folder_ / name;
        // The stream is a temporary, closed at the end of this statement, so the bytes are on disk
        // before the tool opens the path.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return path.string();
    }
    std::vector<uint8_t> Read(const std::string& path) {
        std::ifstream file(path, std::ios::binary);
        return std::vector<uint8_t>((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    }
    fs::path folder_;
};

// Adds a second sample with every flag set and a loop, so the info listing has both a plain and a
// full sample line to show.
TModuleDescription ToolModule(int rows) {
    TModuleDescription module = SimpleModule(rows, 2);
    module.SongName = "tool song";
    module.Composer = "tester";
    module.Patterns[0].Cell(0, 0) = TSector{.Instrument = 1, .Note = 37};
    TSampleDescription wide = PlainSample(800);
    wide.Name = "wide";
    wide.Is16Bit = wide.Stereo = wide.Packed = wide.Looped = true;
    wide.LoopStart = 100;
    wide.LoopEnd = 800;
    module.Samples.push_back(wide);
    return module;
}

uint32_t U32At(const std::vector<uint8_t>& bytes, size_t at) {
    // Little-endian: 24 00 00 00 in hex gives 36. The top byte is widened before its shift because
    // 128 or more shifted by 24 would not fit an int. The caller makes sure four bytes exist at
    // the offset.
    return uint32_t(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | uint32_t(bytes[at + 3]) << 24);
}

TEST_F(DmfPlayTool, InfoListsTheModule) {
    const std::vector<uint8_t> bytes = WriteDmf(ToolModule(16));
    const std::string path = Write("song.dmf", bytes);
    const ToolRun run = RunTool(path + " --info");
    ASSERT_EQ(run.status, 0);
    const auto dmf = LoadModule(bytes);
    // Each expected line ends in its newline, so "samples: 2" can't be satisfied by "samples: 20".
    for (const std::string& line : {std::string("song: tool song\n"), std::string("composer: tester\n"),
                                    std::string("orders: 1\n"), std::string("patterns: 1\n"), std::string("samples: 2\n"),
                                    std::string("sample 1: name=\"tone\" length=4000 loop=none bits=8 channels=mono packed=no\n"),
                                    std::string("sample 2: name=\"wide\" length=800 loop=100-800 bits=16 channels=stereo packed=yes\n"),
                                    "length ms: " + std::to_string(dmf->LengthMs) + "\n"})
        EXPECT_NE(run.output.find(line), std::string::npos) << line << run.output;
}

TEST_F(DmfPlayTool, WavHoldsTheWholeSongOrTheAskedSeconds) {
    const std::string path = Write("song.dmf", WriteDmf(ToolModule(16)));
    const std::string wav = (folder_ / "out.wav").string();
    ASSERT_EQ(RunTool(path + " --wav " + wav).status, 0);
    std::vector<uint8_t> out = Read(wav);
    // After loading, the first row comes on the fourth tick: 16 rows are 64 ticks of 2940 bytes.
    const size_t songBytes = 16 * kDmfTicksPerRow * kDmfDefaultBytesPerTick;
    // 16 rows x 4 ticks x 2940 bytes make 188160 bytes of sound, after a 44-byte header.
    ASSERT_EQ(out.size(), 44 + songBytes);
    EXPECT_EQ(std::string(out.begin(), out.begin() + 4), "RIFF");
    // The RIFF size leaves out its own first 8 bytes, hence 36 rather than 44.
    EXPECT_EQ(U32At(out, 4), 36 + songBytes);
    EXPECT_EQ(U32At(out, 24), uint32_t(kDmfOutputRate));
    EXPECT_EQ(out[22], 2);   // channels
    EXPECT_EQ(out[34], 16);  // bits
    EXPECT_EQ(U32At(out, 40), songBytes);
    // At least one byte must differ from zero, so a silent file of the right size fails.
    EXPECT_NE(std::count(out.begin() + 44, out.end(), 0), long(songBytes));

    // Sixteen times as long as the first song, so the limit and not the song's end decides the
    // size.
    const std::string longSong = Write("long.dmf", WriteDmf(ToolModule(256)));
    ASSERT_EQ(RunTool(longSong + " --wav " + wav + " --seconds 1").status, 0);
    EXPECT_EQ(Read(wav).size(), 44u + kDmfBytesPerSecond);
}

TEST_F(DmfPlayTool, StartGivesTheTailOfTheWholeRenderByteForByte) {
    const std::vector<uint8_t> bytes = WriteDmf(SeekModule());
    const std::string path = Write("seek.dmf", bytes);
    const std::string wav = (folder_ / "whole.wav").string();
    ASSERT_EQ(RunTool(path + " --wav " + wav).status, 0);
    const std::vector<uint8_t> whole = Read(wav);
    ASSERT_GT(whole.size(), 44u);
    auto dmf = LoadModule(bytes);
    // The row starts are read after this call; they give the frame at which each row begins.
    dmf->PlaySong();
    const std::vector<TRowStart>& rows = dmf->RowStarts();
    ASSERT_EQ(rows.size(), 48u);
    const double rowSeconds = double(rows[1].Frame - rows[0].Frame) / kDmfOutputRate;
    const auto rowSecond = [&](int row) { return double(rows[size_t(row)].Frame) / kDmfOutputRate; };
    struct TCase {
        const char* where;
        double seconds;
    };
    // Apart from the first, the starts fall inside a row, where the sound depends on what earlier
    // rows set going. Row 31 counts from 0.
    const TCase cases[] = {
        {"start", 0},
        {"inside the slide", rowSecond(kSeekSlideRow) + rowSeconds * 0.61},
        {"on the note-off", rowSecond(kSeekNoteOffRow) + 0.0001},
        {"inside the slide to a note", rowSecond(kSeekPortaRow) + rowSeconds * 0.3},
        {"looped voice, second order", rowSecond(31) + 0.01234},
    };
    for (const TCase& c : cases) {
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "%.6f", c.seconds);
        const std::string tail = (folder_ / "tail.wav").string();
        ASSERT_EQ(RunTool(path + " --wav " + tail + " --start " + seconds).status, 0) << c.where;
        const std::vector<uint8_t> got = Read(tail);
        // The offset is worked out from the printed text, not from c.seconds, so it uses the same
        // six decimals the tool gets. Rounding to a whole frame comes before the multiplication,
        // which keeps the offset on a frame boundary. A start of 0 gives 44, and the whole song is
        // compared.
        const size_t from = 44 + size_t(std::llround(std::strtod(seconds, nullptr) * kDmfOutputRate)) * kDmfBytesPerFrame;
        ASSERT_LT(from, whole.size()) << c.where;
        // Must hold before the comparison below, which takes its length from the tail alone and
        // would otherwise read past the end of the whole render.
        ASSERT_EQ(got.size(), 44 + whole.size() - from) << c.where;
        EXPECT_TRUE(std::equal(got.begin() + 44, got.end(), whole.begin() + std::ptrdiff_t(from))) << c.where;
        EXPECT_EQ(U32At(got, 40), got.size() - 44) << c.where;
    }
}

// 0 is success, 1 a module that is absent or can't be loaded, 2 a command line that is refused.
TEST_F(DmfPlayTool, ExitStatuses) {
    const std::string song = Write("song.dmf", WriteDmf(ToolModule(4)));
    TModuleDescription unfinished = ToolModule(4);
    unfinished.WriteEnd = false;
    const std::string broken = Write("broken.dmf", WriteDmf(unfinished));
    struct TCase {
        std::string arguments;
        int status;
    };
    // x.wav is relative to the working directory, outside the folder TearDown removes, so it
    // appears only in cases expected to be refused. The song has 4 rows, about a quarter of a
    // second, which puts 300 far past its end.
    const TCase cases[] = {
        {"--help", 0},
        {song + " --info", 0},
        {(folder_ / "missing.dmf").string() + " --info", 1},
        {broken + " --info", 1},
        {"", 2},
        {"--info", 2},  // no file
        {song + " --info --wav x.wav", 2},
        {song + " --wav", 2},
        {song + " --wav x.wav --seconds soon", 2},
        {song + " --wav x.wav --start -1", 2},
        {song + " --wav x.wav --start", 2},
        {song + " --wav x.wav --start 300", 2},  // past the song's end
        {song + " --start 300", 2},
        {song + " --bogus", 2},
    };
    for (const TCase& c : cases) EXPECT_EQ(RunTool(c.arguments).status, c.status) << c.arguments;
}

}  // namespace
