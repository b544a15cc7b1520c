// Edit mode's control socket: the socket unit on its own (its mode, what it refuses and takes
// over, one client at a time, long lines, a client that goes away), and the protocol served by
// the frame loop on a small timeline (edits, undo, save, frame, state, and malformed lines that
// change nothing).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "common/Stream.h"
#include "effects/Effect.h"
#include "engine/Clock.h"
#include "platform/LocalSocket.h"
#include "platform/StopSignals.h"
#include "engine/Console.h"
#include "timeline/TimelineSave.h"
#include "shell/ControlServer.h"
#include "shell/DemoWindow.h"
#include "shell/EditHooks.h"
#include "shell/EditMode.h"
#include "support/DemoWindowTest.h"
#include "support/GLRecorder.h"
#include "timeline/ParameterFile.h"
#include "timeline/ParameterFileText.h"

namespace {

namespace fs = std::filesystem;

// The process number in the name keeps two runs of the test program at the same time apart. Within
// one run a tag gives the same path each time, so tests clear what may be left there before they
// use it.
fs::path TestPath(const std::string& tag) {
    return fs::temp_directory_path() / ("tarvex_control_" + tag + "_" + std::to_string(getpid()));
}

// A blocking client of the socket at `path`; -1 when it cannot connect.
int Connect(const fs::path& path) {
    // A connection to a listening local socket succeeds as soon as it is queued, before the
    // listener accepts it. That lets a test connect and then poll the listener on the same thread.
    const int descriptor = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The address was zeroed and at most one byte less than the field is copied, so the path stays
    // null terminated.
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    if (::connect(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(descriptor);
        return -1;
    }
    return descriptor;
}

// The flag turns a send to a closed peer into a failed check, where the default would be a SIGPIPE
// that ends the test program. The assertion leaves just this function: the calling test goes on.
void SendText(int descriptor, const std::string& text) {
    ASSERT_EQ(::send(descriptor, text.data(), text.size(), MSG_NOSIGNAL), ssize_t(text.size()));
}

// What has arrived on the client so far, without waiting.
std::string Received(int descriptor) {
    std::string text;
    char buffer[4096];
    // The loop ends on 0 (the peer closed) as well as on -1 (nothing waiting, or an error), so the
    // caller gets the bytes read up to then and cannot tell these cases apart.
    ssize_t got;
    while ((got = ::recv(descriptor, buffer, sizeof buffer, MSG_DONTWAIT)) > 0) text.append(buffer, size_t(got));
    return text;
}

// Polls the listener until `count` lines arrived (or a second passed).
std::vector<platform::TSocketLine> PollLines(platform::TLocalListener& listener, size_t count) {
    std::vector<platform::TSocketLine> lines;
    // At most 200 polls with 5 ms between them. One poll may bring several lines, so the result
    // can hold more than were asked for; on a timeout it holds fewer, which is why callers check
    // the size.
    for (int i = 0; i < 200 && lines.size() < count; ++i) {
        for (auto& line : listener.Poll()) lines.push_back(std::move(line));
        if (lines.size() < count) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return lines;
}

}  // namespace

// One path goes through three states in turn: in use by a live listener, left behind by a closed
// socket, and taken by a regular file. Each step relies on the state the one before it left.
TEST(LocalSocket, MadePrivateAndNeverReplacingWhatIsNotAStaleSocketOfOurs) {
    const fs::path path = TestPath("listen");
    fs::remove(path);
    std::string error;
    {
        // The block ends the listener's life before the check that its socket file is gone.
        platform::TLocalListener listener;
        ASSERT_TRUE(listener.Listen(path.string(), error)) << error;
        // lstat does not follow links, so the type and mode checked are those of the entry at the
        // path itself.
        struct stat info {};
        ASSERT_EQ(::lstat(path.c_str(), &info), 0);
        EXPECT_TRUE(S_ISSOCK(info.st_mode));
        EXPECT_EQ(info.st_mode & 0777, 0600u);
        // While it listens, a second listener on the path is refused.
        platform::TLocalListener second;
        EXPECT_FALSE(second.Listen(path.string(), error));
        EXPECT_NE(error.find("another program is listening"), std::string::npos) << error;
    }
    EXPECT_FALSE(fs::exists(path));  // removed when done

    // A stale socket (bound, never removed, nobody listening) is taken over.
    {
        // Binding creates the socket file and closing the descriptor does not remove it, which
        // leaves exactly what a program that died would leave.
        const int stale = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        ASSERT_EQ(::bind(stale, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ::close(stale);
        // This listener must be gone before the next step: its destructor removes the socket file,
        // so that the stream below can create a regular file at the same path.
        platform::TLocalListener listener;
        EXPECT_TRUE(listener.Listen(path.string(), error)) << error;
    }
    // A regular file is never replaced.
    std::ofstream(path) << "keep me";
    platform::TLocalListener listener;
    EXPECT_FALSE(listener.Listen(path.string(), error));
    EXPECT_NE(error.find("is not a socket"), std::string::npos) << error;
    // Reading the text back shows that the refused attempt neither replaced nor emptied the file.
    std::ifstream in(path);
    std::string kept;
    std::getline(in, kept);
    EXPECT_EQ(kept, "keep me");
    // The refused listener does not own the file, so the test removes it itself.
    fs::remove(path);
}

// A single listener is taken through the life of several clients, with the polls made by hand, so
// the test decides when a connection, a line or a close is noticed.
TEST(LocalSocket, OneClientLinesBoundedAndAGoneClientsHalfLineDropped) {
    const fs::path path = TestPath("lines");
    fs::remove(path);
    platform::TLocalListener listener;
    std::string error;
    ASSERT_TRUE(listener.Listen(path.string(), error)) << error;

    const int client = Connect(path);
    ASSERT_GE(client, 0);
    // The poll is what accepts the waiting connection; until then the client is merely queued.
    listener.Poll();
    ASSERT_TRUE(listener.Connected());
    // A second client is told and closed.
    const int other = Connect(path);
    ASSERT_GE(other, 0);
    // The same call accepts the second client, sends it the refusal and hangs up, while the first
    // one stays connected.
    listener.Poll();
    std::string told;
    // Waits up to half a second (100 times 5 ms) for a whole line, adding up the pieces in case
    // the text arrives in parts.
    for (int i = 0; i < 100 && told.find('\n') == std::string::npos; ++i) {
        told += Received(other);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(told, "error: another client is connected\n");
    ::close(other);

    // Lines in pieces, a CR LF line, and a line past the bound (answered once, its rest skipped).
    SendText(client, "sta");
    // Four lines are due: "state" joined from its two pieces, "seek 1" without its carriage
    // return, one entry marked too long for all the x characters, and "pause". The last one shows
    // that reading picks up again at the line end after the long line.
    SendText(client, "te\nseek 1\r\n" + std::string(platform::kLocalSocketMaxLine + 10, 'x') + "\npause\n");
    const auto lines = PollLines(listener, 4);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].Text, "state");
    EXPECT_EQ(lines[1].Text, "seek 1");
    EXPECT_TRUE(lines[2].TooLong);
    EXPECT_FALSE(lines[3].TooLong);
    EXPECT_EQ(lines[3].Text, "pause");
    // Send adds the line end itself: "ok" goes in and the client reads "ok\n".
    listener.Send("ok");
    std::string answer;
    for (int i = 0; i < 100 && answer.empty(); ++i) answer = Received(client);
    EXPECT_EQ(answer, "ok\n");

    // A client that goes away in the middle of a line: the half line is not a command, and the
    // next client starts afresh.
    SendText(client, "undo");
    ::close(client);
    // With no line to return, this polls for the full second, which also gives the listener time
    // to notice the close that the next check depends on.
    EXPECT_TRUE(PollLines(listener, 1).empty());
    EXPECT_FALSE(listener.Connected());
    const int next = Connect(path);
    ASSERT_GE(next, 0);
    SendText(next, "redo\n");
    // Had the half line been kept, this would read "undoredo".
    const auto after = PollLines(listener, 1);
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0].Text, "redo");
    ::close(next);
}

// Each row goes through the splitter alone, with no socket, and compares either the words or the
// reason for the refusal.
TEST(ControlProtocol, SplitsWordsAndQuotedNames) {
    struct TCase {
        const char* Line;
        std::vector<std::string> Words;  // empty with Error set: refused
        const char* Error;
    };
    const std::vector<TCase> cases = {
        {"key \"Camera 1\" \"X-Position\" 1.5 -2", {"key", "Camera 1", "X-Position", "1.5", "-2"}, ""},
        {"  seek\t3  ", {"seek", "3"}, ""},
        {"value \"a \\\"b\\\" \\\\\" \"\" 0", {"value", "a \"b\" \\", "", "0"}, ""},
        {"key \"unfinished", {}, "unfinished quote"},
        {"key \"a\"b", {}, "a closing quote must end the word"},
        {"key a\"b\"", {}, "a quote inside a word"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Line);
        std::vector<std::string> words;
        std::string error;
        const bool ok = SplitCommandLine(c.Line, words, error);
        // An empty Error marks a row that must be accepted. On refusal the words are not compared,
        // so nothing is promised about their content then.
        EXPECT_EQ(ok, std::string(c.Error).empty());
        if (ok) EXPECT_EQ(words, c.Words);
        else EXPECT_EQ(error, c.Error);
    }
}

namespace {

// An effect with one track, "Height" of -10 .. 10 m, from 0 s to 20 s with keys at 0 s (0 m) and
// 20 s (10 m).
class TProbeEffect : public TEffect {
public:
    TProbeEffect() {
        Name = "Probe";
        StartTime = 0;
        // Effect times are in tenths of a second, so 200 is 20 s.
        EndTime = 200;
        auto height = std::make_unique<TEffectParameter>("Height", -10.0f, 10.0f, "m");
        height->TrackStart = 0;
        height->TrackEnd = 200;
        // KeyCount counts the real keys, which sit at 1 to KeyCount. The slots on either side,
        // here 0 and 3, repeat the first and last key.
        height->KeyCount = 2;
        // A key holds a position of 25 units per second and a value in percent of the range. So 50
        // percent of -10 .. 10 is 0 m, and in the next line position 500 is 20 s and 100 percent
        // is 10 m.
        height->Keys[1] = {0, 50};
        height->Keys[2] = {500, 100};
        height->Keys[0] = height->Keys[1];
        height->Keys[3] = height->Keys[2];
        Parameters.Add(std::move(height));
    }
};

// Active through the whole run: talks to the socket at every frame drawn.
class TDriverEffect : public TEffect {
public:
    // May be empty, and then a frame does nothing here. Tests put in lambdas that refer to their
    // local variables, so they clear it again before those variables go out of scope.
    std::function<void(float time)> OnRender;
    void Render(float time) override {
        if (OnRender) OnRender(time);
    }
};

// The picture the stubbed GL hands out: a 4 x 2 view, bottom row first as GL reads it.
constexpr int kViewWidth = 4, kViewHeight = 2;

// Sets up a form with two effects, a probe to edit and a driver that runs test code inside each
// drawn frame. Client and server thus take turns on one thread: the driver sends and receives
// during drawing, and the frame loop serves the socket between those calls.
class ControlSocketTest : public DemoWindowTest {
protected:
    // Edit mode with the control socket, as Talk starts it.
    TEditModeSettings edit_;

public:
    void SetUp() override {
        DemoWindowTest::SetUp();
        // Only the viewport query is answered; for other names the caller's values are left as
        // they were.
        GL.glGetIntegerv = [](GLenum name, GLint* values) {
            if (name != GL_VIEWPORT) return;
            values[0] = 0;
            values[1] = 0;
            values[2] = kViewWidth;
            values[3] = kViewHeight;
        };
        // Each byte is its own index, 0 to 31 for the 4 x 2 view at four bytes a pixel. No two
        // bytes are alike, so a swapped row, pixel or colour channel shows in the saved picture.
        // The call is recorded for a test that counts the reads.
        GL.glReadPixels = [](GLint, GLint, GLsizei width, GLsizei height, GLenum, GLenum, void* pixels) {
            TGLRecorder::Current->Record("glReadPixels");
            auto* bytes = static_cast<uint8_t*>(pixels);
            for (int i = 0; i < width * height * 4; ++i) bytes[i] = uint8_t(i);
        };
        UseFixedStepClock(10.0);
        folder_ = TestPath("data");
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        driver_ = &AddEffect(std::make_unique<TDriverEffect>());
        auto probe = std::make_unique<TProbeEffect>();
        // The plain pointer is taken before ownership moves to the list, as the unique pointer is
        // empty afterwards. Tests use it to look at the effect directly.
        probe_ = probe.get();
        EffectList->Add(std::move(probe));  // keeps its own start and end
        socket_ = TestPath("socket");
        fs::remove(socket_);
        // The trailing slash is part of the folder's name as the form knows it, and it comes back
        // in the answer to save.
        form_->Assets = TAssetSource::Folder(folder_.string() + "/");
        edit_.ControlPath = socket_.string();
    }
    // The client's end is closed first, and the folder goes last, after the base class has taken
    // down the form that works on it.
    void TearDown() override {
        if (client_ >= 0) ::close(client_);
        DemoWindowTest::TearDown();
        fs::remove_all(folder_);
    }

