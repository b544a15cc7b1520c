// capture --video end to end: the file's layout and exact frame and sample counts read back with
// libavformat, the sound against dmfplay's render, a frame against the PNG capture, two halves
// joined by a stream copy against the whole, and the command line's refusals.
#include "DecodedMedia.h"
#include "VideoParts.h"
#include "VideoTiming.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The temporary name an export to `output` by process `pid` of this machine writes under.
std::string TemporaryOf(const std::string& output, pid_t pid) {
    std::string name = TemporaryOutputName(output);
    const std::string ours = "." + std::to_string(::getpid()) + ".part";
    return name.replace(name.size() - ours.size(), ours.size(), "." + std::to_string(pid) + ".part");
}

// 115 s: the greetings, pictures without state from earlier frames, so the PNG capture's short
// run-up and the export's full one leave the same picture.
constexpr const char* kPictureTime = "115";
// The logo's motion-blur trail, which remembers its last frames: a split inside it only joins if
// the second half starts with the trail the whole render had there. The split is off the frame grid.
constexpr const char* kJoinFrom = "1";
constexpr const char* kJoinMiddle = "1.51";
constexpr const char* kJoinTo = "2";

struct TRun {
    int Status = -1;
    std::string Output;
    std::string Errors;
};

// Runs a command with standard output and error captured in files.
TRun RunCommand(const std::string& command, const fs::path& folder) {
    const fs::path output = folder / "stdout.txt", errors = folder / "stderr.txt";
    const int status = std::system((command + " >" + output.string() + " 2>" + errors.string()).c_str());
    TRun run;
    std::ifstream outputFile(output), file(errors);
    run.Output.assign(std::istreambuf_iterator<char>(outputFile), std::istreambuf_iterator<char>());
    run.Errors.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// 16-bit stereo samples of a canonical WAV file as dmfplay writes it.
std::vector<int16_t> WavSamples(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    constexpr size_t kHeaderBytes = 44;
    if (bytes.size() < kHeaderBytes) return {};
    std::vector<int16_t> samples((bytes.size() - kHeaderBytes) / 2);
    std::memcpy(samples.data(), bytes.data() + kHeaderBytes, samples.size() * 2);
    return samples;
}

class VideoExportTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() / ("video_export_test_" + std::to_string(::getpid()));
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    TRun Capture(const std::string& arguments) {
        return RunCommand(std::string(CAPTURE_PATH) + " --archive " + TARVEX_DATA_ARCHIVE + " " + arguments, folder_);
    }
    std::string Path(const std::string& name) const { return (folder_ / name).string(); }
    TDecodedMedia Decode(const std::string& name) {
        TDecodedMedia media;
        std::string error;
        EXPECT_TRUE(DecodeMedia(Path(name), media, error)) << error;
        return media;
    }

    fs::path folder_;
};

