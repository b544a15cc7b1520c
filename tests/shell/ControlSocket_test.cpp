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

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/Stream.h"
#include "effects/Effect.h"
#include "engine/Clock.h"
#include "platform/LocalSocket.h"
#include "platform/Termination.h"
#include "engine/Console.h"
#include "timeline/TimelineSave.h"
#include "shell/ControlServer.h"
#include "shell/DemoWindow.h"
#include "shell/EditMode.h"
#include "support/DemoWindowTest.h"
#include "support/GLRecorder.h"
#include "timeline/ParameterFile.h"
#include "timeline/ParameterFileText.h"

namespace {

namespace fs = std::filesystem;

fs::path TestPath(const std::string& tag) {
    return fs::temp_directory_path() / ("tarvex_control_" + tag + "_" + std::to_string(getpid()));
}

// A blocking client of the socket at `path`; -1 when it cannot connect.
int Connect(const fs::path& path) {
    const int descriptor = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    if (::connect(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(descriptor);
        return -1;
    }
    return descriptor;
}

void SendText(int descriptor, const std::string& text) {
    ASSERT_EQ(::send(descriptor, text.data(), text.size(), MSG_NOSIGNAL), ssize_t(text.size()));
}

// What has arrived on the client so far, without waiting.
std::string Received(int descriptor) {
    std::string text;
    char buffer[4096];
    ssize_t got;
    while ((got = ::recv(descriptor, buffer, sizeof buffer, MSG_DONTWAIT)) > 0) text.append(buffer, size_t(got));
    return text;
}

// Polls the listener until `count` lines arrived (or a second passed).
std::vector<platform::TSocketLine> PollLines(platform::TLocalListener& listener, size_t count) {
    std::vector<platform::TSocketLine> lines;
    for (int i = 0; i < 200 && lines.size() < count; ++i) {
        for (auto& line : listener.Poll()) lines.push_back(std::move(line));
        if (lines.size() < count) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return lines;
}

}  // namespace

TEST(LocalSocket, MadePrivateAndNeverReplacingWhatIsNotAStaleSocketOfOurs) {
    const fs::path path = TestPath("listen");
    fs::remove(path);
    std::string error;
    {
        platform::TLocalListener listener;
        ASSERT_TRUE(listener.Listen(path.string(), error)) << error;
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
        const int stale = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        ASSERT_EQ(::bind(stale, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ::close(stale);
        platform::TLocalListener listener;
        EXPECT_TRUE(listener.Listen(path.string(), error)) << error;
    }
    // A regular file is never replaced.
    std::ofstream(path) << "keep me";
    platform::TLocalListener listener;
    EXPECT_FALSE(listener.Listen(path.string(), error));
    EXPECT_NE(error.find("is not a socket"), std::string::npos) << error;
    std::ifstream in(path);
    std::string kept;
    std::getline(in, kept);
    EXPECT_EQ(kept, "keep me");
    fs::remove(path);
}

TEST(LocalSocket, OneClientLinesBoundedAndAGoneClientsHalfLineDropped) {
    const fs::path path = TestPath("lines");
    fs::remove(path);
    platform::TLocalListener listener;
    std::string error;
    ASSERT_TRUE(listener.Listen(path.string(), error)) << error;

    const int client = Connect(path);
    ASSERT_GE(client, 0);
    listener.Poll();
    ASSERT_TRUE(listener.Connected());
    // A second client is told and closed.
    const int other = Connect(path);
    ASSERT_GE(other, 0);
    listener.Poll();
    std::string told;
    for (int i = 0; i < 100 && told.find('\n') == std::string::npos; ++i) {
        told += Received(other);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(told, "error: another client is connected\n");
    ::close(other);

    // Lines in pieces, a CR LF line, and a line past the bound (answered once, its rest skipped).
    SendText(client, "sta");
    SendText(client, "te\nseek 1\r\n" + std::string(platform::kLocalSocketMaxLine + 10, 'x') + "\npause\n");
    const auto lines = PollLines(listener, 4);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].Text, "state");
    EXPECT_EQ(lines[1].Text, "seek 1");
    EXPECT_TRUE(lines[2].TooLong);
    EXPECT_FALSE(lines[3].TooLong);
    EXPECT_EQ(lines[3].Text, "pause");
    listener.Send("ok");
    std::string answer;
    for (int i = 0; i < 100 && answer.empty(); ++i) answer = Received(client);
    EXPECT_EQ(answer, "ok\n");

    // A client that goes away in the middle of a line: the half line is not a command, and the
    // next client starts afresh.
    SendText(client, "undo");
    ::close(client);
    EXPECT_TRUE(PollLines(listener, 1).empty());
    EXPECT_FALSE(listener.Connected());
    const int next = Connect(path);
    ASSERT_GE(next, 0);
    SendText(next, "redo\n");
    const auto after = PollLines(listener, 1);
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0].Text, "redo");
    ::close(next);
}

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
        EndTime = 200;
        auto height = std::make_unique<TEffectParameter>("Height", -10.0f, 10.0f, "m");
        height->TrackStart = 0;
        height->TrackEnd = 200;
        height->KeyCount = 2;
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
    std::function<void(float time)> OnRender;
    void Render(float time) override {
        if (OnRender) OnRender(time);
    }
};