    // Runs edit mode: connects at the first frame, sends `lines` one by one, each after the last
    // one's answer came, and quits once every answer is in (or after 100 frames).
    std::vector<std::string> Talk(const std::vector<std::string>& lines) {
        // Answers come in pieces of any size: pending keeps the unfinished tail between frames,
        // and answers holds the complete lines without their line ends.
        std::vector<std::string> answers;
        std::string pending;
        size_t sent = 0;
        int frames = 0;
        driver_->OnRender = [&](float) {
            // Frames without an edit session have nothing to talk to, and they do not count
            // towards the limit below.
            if (!EditSessionOf(*form_)) return;
            // Past 400 frames the run is ended, so a missing answer shows up as too few answers in
            // the caller's size check and does not hang the test.
            if (++frames > 400) form_->RequestQuit();
            // A failed connection leaves -1, so the next frame tries again.
            if (client_ < 0) client_ = Connect(socket_);
            if (client_ < 0) return;
            pending += Received(client_);
            // Takes out every complete line. Erasing up to end + 1 drops the line end too, and
            // whatever follows the last one stays for the next frame.
            for (size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1))
                answers.push_back(pending.substr(0, end));
            if (answers.size() == lines.size()) {
                form_->RequestQuit();
            } else if (sent == answers.size() && sent < lines.size()) {
                SendText(client_, lines[sent++] + "\n");
            }
        };
        // The driver must be in place before Go, which runs the whole loop and returns when it has
        // ended.
        UseEditMode(*form_, edit_);
        form_->Go();
        // The lambda refers to this function's locals and must not outlive them.
        driver_->OnRender = nullptr;
        // A quit ends the loop before the frame that would have read its answer: read it here.
        if (client_ >= 0) {
            pending += Received(client_);
            for (size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1))
                answers.push_back(pending.substr(0, end));
        }
        return answers;
    }