TEST_F(VideoExportTest, BadOptionsExitTwoWithOneClearLine) {
    struct TCase {
        const char* Arguments;
        const char* Says;
    };
    const TCase cases[] = {
        {"--video out.mp4 --size 641x360", "odd side"},
        {"--video out.mp4 --size 0x360", "outside 1x1 to 8192x8192"},
        {"--video out.mkv --codec ffv1 --size 8193x100", "outside 1x1 to 8192x8192"},
        {"--video out.mp4 --size large", "--size takes WIDTHxHEIGHT"},
        {"--video out.mp4 --fps 0", "--fps takes a rate above 0"},
        {"--video out.mp4 --fps -30", "--fps takes a rate above 0"},
        {"--video out.mp4 --from 5 --to 5", "is not before --to"},
        {"--video out.mp4 --from 10 --to 3", "is not before --to"},
        {"--video out.mp4 --to 300", "past the end of the production (224 s)"},
        {"--video out.mp4 --from -1", "before the production's start"},
        {"--video out.mp4 --from 1.01 --to 1.05 --fps 10", "no frame at 10 fps"},
        {"--video out.mp4 --codec vp9", "--codec is h264 or ffv1"},
        {"--video out.mp4 --audio mp3", "--audio is aac, flac or pcm"},
        {"--video out.avi", "writes .mp4 or .mkv files"},
        {"--video out.mp4 --audio pcm", "cannot go into a .mp4 file"},
        {"--video out.mp4 --audio flac", "cannot go into a .mp4 file"},
        {"--video out.mp4 --codec ffv1", "cannot go into a .mp4 file"},
        {"--fps 30", "need --video"},
        {"--video out.mp4 --times 5", "does not go with --video"},
        {"--video", "--video"},
        {"--join out.avi part.mkv", "--join writes .mp4 or .mkv files, not 'out.avi'"},
        {"--check-parts", "--check-parts needs the parts to check"},
        {"--check-parts part.mkv --size 64x40", "does not go with --check-parts"},
    };
    for (const TCase& c : cases) {
        const TRun run = RunCommand(std::string(CAPTURE_PATH) + " " + c.Arguments, folder_);
        EXPECT_EQ(run.Status, 2) << c.Arguments;
        EXPECT_NE(run.Errors.find(c.Says), std::string::npos) << c.Arguments << ": " << run.Errors;
        // One line says what is wrong; the usage follows it, as with every tool's bad usage.
        const std::string firstLine = run.Errors.substr(0, run.Errors.find('\n'));
        EXPECT_NE(firstLine.find(c.Says), std::string::npos) << c.Arguments << ": " << run.Errors;
        EXPECT_EQ(run.Errors.find("\nusage: capture"), firstLine.size()) << c.Arguments << ": " << run.Errors;
    }
    EXPECT_FALSE(fs::exists("out.mp4"));
}

TEST_F(VideoExportTest, MissingAssetsAreAnErrorAndLeaveNoFile) {
    fs::create_directories(folder_ / "empty");
    const std::string common = " --video " + Path("out.mkv") + " --codec ffv1 --size 64x40 --to 0.1";
    TRun run = RunCommand(std::string(CAPTURE_PATH) + " --archive " + Path("no-such.plk") + common, folder_);
    EXPECT_EQ(run.Status, 1);
    EXPECT_NE(run.Errors.find("no archive found (looked for " + Path("no-such.plk")), std::string::npos) << run.Errors;
    run = RunCommand(std::string(CAPTURE_PATH) + " --data " + Path("empty") + common, folder_);
    EXPECT_EQ(run.Status, 1);
    EXPECT_NE(run.Errors.find("was not written"), std::string::npos) << run.Errors;
    // A late range too: the run-up before it is not begun.
    run = RunCommand(std::string(CAPTURE_PATH) + " --data " + Path("empty") + " --video " + Path("late.mkv") +
                         " --codec ffv1 --size 64x40 --from 10 --to 10.1",
                     folder_);
    EXPECT_EQ(run.Status, 1);
    EXPECT_NE(run.Errors.find("was not written"), std::string::npos) << run.Errors;
    for (const auto& entry : fs::directory_iterator(folder_))
        EXPECT_EQ(entry.path().extension(), entry.is_directory() ? "" : ".txt") << entry.path();
}