// The picture the stubbed GL hands out: a 4 x 2 view, bottom row first as GL reads it.
constexpr int kViewWidth = 4, kViewHeight = 2;

class ControlSocketTest : public DemoWindowTest {
public:
    void SetUp() override {
        DemoWindowTest::SetUp();
        GL.glGetIntegerv = [](GLenum name, GLint* values) {
            if (name != GL_VIEWPORT) return;
            values[0] = 0;
            values[1] = 0;
            values[2] = kViewWidth;
            values[3] = kViewHeight;
        };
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
        probe_ = probe.get();
        EffectList->Add(std::move(probe));  // keeps its own start and end
        socket_ = TestPath("socket");
        fs::remove(socket_);
        form_->Assets = TAssetSource::Folder(folder_.string() + "/");
        form_->ControlPath = socket_.string();
    }
    void TearDown() override {
        if (client_ >= 0) ::close(client_);
        DemoWindowTest::TearDown();
        fs::remove_all(folder_);
    }

    // Runs edit mode: connects at the first frame, sends `lines` one by one, each after the last
    // one's answer came, and quits once every answer is in (or after 100 frames).
    std::vector<std::string> Talk(const std::vector<std::string>& lines) {
        std::vector<std::string> answers;
        std::string pending;
        size_t sent = 0;
        int frames = 0;
        driver_->OnRender = [&](float) {
            if (!form_->Edit) return;
            if (++frames > 400) QuitRequested = true;
            if (client_ < 0) client_ = Connect(socket_);
            if (client_ < 0) return;
            pending += Received(client_);
            for (size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1))
                answers.push_back(pending.substr(0, end));
            if (answers.size() == lines.size()) {
                QuitRequested = true;
            } else if (sent == answers.size() && sent < lines.size()) {
                SendText(client_, lines[sent++] + "\n");
            }
        };
        form_->EditAt = 0.0;
        form_->Go();
        driver_->OnRender = nullptr;
        return answers;
    }

    TGLRecorder recorder_;
    fs::path folder_, socket_;
    TProbeEffect* probe_ = nullptr;
    TDriverEffect* driver_ = nullptr;
    int client_ = -1;
};

std::string SavedProbeText(const fs::path& folder) {
    TFileStream stream((folder / "Probe.dat").string(), TFileStream::TMode::OpenRead);
    return ParameterFileToText(ReadParameterFile(stream, "Probe.dat"));
}

}  // namespace

