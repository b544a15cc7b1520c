// The editor as a maker runs it: the real program in edit mode on SDL's offscreen driver, driven
// through its control socket over a data folder of its own (links to the built content, so a save
// replaces the link and never the build's file). An edit saved there shows in capture's picture
// exactly as in the editor's frame; SIGTERM leaves the unsaved edit in the recovery folder.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/Renderer.h"

// POSIX leaves this declaration to the program. posix_spawn gets this pointer, so what the setenv
// calls put into the test's own environment reaches the editor.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// Owns one running editor and one connection to its control socket. The constructor starts the
// program and connects; a test checks Connected() before its first Ask, ends the program with
// "quit" or Signal, and then calls Wait for the status. If Wait was not called, the destructor
// kills the program.
class TEditor {
public:
    // `extra`: options after the usual ones; `errors`: a file that takes the program's standard
    // error; empty: the test's own.
    TEditor(const fs::path& data, const fs::path& socket, const std::vector<std::string>& extra = {},
            const fs::path& errors = {})
        : socket_(socket) {
        std::vector<std::string> arguments = {TARVEX_EXECUTABLE, "--edit", "--data", data.string(), "--control",
                                              socket.string(), "--renderer", RendererName(SelectedRenderer())};
        // The extra options go in before any pointer is taken below: growing the vector later
        // could move its strings and leave argv pointing at freed memory. The vector also has to
        // outlive the spawn call.
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        std::vector<char*> argv;
        for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
        // posix_spawn finds the end of the arguments by this null pointer.
        argv.push_back(nullptr);
        // Both variables are set in the test process itself, over any value already there, and
        // stay set for later tests.
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The file is opened as descriptor 2 in the child alone, so the test keeps its own
        // standard error. O_TRUNC empties what an earlier run left under the same name.
        if (!errors.empty())
            posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // posix_spawn returns an error number, and the process id is unspecified when it fails.
        // The -1 makes the loop below and the destructor, which both ask for an id above 0, leave
        // it alone.
        if (posix_spawn(&process_, TARVEX_EXECUTABLE, &actions, nullptr, argv.data(), environ) != 0) process_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        // Loading the production takes a while on a busy machine.
        for (int i = 0; i < 1200 && process_ > 0 && client_ < 0; ++i) {
            // Sleeps before each try, so 1200 tries of 100 ms give the program about two minutes
            // to open its socket. After that client_ is still -1 and Connected() says false.
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            // A socket whose connect failed is in an unspecified state under POSIX, so each try
            // makes a new one and closes it on failure.
            const int descriptor = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            // The address starts zeroed and at most size - 1 bytes are copied, so the path stays
            // terminated. sun_path holds only about a hundred bytes, so the socket's path has to
            // be short.
            std::strncpy(address.sun_path, socket.c_str(), sizeof address.sun_path - 1);
            if (::connect(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
                client_ = descriptor;
            else
                ::close(descriptor);
        }
    }
    // Also the way out when a failed ASSERT leaves a test early: the program is still running then
    // and would outlive the test, holding the data folder and the socket.
    ~TEditor() {
        if (client_ >= 0) ::close(client_);
        if (process_ > 0 && !ended_) {
            ::kill(process_, SIGKILL);
            // Reaps the killed program, so that no zombie stays and it is really gone before the
            // fixture removes its folder.
            Wait();
        }
    }
    // False when the spawn failed or the tries ran out. Ask needs a connection, so tests ASSERT
    // this first.
    bool Connected() const { return client_ >= 0; }

    // Sends one line and returns its answer.
    std::string Ask(const std::string& line) {
        // The newline ends the command, and one newline ends the answer. Each call waits for its
        // answer, so commands and answers stay paired and the next command goes out only after the
        // last was answered.
        const std::string text = line + "\n";
        // With MSG_NOSIGNAL a program that is already gone makes send fail; otherwise SIGPIPE
        // would end the whole test run. The text returned instead starts with neither "ok" nor
        // "error", so no check takes it for an answer.
        if (::send(client_, text.data(), text.size(), MSG_NOSIGNAL) != ssize_t(text.size())) return "(not sent)";
        // Reads byte by byte so that nothing beyond the newline is taken and no buffer has to be
        // kept between calls. If the connection ends first, the part read so far is returned,
        // which may be empty.
        std::string answer;
        char c;
        while (::recv(client_, &c, 1, 0) == 1 && c != '\n') answer += c;
        return answer;
    }
    // Only sends the signal; Wait then gives the outcome. Call it before Wait, because a reaped
    // process id may be given to another process.
    void Signal(int signalNumber) { ::kill(process_, signalNumber); }
    // The wait status of the ended program.
    int Wait() {
        // Stays -1 if waitpid fails. On Linux WIFEXITED(-1) is false, so a failed wait cannot pass
        // for a normal end.
        int status = -1;
        ::waitpid(process_, &status, 0);
        // From here on the process id is no longer ours, and the destructor must not send SIGKILL
        // to it.
        ended_ = true;
        return status;
    }

private:
    fs::path socket_;
    // -1 while no program was started; it keeps its value after the end, which ended_ records.
    pid_t process_ = -1;
    int client_ = -1;
    bool ended_ = false;
};

// The decoded rows of an 8-bit RGB PNG with one IDAT (as both writers make them).
std::vector<uint8_t> PngPixels(const fs::path& path) {
    // Returns an empty vector for a file that is missing, is no PNG or does not inflate. Two such
    // failures would compare equal, so callers first assert that one side is not empty. The rows
    // are inflated but not unfiltered: each still begins with its filter byte, so equality also
    // asks for the same filter choice from both writers.
    std::ifstream in(path, std::ios::binary);
    const std::string png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Finds the chunks by their type names. In a PNG the four bytes before the name are the length
    // of the chunk's data, and the data follows the name.
    const size_t ihdr = png.find("IHDR"), idat = png.find("IDAT");
    if (ihdr == std::string::npos || idat == std::string::npos) return {};
    // Reads a big-endian number: the bytes 00 00 03 20 give 3 * 256 + 32 = 800. Each char goes
    // through uint8_t first, because a signed char of 0x80 or more would otherwise spread its sign
    // into the higher bits.
    auto u32 = [&](size_t at) {
        return uint32_t(uint8_t(png[at])) << 24 | uint32_t(uint8_t(png[at + 1])) << 16 |
               uint32_t(uint8_t(png[at + 2])) << 8 | uint32_t(uint8_t(png[at + 3]));
    };
    // IHDR's data begins with width and height, so they lie 4 and 8 bytes after the start of the
    // name.
    const uint32_t width = u32(ihdr + 4), height = u32(ihdr + 8), length = u32(idat - 4);
    // One filter byte and three bytes a pixel for each row: a 2 x 2 picture takes 2 * (2 * 3 + 1)
    // = 14 bytes. The size_t casts keep the product from wrapping at 32 bits.
    std::vector<uint8_t> raw(size_t(height) * (size_t(width) * 3 + 1));
    // Goes in as the room in raw and comes back as the bytes written. A stream that needs more
    // room makes uncompress fail, and the result is empty.
    uLongf size = uLongf(raw.size());
    if (uncompress(raw.data(), &size, reinterpret_cast<const Bytef*>(png.data() + idat + 4), length) != Z_OK) return {};
    return raw;
}

// Waits for the command to end and returns std::system's wait status, not the bare exit code: 0
// means a normal end with 0, other values need WIFEXITED and WEXITSTATUS.
int Shell(const std::string& command) { return std::system(command.c_str()); }

// Gives each test a fresh folder named after the process id, so test processes running side by
// side do not meet. Tests within one process use the same path in turn, which is why SetUp clears
// it first.
class EditorProgram : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() / ("tarvex_editor_" + std::to_string(getpid()));
        fs::remove_all(root_);
        // Creates root_ as well, being its parent. The socket and the pictures go into root_,
        // outside the data folder.
        fs::create_directories(data_);
        // Links regular files only, side by side under their own names. The link's target is the
        // path as iterated, so TARVEX_CONTENT_DIR has to be absolute for the links to resolve.
        for (const auto& entry : fs::directory_iterator(TARVEX_CONTENT_DIR))
            if (entry.is_regular_file()) fs::create_symlink(entry.path(), data_ / entry.path().filename());
    }
    // remove_all removes a link itself and does not follow it, so the built content stays.
    void TearDown() override { fs::remove_all(root_); }