// The lossless sound is dmfplay's render of the same samples, at a rate whose frames hold 735 or
// 736 samples; the file holds exactly the range's frames and samples.
TEST_F(VideoExportTest, LosslessExportHoldsExactlyTheRangeAndDmfplaysSound) {
    const TFrameRate rate{60000, 1001};
    const TFrameRange range = FramesInRange({3, 2}, {5, 2}, rate);
    const int64_t firstSample = FrameSampleStart(range.FirstFrame, rate);
    const int64_t endSample = FrameSampleStart(range.EndFrame, rate);
    ASSERT_EQ(RunCommand(std::string(DMFPLAY_PATH) + " " + TARVEX_MUSIC_MODULE + " --wav " + Path("song.wav") + " --seconds 3",
                  folder_).Status, 0);
    const std::vector<int16_t> song = WavSamples(folder_ / "song.wav");
    ASSERT_GE(int64_t(song.size()), endSample * 2);
    const std::vector<int16_t> expected(song.begin() + firstSample * 2, song.begin() + endSample * 2);

    for (const char* audio : {"flac", "pcm"}) {
        const std::string name = std::string("lossless_") + audio + ".mkv";
        const TRun run = Capture("--video " + Path(name) + " --codec ffv1 --audio " + audio +
                                 " --size 170x100 --fps 60000/1001 --from 1.5 --to 2.5");
        ASSERT_EQ(run.Status, 0) << run.Errors;
        const TDecodedMedia media = Decode(name);
        EXPECT_EQ(media.Format, "matroska,webm");
        ASSERT_EQ(media.Streams.size(), 2u);
        EXPECT_EQ(media.Streams[0].Kind, "video");
        EXPECT_EQ(media.Streams[0].Codec, "ffv1");
        EXPECT_EQ(media.Streams[0].Width, 170);
        EXPECT_EQ(media.Streams[0].Height, 100);
        // Matroska keeps a frame's duration in nanoseconds: the rate reads back within that rounding.
        EXPECT_NEAR(double(media.Streams[0].FrameRateNumerator) / media.Streams[0].FrameRateDenominator, 60000.0 / 1001, 1e-4);
        EXPECT_EQ(media.Streams[1].Kind, "audio");
        EXPECT_EQ(media.Streams[1].Codec, audio == std::string("flac") ? "flac" : "pcm_s16le");
        EXPECT_EQ(media.Streams[1].SampleRate, 44100);
        EXPECT_EQ(media.Streams[1].Channels, 2);
        EXPECT_EQ(int64_t(media.Pictures.size()), range.FrameCount()) << audio;
        EXPECT_EQ(media.SampleFrames, endSample - firstSample) << audio;
        EXPECT_TRUE(media.Samples == expected) << audio << ": the sound differs from dmfplay's";
    }
}

TEST_F(VideoExportTest, TheDefaultFileIsH264AndAacInMp4) {
    const TRun run = Capture("--video " + Path("clip.mp4") + " --size 320x192 --fps 25 --from 2 --to 3");
    ASSERT_EQ(run.Status, 0) << run.Errors;
    const TDecodedMedia media = Decode("clip.mp4");
    EXPECT_EQ(media.Format, "mov,mp4,m4a,3gp,3g2,mj2");
    ASSERT_EQ(media.Streams.size(), 2u);
    EXPECT_EQ(media.Streams[0].Codec, "h264");
    EXPECT_EQ(media.Streams[0].Width, 320);
    EXPECT_EQ(media.Streams[0].Height, 192);
    EXPECT_EQ(media.Streams[0].FrameRateNumerator, 25);
    EXPECT_EQ(media.Streams[0].FrameRateDenominator, 1);
    EXPECT_EQ(media.Streams[1].Codec, "aac");
    EXPECT_EQ(media.Streams[1].SampleRate, 44100);
    EXPECT_EQ(media.Pictures.size(), 25u);
    // AAC codes whole frames of 1024 samples: one second of sound is 44,100 samples, rounded up.
    // The MP4 trims the encoder's priming: just the 44 frames of 1024 samples that hold the second.
    EXPECT_EQ(media.SampleFrames, (44100 + 1023) / 1024 * 1024);
    // Written as Matroska, then made into an MP4: the same pictures as a Matroska export, and no
    // temporary file left.
    ASSERT_EQ(Capture("--video " + Path("clip.mkv") + " --size 320x192 --fps 25 --from 2 --to 3").Status, 0);
    EXPECT_TRUE(media.Pictures == Decode("clip.mkv").Pictures);
    for (const auto& entry : fs::directory_iterator(folder_))
        EXPECT_EQ(entry.path().string().find(".part"), std::string::npos) << entry.path();
}