    TGLRecorder recorder_;
    fs::path folder_, socket_;
    TProbeEffect* probe_ = nullptr;
    TDriverEffect* driver_ = nullptr;
    // -1 means not connected. A test that runs a second session closes the descriptor and puts
    // this back to -1, which makes Talk connect again.
    int client_ = -1;
};

// Turns the saved binary file into text, so that tests can look for its times and keys in readable
// form. It reads from disk, so it shows what was really saved and not what is in memory.
std::string SavedProbeText(const fs::path& folder) {
    TFileStream stream((folder / "Probe.dat").string(), TFileStream::TMode::OpenRead);
    return ParameterFileToText(ReadParameterFile(stream, "Probe.dat"));
}

}  // namespace

TEST_F(ControlSocketTest, MalformedAndRefusedLinesChangeNothing) {
    // Each expected text is the beginning of the answer. The rows run in one session, so the last
    // one, state, would show any time change or edit that an earlier row had let through.
    const std::vector<std::pair<std::string, std::string>> table = {
        {"", "error: empty line"},
        {"jump 3", "error: unknown command \"jump\""},
        {"seek", "error: usage: seek SECONDS"},
        {"seek three", "error: not a number: three"},
        {"seek nan", "error: not a number: nan"},
        {"seek -1", "error: outside the timeline"},
        {"key \"Probe\" \"Height\" 5", "error: usage: key \"EFFECT\" \"TRACK\" SECONDS VALUE"},
        {"key \"Nope\" \"Height\" 5 1", "error: no effect \"Nope\""},
        {"key \"Probe\" \"Depth\" 5 1", "error: effect \"Probe\" has no track \"Depth\""},
        {"key \"Probe\" \"Height\" 5 10.5", "error: value 10.5 is outside \"Height\"'s range -10 .. 10"},
        {"key \"Probe\" \"Height\" 25 1", "error: time 25 s is outside \"Probe\"'s span 0 .. 20 s"},
        {"key \"Probe\" \"Height\" 5 1e999", "error: not a number: 1e999"},
        {"key \"Probe \"Height\" 5 1", "error: a closing quote must end the word"},
        {"delete-key \"Probe\" \"Height\" 5", "error: no key at 5 s"},
        {"retime \"Probe\" 3 2", "error: the start must be at least 0 and before the end"},
        {"retime \"Probe\" 0.05 2", "error: start and end are kept in tenths of a second"},
        {"value \"Probe\" \"Height\" 30", "error: 30 s is outside the effect"},
        {"frame picture.jpg", "error: the path must end in .png"},
        {"undo", "error: nothing to undo"},
        {"redo", "error: nothing to redo"},
        {"recover", "error: nothing to recover"},
        {"state", "ok time 0.000 paused unsaved 0"},
    };
    std::vector<std::string> lines;
    for (const auto& row : table) lines.push_back(row.first);
    // The probe in its file form serves as a fingerprint: comparing the bytes before and after
    // covers its times, keys and values at once.
    const auto before = WriteParameterFile(*probe_);
    const std::vector<std::string> answers = Talk(lines);
    ASSERT_EQ(answers.size(), table.size());
    for (size_t i = 0; i < table.size(); ++i)
        EXPECT_EQ(answers[i].rfind(table[i].second, 0), 0u) << table[i].first << " -> " << answers[i];
    EXPECT_EQ(WriteParameterFile(*probe_), before);
    EXPECT_FALSE(fs::exists(folder_ / "Probe.dat"));
}