TEST_F(ControlSocketTest, MalformedAndRefusedLinesChangeNothing) {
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
    EXPECT_EQ(answers[11], "ok " + [&] {
        char text[40];
        std::snprintf(text, sizeof text, "%.9g", double(probe_->Parameters.Items(0).ValueAt(100.0f)));
        return std::string(text);
    }());
    EXPECT_NEAR(probe_->Parameters.Items(0).ValueAt(100.0f), 1.6666667f, 1e-4f);
    const std::string text = SavedProbeText(folder_);
    EXPECT_NE(text.find("start 0\nend 200\n"), std::string::npos) << text;
    EXPECT_NE(text.find("keys 3\nkey 0 50\nkey 125 37.5\nkey 500 100\n"), std::string::npos) << text;
    // The frame is a PNG of the view, top row first, each pixel's red, green and blue as read.
    std::ifstream in(picture, std::ios::binary);
    const std::string png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(png.size(), 41u);
    EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    EXPECT_EQ(png.substr(12, 4), "IHDR");
    EXPECT_EQ(png.substr(16, 8), std::string("\0\0\0\x04\0\0\0\x02", 8));
    const size_t idat = png.find("IDAT");
    ASSERT_NE(idat, std::string::npos);
    const uint32_t length = uint32_t(uint8_t(png[idat - 4])) << 24 | uint32_t(uint8_t(png[idat - 3])) << 16 |
                            uint32_t(uint8_t(png[idat - 2])) << 8 | uint32_t(uint8_t(png[idat - 1]));
    std::vector<uint8_t> raw(size_t(kViewHeight) * (kViewWidth * 3 + 1));
    uLongf rawSize = uLongf(raw.size());
    ASSERT_EQ(uncompress(raw.data(), &rawSize, reinterpret_cast<const Bytef*>(png.data() + idat + 4), length), Z_OK);
    ASSERT_EQ(rawSize, raw.size());
    for (int y = 0; y < kViewHeight; ++y)
        for (int x = 0; x < kViewWidth; ++x)
            for (int c = 0; c < 3; ++c)
                EXPECT_EQ(raw[size_t(y) * (kViewWidth * 3 + 1) + 1 + size_t(x) * 3 + size_t(c)],
                          uint8_t(((kViewHeight - 1 - y) * kViewWidth + x) * 4 + c))
                    << x << "," << y;
    EXPECT_EQ(recorder_.CallsNamed("glReadPixels").size(), 1u);
}

TEST_F(ControlSocketTest, SigtermKeepsTheUnsavedEditsForTheNextSession) {
    // An edit, then SIGTERM at the next frame: the frame loop writes the recovery folder and ends.
    bool raised = false;
    int frames = 0;
    driver_->OnRender = [&](float) {
        if (!form_->Edit) return;
        ++frames;
        if (frames == 1) {
            const int effect = form_->Edit->Edits().IndexOf(probe_);
            ASSERT_TRUE(form_->Edit->Apply(edit::TInsertKey{effect, 0, 7.0, 2.5f}).Ok);
        }
        if (frames == 2 && !raised) {
            raised = true;
            ::raise(SIGTERM);
        }
        if (frames > 20) QuitRequested = true;  // the signal was not seen: end anyway
    };
    form_->EditAt = 0.0;
    form_->Go();
    driver_->OnRender = nullptr;
    EXPECT_EQ(platform::TerminationRequested(), SIGTERM);
    platform::ClearTermination();
    EXPECT_LE(frames, 3);
    const std::vector<uint8_t> edited = WriteParameterFile(*probe_);
    const fs::path recovered = folder_ / kRecoveryFolderName / "Probe.dat";
    ASSERT_TRUE(fs::exists(recovered));
    {
        TFileStream stream(recovered.string(), TFileStream::TMode::OpenRead);
        EXPECT_EQ(stream.ReadAll(), edited);
    }
    EXPECT_FALSE(fs::exists(folder_ / "Probe.dat"));  // nothing saved behind the maker's back

    // The next session on the folder says so and loads them on request, as unsaved edits.
    const int height = 0;
    probe_->Parameters.Items(height).KeyCount = 2;  // as a fresh load would have it
    probe_->Parameters.Items(height).Keys[2] = {500, 100};
    probe_->Parameters.Items(height).Keys[3] = {500, 100};
    QuitRequested = false;
    LoopFinished = false;
    ::close(client_);
    client_ = -1;
    const auto second = Talk({"state", "recover", "state", "value \"Probe\" \"Height\" 7"});
    ASSERT_EQ(second.size(), 4u);
    bool told = false;
    for (const std::string& line : Console().Lines()) told = told || line.find("unsaved effects of an earlier session") != std::string::npos;
    EXPECT_TRUE(told);
    EXPECT_EQ(second[0], "ok time 0.000 paused unsaved 0");
    EXPECT_EQ(second[1].rfind("ok recovered 1 effect", 0), 0u) << second[1];
    EXPECT_EQ(second[2], "ok time 0.000 paused unsaved 1");
    EXPECT_EQ(second[3], "ok 2.5");
    EXPECT_FALSE(fs::exists(recovered));
}