// The picture of the demo window's 640 x 384 client area at time T is the letterboxed 640 x 376
// view, 4 rows below the top; the video of the same size holds it at the same place. Mesa draws a
// window's framebuffer upside down inside and a framebuffer object upright, so edges and
// interpolated colours may round one step apart in a few pixels: the tolerance is one step in at
// most one value in a thousand.
TEST_F(VideoExportTest, ALosslessFrameIsThePngCaptureOfTheSameTime) {
    const std::string time = kPictureTime;
    ASSERT_EQ(Capture("--times " + time + " -o " + Path("png")).Status, 0);
    std::string pngName;
    for (const auto& entry : fs::directory_iterator(folder_ / "png")) pngName = "png/" + entry.path().filename().string();
    const TDecodedMedia png = Decode(pngName);
    ASSERT_EQ(png.Pictures.size(), 1u);
    ASSERT_EQ(png.Width, 640);
    ASSERT_EQ(png.Height, 376);

    const TRun run = Capture("--video " + Path("frame.mkv") + " --codec ffv1 --audio flac --size 640x384 --fps 2 --from " +
                             time + " --to " + time + ".5");
    ASSERT_EQ(run.Status, 0) << run.Errors;
    const TDecodedMedia video = Decode("frame.mkv");
    ASSERT_EQ(video.Pictures.size(), 1u);
    const std::vector<uint8_t>& frame = video.Pictures[0];
    const size_t row = 640 * 3;
    const std::vector<uint8_t> inner(frame.begin() + 4 * row, frame.begin() + 380 * row);
    ASSERT_EQ(inner.size(), png.Pictures[0].size());
    size_t differing = 0;
    int largest = 0;
    for (size_t i = 0; i < inner.size(); ++i) {
        differing += inner[i] != png.Pictures[0][i];
        largest = std::max(largest, std::abs(int(inner[i]) - int(png.Pictures[0][i])));
    }
    EXPECT_LE(largest, 1);
    EXPECT_LE(differing, inner.size() / 1000);
    // The letterbox bars are the cleared background.
    EXPECT_EQ(std::count(frame.begin(), frame.begin() + 4 * row, 0), std::ptrdiff_t(4 * row));
}

// A range split in two and joined by a stream copy is the range rendered at once, picture for
// picture and sample for sample, even where effects carry state from frame to frame.
TEST_F(VideoExportTest, TwoHalvesJoinedByAStreamCopyAreTheWhole) {
    const std::string common = " --codec ffv1 --audio flac --size 136x80 --fps 30 ";
    const std::string a = kJoinFrom, b = kJoinMiddle, c = kJoinTo;
    for (const auto& [name, from, to] : {std::tuple{"whole.mkv", a, c}, {"first.mkv", a, b}, {"second.mkv", b, c}}) {
        const TRun run = Capture("--video " + Path(name) + common + "--from " + from + " --to " + to);
        ASSERT_EQ(run.Status, 0) << name << ": " << run.Errors;
    }
    std::ofstream(folder_ / "parts.txt") << "file 'first.mkv'\nfile 'second.mkv'\n";
    const TRun join = RunCommand("ffmpeg -nostdin -v error -f concat -safe 0 -i " + Path("parts.txt") + " -c copy " + Path("joined.mkv"), folder_);
    ASSERT_EQ(join.Status, 0) << join.Errors;
    const TDecodedMedia whole = Decode("whole.mkv");
    const TDecodedMedia joined = Decode("joined.mkv");
    const TDecodedMedia first = Decode("first.mkv");
    EXPECT_GT(first.Pictures.size(), 0u);
    EXPECT_LT(first.Pictures.size(), whole.Pictures.size());
    ASSERT_EQ(joined.Pictures.size(), whole.Pictures.size());
    for (size_t i = 0; i < whole.Pictures.size(); ++i) EXPECT_TRUE(joined.Pictures[i] == whole.Pictures[i]) << "frame " << i;
    EXPECT_EQ(joined.Samples.size(), whole.Samples.size());
    EXPECT_TRUE(joined.Samples == whole.Samples);
    // The pictures move: equal frames are not a frozen picture.
    EXPECT_FALSE(whole.Pictures.front() == whole.Pictures.back());
}