TEST_F(ControlSocketTest, EditsUndoSaveAndTheFrameGoThroughTheSession) {
    const fs::path picture = folder_ / "at5.png";
    // The commands build on each other. The first two key commands leave one key at 5 s with -2.5
    // m, and undo takes back the retime. After save, deleting the key and undoing that returns to
    // the saved state, hence 0 unsaved.
    const std::vector<std::string> answers = Talk({
        "key \"Probe\" \"Height\" 5 -5",          // a new key at 5 s
        "value \"Probe\" \"Height\" 5",
        "key \"Probe\" \"Height\" 5 -2.5",        // the same time: the key takes the value
        "retime \"Probe\" 0 21",
        "undo",
        "state",
        "save",
        "delete-key \"Probe\" \"Height\" 5",
        "undo",
        "seek 5",
        "frame \"" + picture.string() + "\"",
        "value \"Probe\" \"Height\" 10",
        "state",
    });
    // The unsaved number counts effects, not edits: after the first undo two key edits are still
    // in place, yet the answer is 1.
    const std::vector<std::string> expected = {
        "ok key 2 of 3",  // counted from 1, as the overlay counts them
        "ok -5",
        "ok key 2 of 3",
        "ok retime 0 21",
        "ok undo, 1 unsaved",
        "ok time 0.000 paused unsaved 1",
        "ok saved 1 effect into " + folder_.string() + "/",
        "ok deleted, 2 keys left",
        "ok undo, 0 unsaved",
        "ok seek 5",
        "ok frame " + picture.string(),
        "",  // a third of the way from -2.5 m at 5 s to 10 m at 20 s
        "ok time 5.000 paused unsaved 0",
    };
    ASSERT_EQ(answers.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        if (i == 11) continue;  // checked below against the track itself
        EXPECT_EQ(answers[i], expected[i]) << i;
    }
    // Nine significant digits are enough to tell any two float values apart, so this text must
    // match the one the server made from the same track.
    EXPECT_EQ(answers[11], "ok " + [&] {
        char text[40];
        std::snprintf(text, sizeof text, "%.9g", double(probe_->Parameters.Items(0).ValueAt(100.0f)));
        return std::string(text);
    }());
    // Track times are in tenths of a second, so 100 is 10 s. One third of the way from -2.5 to 10
    // is -2.5 + 12.5 / 3 = 1.6667. This check does not lean on the server's own formatting.
    EXPECT_NEAR(probe_->Parameters.Items(0).ValueAt(100.0f), 1.6666667f, 1e-4f);
    const std::string text = SavedProbeText(folder_);
    // The end is still 200 because the retime to 21 s was undone before the save.
    EXPECT_NE(text.find("start 0\nend 200\n"), std::string::npos) << text;
    // The key at 5 s is stored at 5 x 25 = 125, and -2.5 m as (-2.5 + 10) / 20 = 37.5 percent.
    EXPECT_NE(text.find("keys 3\nkey 0 50\nkey 125 37.5\nkey 500 100\n"), std::string::npos) << text;
    // The frame is a PNG of the view, top row first, each pixel's red, green and blue as read.
    std::ifstream in(picture, std::ios::binary);
    const std::string png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The signature takes 8 bytes, the header chunk 25 and the head of the next chunk 8. More than
    // these 41 bytes makes the fixed offsets below valid.
    ASSERT_GT(png.size(), 41u);
    EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    EXPECT_EQ(png.substr(12, 4), "IHDR");
    // The length is given because the text contains null bytes. These are the width 4 and the
    // height 2, each as four bytes with the highest first.
    EXPECT_EQ(png.substr(16, 8), std::string("\0\0\0\x04\0\0\0\x02", 8));
    const size_t idat = png.find("IDAT");
    ASSERT_NE(idat, std::string::npos);
    // A chunk's length stands in the four bytes before its name. Each goes through uint8_t first,
    // as a plain char may be signed and would then spread its sign over the upper bits.
    const uint32_t length = uint32_t(uint8_t(png[idat - 4])) << 24 | uint32_t(uint8_t(png[idat - 3])) << 16 |
                            uint32_t(uint8_t(png[idat - 2])) << 8 | uint32_t(uint8_t(png[idat - 1]));
    // Every row has one filter byte ahead of its pixels: 2 rows of 1 + 4 x 3 = 13 bytes make 26.
    std::vector<uint8_t> raw(size_t(kViewHeight) * (kViewWidth * 3 + 1));
    uLongf rawSize = uLongf(raw.size());
    // Unpacking just this one chunk must give the whole picture, so the check expects the image
    // data in a single piece.
    ASSERT_EQ(uncompress(raw.data(), &rawSize, reinterpret_cast<const Bytef*>(png.data() + idat + 4), length), Z_OK);
    ASSERT_EQ(rawSize, raw.size());
    // The top row of the file is the last row read. For y = 0, x = 0, c = 0 the expected byte is
    // ((2 - 1 - 0) x 4 + 0) x 4 + 0 = 16. The fourth byte of each pixel is left out, and the + 1
    // in the index steps over the filter byte. Comparing the bytes directly requires rows stored
    // without a filter.
    for (int y = 0; y < kViewHeight; ++y)
        for (int x = 0; x < kViewWidth; ++x)
            for (int c = 0; c < 3; ++c)
                EXPECT_EQ(raw[size_t(y) * (kViewWidth * 3 + 1) + 1 + size_t(x) * 3 + size_t(c)],
                          uint8_t(((kViewHeight - 1 - y) * kViewWidth + x) * 4 + c))
                    << x << "," << y;
    // The picture is read back once, for the frame command, and not on ordinary frames.
    EXPECT_EQ(recorder_.CallsNamed("glReadPixels").size(), 1u);
}

TEST_F(ControlSocketTest, TheInterpolationSwitchIsAnUndoableEditThatIsSaved) {
    // The value at 5 s (50 tenths) before the switch, a quarter of the way from 0 to 10 m and so
    // 2.5 m. It is kept to compare with the curve afterwards.
    const float linearAt5 = probe_->Parameters.Items(0).ValueAt(50.0f);
    // Asking without a mode reports the current one. Setting the mode it already has makes no undo
    // step: a single undo after both smooth commands brings the unsaved number back to 0.
    const std::vector<std::pair<std::string, std::string>> table = {
        {"interpolation \"Probe\" \"Height\"", "ok linear"},
        {"interpolation \"Probe\" \"Height\" smooth", "ok interpolation smooth"},
        {"interpolation \"Probe\" \"Height\" smooth", "ok interpolation smooth, unchanged"},
        {"interpolation \"Probe\" \"Height\" curved", "error: smooth or linear, not curved"},
        {"interpolation \"Probe\" \"Depth\" linear", "error: effect \"Probe\" has no track \"Depth\""},
        {"state", "ok time 0.000 paused unsaved 1"},
        {"undo", "ok undo, 0 unsaved"},
        {"interpolation \"Probe\" \"Height\"", "ok linear"},
        {"redo", "ok redo, 1 unsaved"},
        {"save", "ok saved 1 effect into " + folder_.string() + "/"},
        {"interpolation \"Probe\" \"Height\"", "ok smooth"},
    };
    std::vector<std::string> lines;
    for (const auto& row : table) lines.push_back(row.first);
    const std::vector<std::string> answers = Talk(lines);
    ASSERT_EQ(answers.size(), table.size());
    for (size_t i = 0; i < table.size(); ++i) EXPECT_EQ(answers[i], table[i].second) << table[i].first;
    EXPECT_EQ(probe_->Parameters.Items(0).Smooth, 1);
    EXPECT_NE(probe_->Parameters.Items(0).ValueAt(50.0f), linearAt5);  // the curve plays differently
    // The track was saved after the redo, so the file must hold the switch along with the two
    // unchanged keys.
    const std::string text = SavedProbeText(folder_);
    EXPECT_NE(text.find("smooth 1 keys 2"), std::string::npos) << text;
}