    fs::path root_;
    // Spells out the path that SetUp gives root_, because root_ is still empty when the members
    // are initialised. The three expressions have to stay the same.
    fs::path data_ = fs::temp_directory_path() / ("tarvex_editor_" + std::to_string(getpid())) / "data";
    fs::path socket_ = fs::temp_directory_path() / ("tarvex_editor_" + std::to_string(getpid())) / "control";
};

// Effect and track name as a command takes them, each in double quotes because of the spaces. A
// time follows, and for "key" also a value.
constexpr const char* kCamera = "\"Camera 1 Szene 1\" \"X-Position\"";

}  // namespace

// The order matters: the "before" still is taken while the data is unedited, and the "after" still
// once the editor has saved and ended. Both use the editor's renderer, so that the pictures can be
// compared byte by byte.
TEST_F(EditorProgram, ASavedEditIsInCapturesPictureAsInTheEditorsFrame) {
    const fs::path editorFrame = root_ / "editor.png", before = root_ / "before", after = root_ / "after";
    ASSERT_EQ(Shell(std::string("SDL_VIDEODRIVER=offscreen '") + CAPTURE_EXECUTABLE + "' --renderer " +
                    RendererName(SelectedRenderer()) + " --times 25 --data '" +
                  data_.string() + "/' -o '" + before.string() + "' >/dev/null 2>&1"),
              0);
    {
        TEditor editor(data_, socket_);
        ASSERT_TRUE(editor.Connected());
        const std::string value = editor.Ask(std::string("value ") + kCamera + " 25");
        // rfind with position 0 can match only at the start, so this asks whether the answer
        // begins with "ok ". The other tests use the same form.
        ASSERT_EQ(value.rfind("ok ", 0), 0u) << value;
        // Skips the three characters of "ok " and moves the value by 0.5, so the key differs from
        // the present value whatever the content holds: "ok 2.5" would become 3.0.
        const double moved = std::strtod(value.c_str() + 3, nullptr) + 0.5;
        EXPECT_EQ(editor.Ask(std::string("key ") + kCamera + " 25 " + std::to_string(moved)).rfind("ok key", 0), 0u);
        EXPECT_EQ(editor.Ask("save").rfind("ok saved 1 effect", 0), 0u);
        // Puts the editor at the very time that capture draws with --times 25.
        EXPECT_EQ(editor.Ask("seek 25"), "ok seek 25");
        EXPECT_EQ(editor.Ask("frame '" + editorFrame.string() + "'").rfind("error", 0), 0u);  // quotes are "
        EXPECT_EQ(editor.Ask("frame \"" + editorFrame.string() + "\""), "ok frame " + editorFrame.string());
        EXPECT_EQ(editor.Ask("quit"), "ok quit");
        const int status = editor.Wait();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    // The save replaced the link with a file of its own; the build's content is untouched.
    EXPECT_FALSE(fs::is_symlink(data_ / "Camera 1 Szene 1.dat"));
    // Only the edited effect's file was written; another effect's is still a link.
    EXPECT_TRUE(fs::is_symlink(data_ / "Camera 2 Szene 1.dat"));
    ASSERT_EQ(Shell(std::string("SDL_VIDEODRIVER=offscreen '") + CAPTURE_EXECUTABLE + "' --renderer " +
                    RendererName(SelectedRenderer()) + " --times 25 --data '" +
                  data_.string() + "/' -o '" + after.string() + "' >/dev/null 2>&1"),
              0);
    const std::vector<uint8_t> edited = PngPixels(editorFrame);
    ASSERT_FALSE(edited.empty());
    EXPECT_TRUE(edited == PngPixels(after / "frame_025.000.png")) << "the editor's frame differs from capture's";
    // Without this check the test would also pass if the edit had no visible effect, since all the
    // pictures would then agree.
    EXPECT_FALSE(edited == PngPixels(before / "frame_025.000.png")) << "the edit did not change the picture";
}

// Covers an edit with no save before the signal: it has to turn up in the recovery folder while
// the data folder still holds the link.
TEST_F(EditorProgram, SigtermWritesTheUnsavedEditToTheRecoveryFolderAndEndsNormally) {
    TEditor editor(data_, socket_);
    ASSERT_TRUE(editor.Connected());
    EXPECT_EQ(editor.Ask(std::string("key ") + kCamera + " 25 0").rfind("ok key", 0), 0u);
    EXPECT_EQ(editor.Ask("state").substr(0, 3), "ok ");
    editor.Signal(SIGTERM);
    const int status = editor.Wait();
    // As in play mode: the edits are kept, so the run ended normally.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_TRUE(fs::is_regular_file(data_ / ".tarvex-recovery" / "Camera 1 Szene 1.dat"));
    EXPECT_TRUE(fs::is_symlink(data_ / "Camera 1 Szene 1.dat"));  // nothing saved unasked
    EXPECT_FALSE(fs::exists(socket_));                            // the socket went with the program
}

// SIGINT has to end the program just as SIGTERM does. It goes straight to the process, with no
// terminal involved.
TEST_F(EditorProgram, CtrlCWritesTheUnsavedEditToTheRecoveryFolderAndEndsNormally) {
    TEditor editor(data_, socket_);
    ASSERT_TRUE(editor.Connected());
    EXPECT_EQ(editor.Ask(std::string("key ") + kCamera + " 25 0").rfind("ok key", 0), 0u);
    EXPECT_EQ(editor.Ask("state").substr(0, 3), "ok ");
    editor.Signal(SIGINT);
    const int status = editor.Wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_TRUE(fs::is_regular_file(data_ / ".tarvex-recovery" / "Camera 1 Szene 1.dat"));
    EXPECT_TRUE(fs::is_symlink(data_ / "Camera 1 Szene 1.dat"));  // nothing saved unasked
}

// The frame after a seek into the fire is capture's picture to the bit: as edit mode starts with --at,
// on paused frames drawn again and again while the socket talks, and after a run of seeks.
TEST_F(EditorProgram, AFrameAfterASeekIntoTheFireIsCapturesPicture) {
    const fs::path stills = root_ / "stills";
    // One capture run for each time, so the still at 100 does not depend on a picture drawn before
    // it in the same run. Both go into one folder, as the time is part of the file name.
    for (const char* time : {"48", "100"})
        ASSERT_EQ(Shell(std::string("SDL_VIDEODRIVER=offscreen '") + CAPTURE_EXECUTABLE + "' --renderer " +
                        RendererName(SelectedRenderer()) + " --times " + time +
                        " --data '" + data_.string() + "/' -o '" + stills.string() + "' >/dev/null 2>&1"),
                  0);
    TEditor editor(data_, socket_, {"--at", "48"});
    ASSERT_TRUE(editor.Connected());
    // One comparison: Name is the file the editor writes under root_, Still the one capture wrote
    // under stills.
    struct TShot {
        std::vector<std::string> Before;  // the lines sent before the frame is asked for
        const char* Name;
        const char* Still;
    };
    // The shots run in this order in one editor, each from where the last left it. The first needs
    // no seek because of --at 48; the second stays there, its extra frame only causing another
    // draw; the third goes to 95, back to 20 and on to 48 again.
    const TShot shots[] = {
        {{}, "at48.png", "frame_048.000.png"},
        {{"state", "state", "frame \"" + (root_ / "ignored.png").string() + "\""}, "later48.png", "frame_048.000.png"},
        {{"pause", "seek 95", "seek 20", "seek 48"}, "sought48.png", "frame_048.000.png"},
        {{"seek 100"}, "jet100.png", "frame_100.000.png"},
    };
    for (const TShot& shot : shots) {
        for (const std::string& line : shot.Before) EXPECT_EQ(editor.Ask(line).rfind("ok", 0), 0u) << line;
        const fs::path frame = root_ / shot.Name;
        EXPECT_EQ(editor.Ask("frame \"" + frame.string() + "\""), "ok frame " + frame.string());
        const std::vector<uint8_t> got = PngPixels(frame);
        // An unreadable frame ends the test here, and the destructor then stops the program.
        ASSERT_FALSE(got.empty()) << shot.Name;
        EXPECT_TRUE(got == PngPixels(stills / shot.Still)) << shot.Name << " differs from capture's " << shot.Still;
    }
    EXPECT_EQ(editor.Ask("quit"), "ok quit");
    editor.Wait();
}

TEST_F(EditorProgram, ASignalThatFindsNoPlaceForTheEditsSaysSoAndEndsWithOne) {
    // No recovery folder can be made in the data folder, nor the per-user one.
    std::ofstream(data_ / ".tarvex-recovery") << "a file of that name";
    std::ofstream(root_ / "plain") << "not a folder";
    const char* old = std::getenv("XDG_STATE_HOME");
    // Copied because a later setenv may invalidate the pointer from getenv. After that, old only
    // tells an unset variable from an empty one.
    const std::string kept = old ? old : "";
    setenv("XDG_STATE_HOME", (root_ / "plain" / "state").c_str(), 1);
    const fs::path errors = root_ / "errors.txt";
    int status = -1;
    {
        TEditor editor(data_, socket_, {}, errors);
        // The program received its own copy of the environment at the spawn, so the variable can
        // go back at once. Doing it before the first ASSERT keeps an early return from leaving the
        // changed value to later tests.
        if (old) setenv("XDG_STATE_HOME", kept.c_str(), 1);
        else unsetenv("XDG_STATE_HOME");
        ASSERT_TRUE(editor.Connected());
        EXPECT_EQ(editor.Ask(std::string("key ") + kCamera + " 25 0").rfind("ok key", 0), 0u);
        EXPECT_EQ(editor.Ask("state").substr(0, 3), "ok ");
        editor.Signal(SIGTERM);
        status = editor.Wait();
    }
    // Exit code 1 marks the loss; the tests whose edits reach the recovery folder expect 0.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    // Read only after Wait, when the program can write no more.
    std::ifstream in(errors);
    const std::string said((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(said.find("tarvex: the edits of 1 unsaved effect could not be written anywhere and are lost"),
              std::string::npos)
        << said;
}

// Runs the program through Shell, which returns only when it has ended. No socket command is sent,
// so the program has to refuse the folder and exit by itself.
TEST_F(EditorProgram, ATimelineFolderThatCannotTakeASaveIsRefusedBeforeTheEditorStarts) {
    std::ofstream(root_ / "plain") << "x";
    // The first entry names the pair's type and the second takes it over, hence its bare braces.
    for (const auto& [folder, reason] : {std::pair{root_ / "missing", "no such folder"}, {root_ / "plain", "not a folder"}}) {
        // The same file serves both rounds: the shell's 2> empties it, so each round reads its own
        // message only.
        const fs::path errors = root_ / "errors.txt";
        const int status = Shell("SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy '" + std::string(TARVEX_EXECUTABLE) +
                                 "' --edit --data '" + data_.string() + "/' --timeline '" + folder.string() + "' 2>'" +
                                 errors.string() + "'");
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << folder << " " << status;
        std::ifstream in(errors);
        const std::string said((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Compares the whole of standard error, so any further line would fail the test too.
        EXPECT_EQ(said, "tarvex: --timeline " + folder.string() + ": " + reason + "\n");
    }
}

namespace {

// A missing file reads as empty text. A check that something is absent therefore proves little
// unless another check finds something in the same text.
std::string FileText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The effect runs from 20 to 40, so it is on screen at 30, where the test below takes its
// pictures.
constexpr const char* kNewTitle = "add-effect \"Title 2\" picture 20 40 picture=july.jpg mask=july_m.jpg";

}  // namespace

// An effect added, moved and deleted through the socket shows at once (undo gives back the picture
// before it, to the bit); a save writes the production beside the parameter files, removes the
// deleted effect's file, and capture then plays the saved production as the editor showed it.
TEST_F(EditorProgram, TheEffectListEditedAndSavedIsTheProductionCapturePlays) {
    const fs::path sources = root_ / "sources", before = root_ / "before.png", added = root_ / "added.png",
                   undone = root_ / "undone.png", saved = root_ / "saved.png", stills = root_ / "stills";
    // Made before the start, since a missing --timeline folder is refused. Its parent, sources, is
    // where the second production.txt is looked for.
    fs::create_directories(sources / "timeline");
    const auto frame = [](const fs::path& path) { return "frame \"" + path.string() + "\""; };
    const fs::path errors = root_ / "errors.txt";
    {
        TEditor editor(data_, socket_, {"--timeline", (sources / "timeline").string()}, errors);
        ASSERT_TRUE(editor.Connected());
        EXPECT_EQ(editor.Ask("seek 30"), "ok seek 30");
        EXPECT_EQ(editor.Ask(frame(before)), "ok frame " + before.string());
        EXPECT_EQ(editor.Ask(kNewTitle), "ok added \"Title 2\" 84 of 84");
        EXPECT_EQ(editor.Ask(frame(added)), "ok frame " + added.string());
        EXPECT_EQ(editor.Ask("state"), "ok time 30.000 paused unsaved 2");  // the new effect and the list
        // One undo takes back both unsaved things, the effect and the list entry, and one redo
        // brings both back.
        EXPECT_EQ(editor.Ask("undo"), "ok undo, 0 unsaved");
        EXPECT_EQ(editor.Ask(frame(undone)), "ok frame " + undone.string());
        EXPECT_EQ(editor.Ask("redo"), "ok redo, 2 unsaved");
        EXPECT_EQ(editor.Ask("move-effect \"Title 2\" up"), "ok moved \"Title 2\" to 83 of 84");
        EXPECT_EQ(editor.Ask("effect \"Title 2\""), "ok 83 of 84 \"Title 2\" picture picture=july.jpg mask=july_m.jpg");
        // A picture the data lacks is a missing asset: the effect is made, the show goes on.
        EXPECT_EQ(editor.Ask("add-effect Ghost picture 0 10 picture=nothere.jpg"), "ok added \"Ghost\" 85 of 85");
        EXPECT_EQ(editor.Ask("state").rfind("ok time 30.000", 0), 0u);
        // Ghost made 85 effects, so 84 are left; deleting "Text 1999" leaves 83.
        EXPECT_EQ(editor.Ask("delete-effect Ghost"), "ok deleted \"Ghost\", 84 effects");
        EXPECT_EQ(editor.Ask("delete-effect \"Text 1999\""), "ok deleted \"Text 1999\", 83 effects");
        // Only "Title 2" counts as an effect to write: Ghost was added and deleted again before
        // the save, and the move and the deletions change the list alone.
        EXPECT_EQ(editor.Ask("save").rfind("ok saved the production and 1 effect into", 0), 0u);
        EXPECT_EQ(editor.Ask("state"), "ok time 30.000 paused unsaved 0");
        EXPECT_EQ(editor.Ask(frame(saved)), "ok frame " + saved.string());
        EXPECT_EQ(editor.Ask("quit"), "ok quit");
        editor.Wait();
    }
    EXPECT_NE(FileText(errors).find("1 asset could not be loaded: nothere.jpg"), std::string::npos) << FileText(errors);
    const std::vector<uint8_t> beforePixels = PngPixels(before);
    ASSERT_FALSE(beforePixels.empty());
    EXPECT_FALSE(PngPixels(added) == beforePixels) << "the new effect did not show";
    EXPECT_TRUE(PngPixels(undone) == beforePixels) << "the undo did not give the picture back";

    // The production beside the parameter files, in the data folder and the sources.
    ASSERT_FALSE(fs::is_symlink(data_ / "production.txt"));
    const std::string production = FileText(data_ / "production.txt");
    EXPECT_EQ(FileText(sources / "production.txt"), production);
    // The newline in the searched text makes sure that nothing follows the mask on that line.
    EXPECT_NE(production.find("effect \"Title 2\" picture picture=july.jpg mask=july_m.jpg\n"), std::string::npos);
    EXPECT_EQ(production.find("\"Text 1999\""), std::string::npos);
    EXPECT_EQ(production.find("Ghost"), std::string::npos);
    EXPECT_TRUE(fs::is_regular_file(data_ / "Title 2.dat"));
    EXPECT_TRUE(fs::is_regular_file(sources / "timeline" / "Title 2.txt"));
    // symlink_status looks at the link itself. A plain exists would follow it and report a link
    // with a missing target as gone.
    EXPECT_FALSE(fs::exists(fs::symlink_status(data_ / "Text 1999.dat")));
    EXPECT_TRUE(fs::is_regular_file(fs::path(TARVEX_CONTENT_DIR) / "Text 1999.dat"));  // the build's is untouched
    EXPECT_TRUE(fs::is_regular_file(fs::path(TARVEX_CONTENT_DIR) / "production.txt"));

    ASSERT_EQ(Shell(std::string("SDL_VIDEODRIVER=offscreen '") + CAPTURE_EXECUTABLE + "' --renderer " +
                    RendererName(SelectedRenderer()) + " --times 30 --data '" + data_.string() + "/' -o '" +
                    stills.string() + "' >/dev/null 2>&1"),
              0);
    // Checked first so that two unreadable pictures cannot pass as equal.
    const std::vector<uint8_t> savedPixels = PngPixels(saved);
    ASSERT_FALSE(savedPixels.empty());
    EXPECT_TRUE(PngPixels(stills / "frame_030.000.png") == savedPixels) << "capture's picture differs from the editor's";
}

TEST_F(EditorProgram, AListEditTheProductionCouldNotHoldIsRefusedWithWhyTheOthersAreUndoneStepByStep) {
    TEditor editor(data_, socket_);
    ASSERT_TRUE(editor.Connected());
    // The whole answer is kept as the yardstick: it has to come back unchanged after the refusals
    // and again after the undos.
    const std::string effects = editor.Ask("effects");
    ASSERT_EQ(effects.rfind("ok 83 \"pklogo\" \"Camera 1 Szene 1\"", 0), 0u) << effects;
    // Says is only the beginning of the expected answer. The production is judged as a whole:
    // deleting strand is refused because an in-scene effect would lose the scenery before it. With
    // 83 effects a new one has the places 1 to 84, so at=99 is out, and 1.25 is no whole number of
    // tenths.
    const struct {
        std::string Line;
        const char* Says;
    } cases[] = {
        {"add-effect Spare camra 0 10", "error: unknown kind \"camra\" (camera, scenery,"},
        {"add-effect strand camera 0 10", "error: an effect named \"strand\" is already in the production"},
        {"add-effect Early fire 0 10 at=1 in-scene", "error: in-scene: no scenery effect before it to be its scene"},
        {"add-effect Walker character 0 10 model=sc1-vy.md3", "error: texture: missing (a character effect needs it)"},
        {"add-effect Late camera 10 5", "error: the start must be at least 0 and before the end"},
        {"add-effect Odd camera 0 1.25", "error: start and end are kept in tenths of a second"},
        {"add-effect Far camera 0 10 at=99", "error: at: a place from 1 to 84"},
        {"add-effect Flat scenery 0 10 mesh=strand colour=red", "error: unknown field \"colour\""},
        {"duplicate-effect strand ../strand", "error: name: \"../strand\" is not a plain file name"},
        {"move-effect pklogo up", "error: \"pklogo\" is drawn first already"},
        {"move-effect pklogo sideways", "error: up or down, not sideways"},
        {"delete-effect strand", "error: in-scene: no scenery effect before it to be its scene"},
        {"delete-effect nobody", "error: no effect \"nobody\""},
        {"set-fog \"Text 1999\" 0.5", "error: fog: not read by a picture effect"},
        {"set-files strand model=sc1-vy.md3", "error: model: not read by a scenery effect"},
        {"set-placement strand position=1,2", "error: not three numbers x,y,z: 1,2"},
    };
    for (const auto& c : cases) EXPECT_EQ(editor.Ask(c.Line).rfind(c.Says, 0), 0u) << c.Line;
    // A refused line leaves no trace: the list is the same, there is no undo step and nothing is
    // unsaved.
    EXPECT_EQ(editor.Ask("effects"), effects);
    EXPECT_EQ(editor.Ask("undo"), "error: nothing to undo");
    EXPECT_EQ(editor.Ask("state"), "ok time 0.000 paused unsaved 0");

    // What the production can hold is taken, each one step that undo takes back.
    const struct {
        // The lines build on each other. The copy of "Camera 1 Szene 1", which is second, lands
        // third. The second set-fog gives the value already there and is answered with
        // "unchanged".
        std::string Line;
        const char* Answer;
    } taken[] = {
        {"duplicate-effect \"Camera 1 Szene 1\" \"Camera 4\"", "ok duplicated as \"Camera 4\" 3 of 84"},
        {"set-files \"VY_szene1\" texture=dicker.jpg",
         "ok \"VY_szene1\" character in-scene model=sc1-vy.md3 texture=dicker.jpg position="},
        {"set-placement \"Text 1999\" position=0.5,0,-0.05 scale=2,2,2",
         "ok \"Text 1999\" picture picture=1999.jpg mask=1999_m.jpg position=0.5,0,-0.05 scale=2,2,2"},
        {"set-fog strand 0.1", "ok \"strand\" scenery mesh=strand fog=0.1"},
        {"set-fog strand 0.1", "ok \"strand\" scenery mesh=strand fog=0.1, unchanged"},
    };
    for (const auto& t : taken) EXPECT_EQ(editor.Ask(t.Line).rfind(t.Answer, 0), 0u) << t.Line;
    EXPECT_EQ(editor.Ask("state"), "ok time 0.000 paused unsaved 2");  // "Camera 4" and the list
    // Five lines were taken but only four undos are needed, because the unchanged set-fog made no
    // step. Afterwards strand's fog is 0.3 again.
    for (int step = 0; step < 4; ++step) EXPECT_EQ(editor.Ask("undo").rfind("ok undo", 0), 0u);
    EXPECT_EQ(editor.Ask("effects"), effects);
    EXPECT_EQ(editor.Ask("effect strand"), "ok 5 of 83 \"strand\" scenery mesh=strand fog=0.3");
    EXPECT_EQ(editor.Ask("state"), "ok time 0.000 paused unsaved 0");
    EXPECT_EQ(editor.Ask("quit"), "ok quit");
    editor.Wait();
}

// SIGTERM with the list changed: the recovery folder keeps the list and the new effect's tracks,
// and the next session recovers both as unsaved edits.
TEST_F(EditorProgram, SigtermKeepsTheUnsavedEffectListForTheNextSession) {
    {
        // The block ends this session before the next one starts on the same data folder and
        // socket.
        TEditor editor(data_, socket_);
        ASSERT_TRUE(editor.Connected());
        EXPECT_EQ(editor.Ask("delete-effect \"Text 1999\"").rfind("ok deleted", 0), 0u);
        EXPECT_EQ(editor.Ask("add-effect Extra camera 0 10").rfind("ok added", 0), 0u);
        // The new effect's track already has two keys; this one lands between them as the second
        // of three.
        EXPECT_EQ(editor.Ask("key Extra \"X-Position\" 0.5 2.5").rfind("ok key 2 of 3", 0), 0u);
        editor.Signal(SIGTERM);
        const int status = editor.Wait();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    EXPECT_TRUE(fs::is_regular_file(data_ / ".tarvex-recovery" / "production.txt"));
    EXPECT_TRUE(fs::is_regular_file(data_ / ".tarvex-recovery" / "Extra.dat"));
    EXPECT_TRUE(fs::is_symlink(data_ / "production.txt"));  // nothing saved unasked
    // The deletion was never saved, so the deleted effect's file is still there.
    EXPECT_TRUE(fs::is_symlink(data_ / "Text 1999.dat"));

    TEditor editor(data_, socket_);
    ASSERT_TRUE(editor.Connected());
    // A new session starts from the saved production; recovered edits come in only when "recover"
    // asks for them.
    EXPECT_EQ(editor.Ask("effect Extra"), "error: no effect \"Extra\"");
    EXPECT_EQ(editor.Ask("recover").rfind("ok recovered the effect list and 1 effect", 0), 0u);
    // 83 effects less "Text 1999" plus Extra make 83 again, with Extra last.
    EXPECT_EQ(editor.Ask("effect Extra"), "ok 83 of 83 \"Extra\" camera");
    EXPECT_EQ(editor.Ask("effect \"Text 1999\""), "error: no effect \"Text 1999\"");
    // Shows that the key came back too, not just the entry in the list.
    EXPECT_EQ(editor.Ask("value Extra \"X-Position\" 0.5"), "ok 2.5");
    EXPECT_EQ(editor.Ask("state"), "ok time 0.000 paused unsaved 2");
    // Recovering takes the list out of the recovery folder; from then on it is an unsaved edit of
    // this session.
    EXPECT_FALSE(fs::exists(data_ / ".tarvex-recovery" / "production.txt"));
    EXPECT_EQ(editor.Ask("quit").rfind("ok quit", 0), 0u);
    editor.Wait();
}