// Ctrl+C in the middle: exit 130, the final name never written, the frames done kept playable, in
// Matroska whatever the final container (a half-written MP4 does not play).
TEST_F(VideoExportTest, AnInterruptKeepsTheWholeFramesUnderAPartialName) {
    struct TCase {
        const char* Output;
        const char* Video;
        const char* Audio;
        // AAC codes whole frames of 1024 samples, and Matroska keeps the encoder's priming frame.
        int64_t AudioPadding;
    };
    for (const TCase& c : {TCase{"long.mkv", "ffv1", "flac", 0}, TCase{"long.mp4", "h264", "aac", 2048}}) {
        SCOPED_TRACE(c.Output);
        const std::string output = Path(c.Output);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const std::string errors = Path("interrupt.txt");
            std::freopen(errors.c_str(), "w", stderr);
            ::execl(CAPTURE_PATH, CAPTURE_PATH, "--archive", TARVEX_DATA_ARCHIVE, "--video", output.c_str(), "--codec",
                    c.Video, "--audio", c.Audio, "--size", "160x96", "--fps", "30", "--to", "200",
                    static_cast<char*>(nullptr));
            ::_exit(127);
        }
        // Interrupted once the file under its temporary name has grown past its header.
        const std::string temporary = TemporaryOf(output, child);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        std::error_code error;
        while (std::chrono::steady_clock::now() < deadline && !(fs::file_size(temporary, error) > 65536 && !error))
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ::kill(child, SIGINT);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 130);
        EXPECT_FALSE(fs::exists(output));
        EXPECT_FALSE(fs::exists(temporary));
        const TDecodedMedia partial = Decode("long.partial.mkv");
        EXPECT_EQ(partial.Format, "matroska,webm");
        EXPECT_GT(partial.Pictures.size(), 0u);
        EXPECT_LT(partial.Pictures.size(), 6000u);
        // The sound stops with the last whole frame: its samples are those of the frames kept.
        const int64_t samples = FrameSampleStart(int64_t(partial.Pictures.size()), {30, 1});
        EXPECT_GE(partial.SampleFrames, samples);
        EXPECT_LE(partial.SampleFrames, samples + c.AudioPadding);
        std::ifstream errors(folder_ / "interrupt.txt");
        const std::string text((std::istreambuf_iterator<char>(errors)), std::istreambuf_iterator<char>());
        EXPECT_NE(text.find("interrupted; " + Path("long.partial.mkv") + " holds the first " +
                            std::to_string(partial.Pictures.size()) + " of 6000 frames"),
                  std::string::npos)
            << text;
        fs::remove(Path("long.partial.mkv"));
    }
}

// Four parts of a range that starts at 0 and passes the fire (45-50 s) and the jet (95-101 s) at
// 2 frames a second: the last part starts 76 s in, so its run-up moves the effects on without
// drawing from 0.5 s to 44 s (its last 64 frames, 32 s, are drawn). Each part's frames are the
// one-machine export's, and the join is that export. (That advancing the fire and the jet equals
// drawing them is checked by their own tests.)
TEST_F(VideoExportTest, PartsAreTheWholeExportsFramesAndTheirJoinIsTheWhole) {
    const std::string common = " --codec ffv1 --audio flac --size 136x80 --fps 2 --to 101 ";
    ASSERT_EQ(Capture("--video " + Path("whole.mkv") + common).Status, 0);
    for (const char* k : {"1", "2", "3", "4"}) {
        const TRun run = Capture("--video " + Path(std::string("part") + k + ".mkv") + common + "--part " + k + "/4");
        ASSERT_EQ(run.Status, 0) << k << ": " << run.Errors;
    }
    const TDecodedMedia whole = Decode("whole.mkv");
    ASSERT_EQ(whole.Pictures.size(), 202u);
    size_t at = 0;
    for (const auto& [name, frames] : {std::pair{"part1.mkv", 51u}, {"part2.mkv", 51u}, {"part3.mkv", 50u}, {"part4.mkv", 50u}}) {
        const TDecodedMedia part = Decode(name);
        ASSERT_EQ(part.Pictures.size(), frames) << name;
        for (size_t i = 0; i < frames; ++i)
            EXPECT_TRUE(part.Pictures[i] == whole.Pictures[at + i]) << name << " frame " << i << " (of the whole " << at + i << ")";
        at += frames;
    }
    // In any order.
    const TRun join = Capture("--join " + Path("joined.mkv") + " " + Path("part3.mkv") + " " + Path("part1.mkv") + " " +
                              Path("part4.mkv") + " " + Path("part2.mkv"));
    ASSERT_EQ(join.Status, 0) << join.Errors;
    const TDecodedMedia joined = Decode("joined.mkv");
    ASSERT_EQ(joined.Pictures.size(), whole.Pictures.size());
    for (size_t i = 0; i < whole.Pictures.size(); ++i) EXPECT_TRUE(joined.Pictures[i] == whole.Pictures[i]) << "frame " << i;
    EXPECT_EQ(joined.SampleFrames, whole.SampleFrames);
    EXPECT_TRUE(joined.Samples == whole.Samples) << "the joined sound differs from the export's";
    EXPECT_FALSE(whole.Pictures[100] == whole.Pictures[190]);
}