// The edit goes straight into the session and no socket client is needed. The second half then
// plays the next start of the program on the same folder and the same form.
TEST_F(ControlSocketTest, SigtermKeepsTheUnsavedEditsForTheNextSession) {
    // An edit, then SIGTERM at the next frame: the frame loop writes the recovery folder and ends.
    bool raised = false;
    int frames = 0;
    driver_->OnRender = [&](float) {
        if (!EditSessionOf(*form_)) return;
        ++frames;
        if (frames == 1) {
            // The insert names its effect by its place in the model, so the place is looked up
            // from the pointer.
            const int effect = EditSessionOf(*form_)->Model().IndexOf(probe_);
            ASSERT_TRUE(EditSessionOf(*form_)->Apply(edit::TInsertKey{effect, 0, 7.0, 2.5f}).Ok);
        }
        if (frames == 2 && !raised) {
            // The guard is set first, so the signal is raised once. raise returns after the
            // handler has run, and the loop then sees the recorded signal when this frame is over.
            raised = true;
            ::raise(SIGTERM);
        }
        if (frames > 20) form_->RequestQuit();  // the signal was not seen: end anyway
    };
    UseEditMode(*form_, edit_);
    form_->Go();
    driver_->OnRender = nullptr;
    EXPECT_EQ(platform::StopSignal(), SIGTERM);
    // The signal stays recorded after the loop has ended. It is cleared here so that it does not
    // carry over to the session started below.
    platform::ClearStopSignal();
    // The loop must stop soon after frame 2 and not at the emergency limit of 20.
    EXPECT_LE(frames, 3);
    const std::vector<uint8_t> edited = WriteParameterFile(*probe_);
    const fs::path recovered = folder_ / kRecoveryFolderName / "Probe.dat";
    ASSERT_TRUE(fs::exists(recovered));
    {
        TFileStream stream(recovered.string(), TFileStream::TMode::OpenRead);
        // The recovery file is compared byte for byte with the edited effect, so it has the same
        // form as a normal save.
        EXPECT_EQ(stream.ReadAll(), edited);
    }
    EXPECT_FALSE(fs::exists(folder_ / "Probe.dat"));  // nothing saved behind the maker's back

    // The next session on the folder says so and loads them on request, as unsaved edits.
    const int height = 0;
    probe_->Parameters.Items(height).KeyCount = 2;  // as a fresh load would have it
    // Inserting the key at 7 s moved the end key up one place. The end key goes back to slot 2 and
    // its copy to slot 3, which leaves the inserted key to come from the recovery file alone.
    probe_->Parameters.Items(height).Keys[2] = {500, 100};
    probe_->Parameters.Items(height).Keys[3] = {500, 100};
    LoopFinished = false;
    ::close(client_);
    // Makes Talk open a new connection to the new session.
    client_ = -1;
    // The first state shows that nothing is loaded unasked. After recover, one effect counts as
    // unsaved and its value at 7 s is the 2.5 m inserted before the signal.
    const auto second = Talk({"state", "recover", "state", "value \"Probe\" \"Height\" 7"});
    ASSERT_EQ(second.size(), 4u);
    bool told = false;
    for (const std::string& line : Console().Lines()) told = told || line.find("unsaved effects of an earlier session") != std::string::npos;
    EXPECT_TRUE(told);
    EXPECT_EQ(second[0], "ok time 0.000 paused unsaved 0");
    EXPECT_EQ(second[1].rfind("ok recovered 1 effect", 0), 0u) << second[1];
    EXPECT_EQ(second[2], "ok time 0.000 paused unsaved 1");
    EXPECT_EQ(second[3], "ok 2.5");
    // Once loaded the recovery file is gone, though the edits themselves are still unsaved.
    EXPECT_FALSE(fs::exists(recovered));
}

TEST(LocalSocket, AClientRightAfterOneThatClosedIsTakenAndAFloodIsReadOnlyAsFastAsItIsServed) {
    const fs::path path = TestPath("next");
    fs::remove(path);
    platform::TLocalListener listener;
    std::string error;
    ASSERT_TRUE(listener.Listen(path.string(), error)) << error;
    // A client closes and the next connects before the listener looked: the next is taken.
    int refused = 0;
    // The exchange is repeated so that an error which depends on timing has more than one chance
    // to show.
    for (int round = 0; round < 20; ++round) {
        const int client = Connect(path);
        ASSERT_GE(client, 0);
        listener.Poll();
        ASSERT_TRUE(listener.Connected());
        // The number identifies the connection. It must change between the two clients even though
        // the listener is connected before and after.
        const unsigned number = listener.ClientNumber();
        SendText(client, "state\n");
        ::close(client);
        const int next = Connect(path);
        ASSERT_GE(next, 0);
        SendText(next, "redo\n");
        // This poll meets three things at once: a line from the old client, its close, and a
        // waiting new client. The old line has to be dropped and the new client taken in, not
        // refused.
        const auto lines = PollLines(listener, 1);
        refused += Received(next).find("another client") != std::string::npos;
        EXPECT_NE(listener.ClientNumber(), number);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].Text, "redo");  // the closed client's line is not the next one's
        ::close(next);
        // Lets the listener see that this client has gone before the next round connects.
        listener.Poll();
    }
    EXPECT_EQ(refused, 0);

    // A flood is taken a bounded number of lines at a time; the rest waits in the socket, in order.
    const int flood = Connect(path);
    ASSERT_GE(flood, 0);
    std::string text;
    for (int i = 0; i < 500; ++i) text += "seek " + std::to_string(i) + "\n";
    // These 4390 bytes go out before anything is read. The listener is polled on this same thread,
    // so the socket's buffer has to hold them all or the send would wait forever.
    SendText(flood, text);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::vector<platform::TSocketLine> taken;
    // At seven lines a poll, 500 lines need at least 72 polls. The limit of 200 leaves room for
    // polls that bring less.
    for (int i = 0; i < 200 && taken.size() < 500; ++i) {
        const auto lines = listener.Poll(7);
        EXPECT_LE(lines.size(), 7u);
        taken.insert(taken.end(), lines.begin(), lines.end());
    }
    ASSERT_EQ(taken.size(), 500u);
    // Checking each number finds lines that were lost, doubled or out of order where one poll
    // stopped and the next went on.
    for (int i = 0; i < 500; ++i) EXPECT_EQ(taken[size_t(i)].Text, "seek " + std::to_string(i));

    // A line of exactly the bound ending in CR LF is a line: the carriage return does not count.
    SendText(flood, std::string(platform::kLocalSocketMaxLine, 'x') + "\r\n" +
                        std::string(platform::kLocalSocketMaxLine + 1, 'y') + "\r\n");
    // The two lines differ by one character, which puts the limit exactly between them. The first
    // keeps its full length once the carriage return is taken off.
    const auto bound = PollLines(listener, 2);
    ASSERT_EQ(bound.size(), 2u);
    EXPECT_FALSE(bound[0].TooLong);
    EXPECT_EQ(bound[0].Text.size(), platform::kLocalSocketMaxLine);
    EXPECT_TRUE(bound[1].TooLong);
    ::close(flood);
}

// The refused words include several that strtod would take, such as 0x10, inf, nan and a leading
// space, so the parser has to be stricter than that function. 1e999 is well formed but too large
// for a double.
TEST(ControlProtocol, NumbersHaveOneSyntax) {
    const std::vector<std::pair<const char*, bool>> table = {
        {"12", true},   {"-1.5", true},  {"+2", true},    {".5", true},    {"5.", true},     {"1e3", true},
        {"2.5E-1", true}, {"0x10", false}, {"1e", false},   {"inf", false},  {"nan", false},   {"", false},
        {"1,5", false}, {" 1", false},   {"1 ", false},   {"--1", false},  {".", false},     {"1e999", false},
        {"0x1p3", false}, {"1.2.3", false},
    };
    for (const auto& [word, ok] : table) {
        double value = 0;
        EXPECT_EQ(ParseProtocolNumber(word, value), ok) << word;
    }
}