// A data folder with a production file of its own: the built content with the built-in production
// cut short (fade at 1 s, end at 2 s). The export runs to that end without --to and refuses one past
// it; the join mixes that production's song with its fade, as the export does.
TEST_F(VideoExportTest, AProductionOfItsOwnSetsTheRangeAndTheFadeOfExportAndJoin) {
    const fs::path content = fs::path(TARVEX_MUSIC_MODULE).parent_path(), data = folder_ / "short";
    fs::create_directories(data);
    for (const fs::directory_entry& entry : fs::directory_iterator(content))
        if (entry.path().filename() != "production.txt") fs::create_symlink(entry.path(), data / entry.path().filename());
    {
        std::ifstream in(content / "production.txt");
        std::ofstream out(data / "production.txt");
        for (std::string line; std::getline(in, line);) {
            if (line.rfind("fade ", 0) == 0) line = "fade 1";
            if (line.rfind("end ", 0) == 0) line = "end 2";
            out << line << "\n";
        }
    }
    const std::string capture = std::string(CAPTURE_PATH) + " --data " + data.string() + "/ ";
    const std::string common = " --codec ffv1 --audio flac --size 68x40 --fps 10 ";
    const TRun late = RunCommand(capture + "--video " + Path("late.mkv") + common + "--to 3", folder_);
    EXPECT_EQ(late.Status, 2);
    EXPECT_NE(late.Errors.find("--to 3 is past the end of the production (2 s)"), std::string::npos) << late.Errors;
    ASSERT_EQ(RunCommand(capture + "--video " + Path("whole.mkv") + common, folder_).Status, 0);
    for (const char* k : {"1", "2"})
        ASSERT_EQ(RunCommand(capture + "--video " + Path(std::string("part") + k + ".mkv") + common + "--part " + k + "/2", folder_).Status, 0) << k;
    const TRun join = RunCommand(capture + "--join " + Path("joined.mkv") + " " + Path("part1.mkv") + " " + Path("part2.mkv"), folder_);
    ASSERT_EQ(join.Status, 0) << join.Errors;
    const TDecodedMedia whole = Decode("whole.mkv"), joined = Decode("joined.mkv");
    EXPECT_EQ(whole.Pictures.size(), 20u);
    EXPECT_EQ(whole.SampleFrames, 2 * 44100);
    EXPECT_TRUE(joined.Samples == whole.Samples) << "the joined sound is not the export's (song or fade)";
}