// Each row is a value that is well formed yet must be refused or change nothing, and the answers
// are compared in full.
TEST_F(ControlSocketTest, ValuesRetimesAndFramesNoWayInMayTakeAreRefused) {
    const fs::path pipe = folder_ / "pipe.png";
    // Opening a pipe for writing waits until someone reads from it. The frame command has to
    // refuse it before that, or the loop would stand still.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // Three commands after the refused retimes touch the probe, but the repeated key and the
    // retime to its present times change nothing. One undo therefore clears the list and the
    // second finds nothing. The last row reads 2.5 m at 5 s, the value of the two original keys.
    const std::vector<std::pair<std::string, std::string>> table = {
        {"seek 0x10", "error: not a number: 0x10"},
        {"seek 1e1", "ok seek 10"},
        {"retime \"Probe\" 97 300", "error: the end 300 s is past the production's end 224 s"},
        {"retime \"Probe\" 97 1e3", "error: the end 1000 s is past the production's end 224 s"},
        {"key \"Probe\" \"Height\" 5 -5", "ok key 2 of 3"},
        {"key \"Probe\" \"Height\" 5 -5", "ok key 2 of 3, unchanged"},
        {"retime \"Probe\" 0 20", "ok retime 0 20, unchanged"},
        {"undo", "ok undo, 0 unsaved"},
        {"undo", "error: nothing to undo"},
        {"frame \"" + pipe.string() + "\"", "error: " + pipe.string() + ": is a pipe, not a regular file"},
        {"take-disk \"Probe\"", "error: no version from disk waits"},
        {"value \"Probe\" \"Height\" 5", "ok 2.5"},
    };
    std::vector<std::string> lines;
    for (const auto& row : table) lines.push_back(row.first);
    const std::vector<std::string> answers = Talk(lines);
    ASSERT_EQ(answers.size(), table.size());
    for (size_t i = 0; i < table.size(); ++i) EXPECT_EQ(answers[i], table[i].second) << table[i].first;
    // Neither refused retime moved the end, not even up to the production's end.
    EXPECT_EQ(probe_->EndTime, 200);
}

TEST_F(ControlSocketTest, EveryLineIsAnsweredInOrderAndAFloodNeverStopsThePicture) {
    // Sent in one write: an over-long line behind a frame waits for the frame's answer.
    const fs::path picture = folder_ / "order.png";
    // Four answers are due, in this order: the frame, the refused long line, the state, and play.
    // The long line could be refused at once, yet its answer must not overtake that of the frame,
    // which is still pending. Play comes last so that time moves during the flood.
    const std::string burst = "frame \"" + picture.string() + "\"\n" + std::string(5000, 'x') + "\nstate\n" + "play\n";
    const int floodCount = 3000;
    std::string flood;
    for (int i = 0; i < floodCount; ++i) flood += "state\n";
    std::vector<std::string> answers;
    std::string pending;
    int frames = 0, framesWhileFlooded = 0;
    bool sent = false;
    driver_->OnRender = [&](float) {
        if (!EditSessionOf(*form_)) return;
        if (++frames > 2000) form_->RequestQuit();
        if (client_ < 0) client_ = Connect(socket_);
        if (client_ < 0) return;
        if (!sent) {
            // Everything is sent in one frame without reading in between. This runs inside the
            // loop that also serves the socket, so the whole flood has to fit in the socket's
            // buffer.
            SendText(client_, burst);
            SendText(client_, flood);
            sent = true;
        }
        pending += Received(client_);
        for (size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1))
            answers.push_back(pending.substr(0, end));
        // Counts the frames drawn while the flood is partly answered: more than the four answers
        // of the burst, but not yet all of them.
        if (answers.size() > 4 && answers.size() < size_t(floodCount) + 4) ++framesWhileFlooded;
        if (answers.size() >= size_t(floodCount) + 4) form_->RequestQuit();
    };
    UseEditMode(*form_, edit_);
    form_->Go();
    driver_->OnRender = nullptr;
    ASSERT_EQ(answers.size(), size_t(floodCount) + 4);
    EXPECT_EQ(answers[0], "ok frame " + picture.string());
    EXPECT_EQ(answers[1], "error: line longer than 4096 bytes");
    EXPECT_EQ(answers[2], "ok time 0.000 paused unsaved 0");
    EXPECT_EQ(answers[3], "ok play");
    // The flood is carried out over many frames, each drawn at its own time.
    std::set<std::string> times;
    // Each state answer holds the time of its frame, and lines served in one frame share it. The
    // number of different texts therefore tells over how many frames they were spread.
    for (size_t i = 4; i < answers.size(); ++i) times.insert(answers[i]);
    // With at most kControlLinesPerFrame lines a frame, the flood needs about floodCount divided
    // by that many frames. Two are taken off for the first and last ones, which may be only partly
    // counted.
    EXPECT_GE(framesWhileFlooded, floodCount / int(kControlLinesPerFrame) - 2);
    EXPECT_GE(times.size(), size_t(floodCount) / kControlLinesPerFrame - 2);
}

// Steps the loop by hand in place of Go, because an idle frame draws nothing and so would never
// reach the driver. The driver just counts, and the test itself acts as the client between frames.
TEST_F(ControlSocketTest, PausedAndUntouchedItWaitsYetAnswersTheSocketAndDrawsOnInputDragsAndPlay) {
    int drawn = 0;
    driver_->OnRender = [&](float) { ++drawn; };
    UseEditMode(*form_, edit_);
    form_->BeginLoop();
    // Runs `calls` frames of the loop (each either drawn or a wait) and says how many were drawn.
    auto framesDrawn = [&](int calls) {
        const int before = drawn;
        for (int i = 0; i < calls; ++i) EXPECT_TRUE(form_->Frame());
        return drawn - before;
    };
    // The first frame and the few the overlay settles over; then nothing changes and nothing is drawn.
    EXPECT_LE(framesDrawn(10), 1 + kEditSettleFrames);
    // Ten calls were enough to settle, so each of these twenty must be a wait that still returns
    // true.
    EXPECT_EQ(framesDrawn(20), 0);

    // A seek and a frame through the socket while idle: answered within the frames that follow.
    client_ = Connect(socket_);
    ASSERT_GE(client_, 0);
    const fs::path picture = folder_ / "idle.png";
    SendText(client_, "seek 5\nframe \"" + picture.string() + "\"\n");
    std::string answers;
    int calls = 0;
    // Counts line ends, so a half answer does not end the loop; 50 calls is the limit if none
    // comes.
    while (std::count(answers.begin(), answers.end(), '\n') < 2 && calls < 50) {
        form_->Frame();
        ++calls;
        answers += Received(client_);
    }
    EXPECT_EQ(answers, "ok seek 5\nok frame " + picture.string() + "\n");
    EXPECT_LE(calls, 4);  // the connection, the lines: each wakes the next frame at once
    EXPECT_TRUE(fs::exists(picture));
    EXPECT_NEAR(EditSessionOf(*form_)->Time(), 5.0, 1e-9);
    // The seek changed the picture, so it may draw for some frames before the loop is idle again.
    framesDrawn(10);
    EXPECT_EQ(framesDrawn(10), 0);

    // A key press draws; a mouse button held (a drag) draws every frame until it is let go.
    PushKeyDown(SDLK_F9);
    EXPECT_GE(framesDrawn(1), 1);
    framesDrawn(10);
    SDL_Event button{};
    button.type = SDL_MOUSEBUTTONDOWN;
    // The event must carry this window's number, as a real one would, to be taken as meant for the
    // form.
    button.button.windowID = form_->Id();
    button.button.button = SDL_BUTTON_MIDDLE;
    SDL_PushEvent(&button);
    // This frame takes in the press. The twenty after it get no new input and must be drawn
    // because the button is still down.
    framesDrawn(1);
    EXPECT_EQ(framesDrawn(20), 20);
    // The same event is reused with just its type changed, so window and button match those of the
    // press.
    button.type = SDL_MOUSEBUTTONUP;
    SDL_PushEvent(&button);
    framesDrawn(10);
    EXPECT_EQ(framesDrawn(10), 0);

    // Playing draws every frame.
    EditSessionOf(*form_)->SetPaused(false);
    EXPECT_EQ(framesDrawn(20), 20);
    form_->RequestQuit();
    form_->EndLoop();
    driver_->OnRender = nullptr;
}

namespace {

// Sets an environment variable for the life of the object.
class TScopedEnvironment {
public:
    // The name is kept as a pointer and must outlive the object, as a string literal does. The old
    // value is copied, because the pointer from getenv may no longer be valid after setenv.
    TScopedEnvironment(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        ::setenv(name, value.c_str(), 1);
    }
    // A variable that was not set before is removed again, and one that was set but empty comes
    // back as empty; the optional keeps the two apart.
    ~TScopedEnvironment() {
        if (old_) ::setenv(name_, old_->c_str(), 1);
        else ::unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

}  // namespace

TEST_F(ControlSocketTest, ASignalWithAnUnwritableRecoveryFolderWritesToTheStateFolderOrSaysNothingCouldBe) {
    // The data folder's recovery folder cannot be made: a plain file has its name.
    std::ofstream(folder_ / kRecoveryFolderName) << "not a folder";
    // A regular file used as a parent: no folder can be made below it, whatever rights the user
    // has.
    std::ofstream(folder_ / "plain") << "not a folder either";
    struct TCase {
        const char* Name;
        fs::path State;  // XDG_STATE_HOME
        bool Kept;
    };
    const std::vector<TCase> cases = {
        {"the per-user state folder takes them", folder_ / "state", true},
        {"the state folder cannot be made either", folder_ / "plain" / "state", false},
    };
    // Both rounds use the same fixture, so the flags and the signal that the first one leaves
    // behind are put back in the loop.
    for (size_t i = 0; i < cases.size(); ++i) {
        const TCase& c = cases[i];
        SCOPED_TRACE(c.Name);
        // Set before edit mode starts and taken back at the end of each round.
        TScopedEnvironment state("XDG_STATE_HOME", c.State.string());
        int frames = 0;
        driver_->OnRender = [&](float) {
            if (!EditSessionOf(*form_)) return;
            ++frames;
            if (frames == 1) {
                const int effect = EditSessionOf(*form_)->Model().IndexOf(probe_);
                // The key goes to 7 s in the first round and 8 s in the second. The first key is
                // still in the probe, and setting it again to the same value would be no edit.
                ASSERT_TRUE(EditSessionOf(*form_)->Apply(edit::TInsertKey{effect, 0, 7.0 + double(i), 2.5f}).Ok);
            }
            if (frames == 2) ::raise(SIGTERM);
            if (frames > 20) form_->RequestQuit();
        };
        LoopFinished = false;
        form_->EditsLost = false;
        UseEditMode(*form_, edit_);
        // The capture covers just the run. It ends before the checks, so that their own failure
        // messages are not swallowed.
        testing::internal::CaptureStderr();
        form_->Go();
        const std::string said = testing::internal::GetCapturedStderr();
        driver_->OnRender = nullptr;
        platform::ClearStopSignal();
        // The place is worked out by the function edit mode relies on, from the state folder and
        // the data folder, so the test does not fix the name itself.
        const fs::path place = UserRecoveryFolder(c.State.string(), folder_.string() + "/");
        if (c.Kept) {
            EXPECT_TRUE(fs::is_regular_file(place / "Probe.dat")) << place;
            EXPECT_NE(said.find("tarvex: 1 unsaved effect written to " + place.string()), std::string::npos) << said;
            EXPECT_FALSE(form_->EditsLost);
        } else {
            EXPECT_NE(said.find("tarvex: the edits of 1 unsaved effect could not be written anywhere and are lost ("),
                      std::string::npos)
                << said;
            // The reason in brackets must also name the first place tried, the recovery folder in
            // the data folder, and not the state folder alone.
            EXPECT_NE(said.find(kRecoveryFolderName), std::string::npos) << said;
            EXPECT_TRUE(form_->EditsLost);
        }
        EXPECT_TRUE(fs::is_regular_file(folder_ / kRecoveryFolderName));  // the file of that name is left alone
    }
}

TEST_F(ControlSocketTest, ArchiveModesRecoveryIsKeptPerArchiveAndOfferedBackOnItsNextEdit) {
    const fs::path state = folder_ / "state", archive = folder_ / "production.plk";
    TScopedEnvironment keep("XDG_STATE_HOME", state.string());
    // The test makes no file at this path; its name is what picks the recovery folder.
    form_->Assets = TAssetSource::Archive(archive.string());
    const fs::path place = UserRecoveryFolder(state.string(), archive.string());
    // The second command ends the loop by itself, so its answer may be left in the socket and is
    // picked up by the read that Talk does after the loop.
    const auto first = Talk({"key \"Probe\" \"Height\" 7 2.5", "quit"});
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[1], "ok quit, 1 unsaved effect written to " + place.string());
    EXPECT_TRUE(fs::is_regular_file(place / "Probe.dat"));
    // With an archive there is no data folder to write beside, and the edits must not end up in
    // the folder the program was started from.
    EXPECT_FALSE(fs::exists(fs::current_path() / kRecoveryFolderName / "Probe.dat"));