// What a join refuses: one line naming the first problem, exit 1, no file, no temporary.
TEST_F(VideoExportTest, AJoinRefusesPartsThatAreNotOneExportsParts) {
    const std::string common = " --codec ffv1 --audio flac --size 68x40 ";
    const std::string range = "--fps 10 --from 3 --to 4 ";
    for (const auto& [name, extra] : {std::pair{"a1.mkv", range + "--part 1/3"}, {"a2.mkv", range + "--part 2/3"},
                                      {"a3.mkv", range + "--part 3/3"}, {"b2.mkv", range + "--part 2/2"},
                                      {"fast.mkv", "--fps 20 --from 3 --to 4 --part 2/3"}, {"whole.mkv", range},
                                      {"late3.mkv", "--fps 10 --from 2.8 --to 3.8 --part 3/3"}}) {
        const TRun run = Capture("--video " + Path(name) + common + extra);
        ASSERT_EQ(run.Status, 0) << name << ": " << run.Errors;
    }
    {
        // Cut short: the frames at its end are gone.
        const uintmax_t size = fs::file_size(Path("a3.mkv"));
        fs::copy_file(Path("a3.mkv"), Path("cut.mkv"));
        fs::resize_file(Path("cut.mkv"), size / 2);
    }
    std::ofstream(Path("text.mkv")) << "not a video\n";
    ASSERT_EQ(::mkfifo(Path("pipe.mkv").c_str(), 0600), 0);  // nobody ever writes to it
    struct TCase {
        std::vector<std::string> Parts;
        std::string Line;
    };
    const TCase cases[] = {
        {{"a1.mkv", "a3.mkv"}, "frames 34-36 are missing between " + Path("a1.mkv") + " and " + Path("a3.mkv")},
        {{"a1.mkv", "a2.mkv"}, "part 3 of 3 is missing"},
        {{"a1.mkv", "a2.mkv", "late3.mkv"}, Path("a2.mkv") + " and " + Path("late3.mkv") + " overlap"},
        {{"a1.mkv", "b2.mkv", "a3.mkv"}, Path("b2.mkv") + ": a part of 2, not of 3"},
        {{"a1.mkv", "a2.mkv", "a2.mkv", "a3.mkv"}, "are both part 2 of 3"},
        {{"a1.mkv", "fast.mkv", "a3.mkv"}, Path("fast.mkv") + ": 20 fps, not 10"},
        {{"a1.mkv", "a2.mkv", "cut.mkv"}, Path("cut.mkv") + ": damaged"},
        {{"whole.mkv"}, Path("whole.mkv") + ": not a part of an export"},
        {{"a1.mkv", "text.mkv"}, Path("text.mkv") + ": cannot be read as a video file"},
        {{"a1.mkv", "pipe.mkv"}, Path("pipe.mkv") + ": is a pipe, not a regular file"},
    };
    for (const TCase& c : cases) {
        std::string command = "--join " + Path("joined.mkv");
        for (const std::string& part : c.Parts) command += " " + Path(part);
        const TRun run = Capture(command);
        EXPECT_EQ(run.Status, 1) << command;
        EXPECT_NE(run.Errors.find(c.Line), std::string::npos) << run.Errors;
        EXPECT_EQ(std::count(run.Errors.begin(), run.Errors.end(), '\n'), 1) << run.Errors;
        EXPECT_FALSE(fs::exists(Path("joined.mkv"))) << command;
    }
    for (const auto& entry : fs::directory_iterator(folder_))
        EXPECT_EQ(entry.path().string().find(".part"), std::string::npos) << entry.path();

    // Each part on its own, as the join checks it: the good ones say what they are, the bad ones why not.
    const TRun checked = Capture("--check-parts " + Path("a2.mkv") + " " + Path("cut.mkv") + " " + Path("whole.mkv") +
                                 " " + Path("a3.mkv"));
    EXPECT_EQ(checked.Status, 1);
    EXPECT_EQ(checked.Output, Path("a2.mkv") + ": part 2 of 3, frames 34-36\n" + Path("a3.mkv") + ": part 3 of 3, frames 37-39\n");
    EXPECT_NE(checked.Errors.find("capture: " + Path("cut.mkv") + ": damaged"), std::string::npos) << checked.Errors;
    EXPECT_NE(checked.Errors.find("capture: " + Path("whole.mkv") + ": not a part of an export"), std::string::npos)
        << checked.Errors;
    EXPECT_EQ(Capture("--check-parts " + Path("a1.mkv")).Status, 0);
    // A part of no frames, and a part in a container without the description, are refused before rendering.
    EXPECT_EQ(Capture("--video " + Path("many.mkv") + common + range + "--part 1/11").Status, 2);
    EXPECT_EQ(Capture("--video " + Path("p.mp4") + " --size 68x40 --from 3 --to 4 --part 1/2").Status, 2);
}