    // The next edit of the same archive (as a fresh load has the probe) offers them back.
    probe_->Parameters.Items(0).KeyCount = 2;
    probe_->Parameters.Items(0).Keys[2] = {500, 100};
    // The copy of the last key has to match slot 2, as in the probe's constructor.
    probe_->Parameters.Items(0).Keys[3] = {500, 100};
    LoopFinished = false;
    ::close(client_);
    client_ = -1;
    const auto second = Talk({"recover", "value \"Probe\" \"Height\" 7", "state"});
    ASSERT_EQ(second.size(), 3u);
    EXPECT_EQ(second[0].rfind("ok recovered 1 effect", 0), 0u) << second[0];
    EXPECT_EQ(second[1], "ok 2.5");
    EXPECT_EQ(second[2], "ok time 0.000 paused unsaved 1");
    // Another archive has none.
    EXPECT_NE(UserRecoveryFolder(state.string(), (folder_ / "other.plk").string()), place.string());
}

TEST_F(ControlSocketTest, ALinkedRecoveryFolderIsRefusedInOneLineAndWhatItPointsAtIsUntouched) {
    const fs::path elsewhere = folder_ / "elsewhere";
    fs::create_directories(elsewhere);
    // The first name is that of a real recovery file for the probe, the second that of an effect
    // not in the list, and the third a hidden name built from the first. Loading or clearing
    // through the link would touch one of them.
    for (const char* name : {"Probe.dat", "Other.dat", ".Probe.dat.abc123"})
        std::ofstream(elsewhere / name, std::ios::binary) << "someone else's";
    fs::create_directory_symlink(elsewhere, folder_ / kRecoveryFolderName);
    // Both commands must refuse the link: recover would read foreign files as edits, and
    // discard-recovery would delete them. The state row shows that nothing was loaded.
    const auto answers = Talk({"recover", "discard-recovery", "state"});
    ASSERT_EQ(answers.size(), 3u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(answers[i].rfind("error: the recovery folder is not used: ", 0), 0u) << answers[i];
        EXPECT_NE(answers[i].find("is a symbolic link, not a folder"), std::string::npos) << answers[i];
    }
    EXPECT_EQ(answers[2], "ok time 0.000 paused unsaved 0");
    for (const char* name : {"Probe.dat", "Other.dat", ".Probe.dat.abc123"}) EXPECT_TRUE(fs::exists(elsewhere / name)) << name;
}

TEST_F(ControlSocketTest, BookmarksAreSetRenamedDeletedAndJumpedToAndTheNextSessionReadsThemBack) {
    const fs::path file = folder_ / kBookmarkFileName;
    // The rows build on each other. The list is ordered by time, so the bookmark at 3 s comes
    // first though it was set second. 12.5004 clashes with 12.5 because times are compared as
    // 12.500, to a thousandth of a second. Names are answered with the same quoting the commands
    // accept, so an answer can be sent back as it is.
    const std::vector<std::pair<std::string, std::string>> table = {
        {"bookmarks", "ok"},
        {"bookmark 12.5 \"drop\"", "ok bookmark \"drop\" at 12.5"},
        {"bookmark 3 \"say \\\"hi\\\"\"", "ok bookmark \"say \\\"hi\\\"\" at 3"},
        {"bookmarks", "ok 3 \"say \\\"hi\\\"\" 12.5 \"drop\""},
        {"bookmark 12.5004 \"again\"", "error: bookmark \"drop\" is already at 12.500 s"},
        {"bookmark 30 \"drop\"", "error: a bookmark is already named \"drop\""},
        {"bookmark 300 \"late\"", "error: outside the timeline 0 .. 224.000 s"},
        {"bookmark ten \"x\"", "error: not a number: ten"},
        {"bookmark 5 \"\"", "error: a bookmark needs a name"},
        {"bookmark 5", "error: usage: bookmark SECONDS \"NAME\""},
        {"rename-bookmark \"drop\" \"the drop\"", "ok bookmark \"the drop\" at 12.5"},
        {"rename-bookmark \"gone\" \"x\"", "error: no bookmark \"gone\""},
        {"jump-bookmark \"the drop\"", "ok seek 12.5"},
        {"state", "ok time 12.500 paused unsaved 0"},
        {"delete-bookmark \"say \\\"hi\\\"\"", "ok deleted \"say \\\"hi\\\"\", 1 left"},
        {"delete-bookmark \"say \\\"hi\\\"\"", "error: no bookmark \"say \\\"hi\\\"\""},
        {"bookmarks", "ok 12.5 \"the drop\""},
    };
    std::vector<std::string> lines;
    for (const auto& row : table) lines.push_back(row.first);
    const std::vector<std::string> answers = Talk(lines);
    ASSERT_EQ(answers.size(), table.size());
    for (size_t i = 0; i < table.size(); ++i) EXPECT_EQ(answers[i], table[i].second) << table[i].first;
    // Written at once after each change, not waiting for a save; no edit was made, none is unsaved.
    std::ifstream in(file);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The file has the new name and the time with three decimals; the deleted bookmark must be
    // gone from it as well.
    EXPECT_NE(text.find("\n12.500 \"the drop\"\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("say"), std::string::npos) << text;

    LoopFinished = false;
    ::close(client_);
    client_ = -1;
    // A new session has nothing from the first but the file, so this answer shows that it is read
    // at the start.
    const auto second = Talk({"bookmarks"});
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0], "ok 12.5 \"the drop\"");
}

TEST_F(ControlSocketTest, ADamagedBookmarkFileIsSaidInOneLineAndNeverWrittenOver) {
    const fs::path file = folder_ / kBookmarkFileName;
    // The first line is good and the second has no closing quote. The first answer below is a bare
    // ok, so one bad line keeps the whole file from being loaded, not just that line.
    const std::string damaged = "1 \"fine\"\n2 \"open\n";
    std::ofstream(file, std::ios::binary) << damaged;
    const auto answers = Talk({"bookmarks", "bookmark 4 \"new\"", "bookmarks"});
    ASSERT_EQ(answers.size(), 3u);
    EXPECT_EQ(answers[0], "ok");
    // The bookmark exists for this session, as the next answer shows, but the answer says at once
    // that it will not last.
    EXPECT_EQ(answers[1], "ok bookmark \"new\" at 4, not saved: " + file.string() +
                              " could not be read and is not written over");
    EXPECT_EQ(answers[2], "ok 4 \"new\"");
    int said = 0;
    for (const std::string& line : Console().Lines())
        said += line == "Bookmarks not read: " + file.string() + ": line 2: unfinished quote (the file is left as it is)";
    // Said exactly once, although the session also tried to store a bookmark after the failed
    // read.
    EXPECT_EQ(said, 1);
    std::ifstream in(file, std::ios::binary);
    // Compared as raw bytes, so even a rewrite with the same bookmarks in another form would show.
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), damaged);
}