// A killed export's temporary file goes with the next export to that name, a live run's stays; a
// missing folder is named as the output's.
TEST_F(VideoExportTest, TemporariesOfDeadRunsGoAndAMissingFolderNamesTheOutput) {
    pid_t dead = 0;
    for (pid_t pid = 4000000; pid > 1000; pid -= 997)
        if (::kill(pid, 0) != 0 && errno == ESRCH) {
            dead = pid;
            break;
        }
    ASSERT_GT(dead, 0);
    const std::string abandoned = TemporaryOf(Path("clip.mp4"), dead);
    const std::string alive = TemporaryOutputName(Path("clip.mp4"));
    const std::string other = TemporaryOf(Path("other.mp4"), dead);
    // A dead pid of another machine sharing the folder: that machine's own export may be running.
    const std::string elsewhere = Path("clip.mp4.another-node." + std::to_string(dead) + ".part");
    for (const std::string& name : {abandoned, alive, other, elsewhere}) std::ofstream(name) << "left over";
    const TRun run = Capture("--video " + Path("clip.mp4") + " --size 68x40 --fps 10 --from 3 --to 3.5");
    ASSERT_EQ(run.Status, 0) << run.Errors;
    EXPECT_FALSE(fs::exists(abandoned));
    EXPECT_TRUE(fs::exists(alive));
    EXPECT_TRUE(fs::exists(other));
    EXPECT_TRUE(fs::exists(elsewhere));
    const TDecodedMedia clip = Decode("clip.mp4");
    EXPECT_EQ(clip.Format.find("mp4") != std::string::npos, true) << clip.Format;
    EXPECT_EQ(clip.Pictures.size(), 5u);

    const std::string missing = Path("no/such/clip.mkv");
    const TRun refused = Capture("--video " + missing + " --size 68x40 --from 3 --to 3.5");
    EXPECT_EQ(refused.Status, 1);
    EXPECT_EQ(refused.Errors, "capture: cannot write " + missing + ": there is no folder " + Path("no/such") + "\n");
}

}  // namespace

// The export, its parts and their join on the second renderer: the parts are the whole export's
// frames, the join is the whole, and its pictures are the system's OpenGL's within the stills'
// bounds (mean difference at most 0.5 levels, at most 0.1 % of the values more than 8 apart).
TEST_F(VideoExportTest, OnTheEsRendererPartsAndJoinAreTheWholeAndItsPicturesTheSystemsOpenGLs) {
    if (!TARVEX_GLES3_RENDERER) GTEST_SKIP() << "this build draws with gl1 only";
    const std::string common = " --codec ffv1 --audio flac --size 320x188 --fps 2 --from 94 --to 97 ";
    ASSERT_EQ(Capture("--renderer gles3 --video " + Path("whole.mkv") + common).Status, 0);
    ASSERT_EQ(Capture("--video " + Path("gl1.mkv") + common).Status, 0);
    for (const char* k : {"1", "2"}) {
        const TRun run = Capture("--renderer gles3 --video " + Path(std::string("part") + k + ".mkv") + common + "--part " + k + "/2");
        ASSERT_EQ(run.Status, 0) << k << ": " << run.Errors;
    }
    const TRun join = Capture("--join " + Path("joined.mkv") + " " + Path("part1.mkv") + " " + Path("part2.mkv"));
    ASSERT_EQ(join.Status, 0) << join.Errors;
    const TDecodedMedia whole = Decode("whole.mkv");
    const TDecodedMedia joined = Decode("joined.mkv");
    const TDecodedMedia gl1 = Decode("gl1.mkv");
    ASSERT_EQ(whole.Pictures.size(), 6u);
    ASSERT_EQ(joined.Pictures.size(), whole.Pictures.size());
    ASSERT_EQ(gl1.Pictures.size(), whole.Pictures.size());
    for (size_t i = 0; i < whole.Pictures.size(); ++i) {
        EXPECT_TRUE(joined.Pictures[i] == whole.Pictures[i]) << "frame " << i;
        double total = 0;
        size_t far = 0;
        for (size_t v = 0; v < whole.Pictures[i].size(); ++v) {
            const int difference = std::abs(int(whole.Pictures[i][v]) - int(gl1.Pictures[i][v]));
            total += difference;
            far += difference > 8;
        }
        const double count = double(whole.Pictures[i].size());
        EXPECT_LE(total / count, 0.5) << "frame " << i;
        EXPECT_LE(double(far) / count, 0.001) << "frame " << i;
    }
    EXPECT_TRUE(joined.Samples == gl1.Samples) << "the sound does not depend on the renderer";
}
