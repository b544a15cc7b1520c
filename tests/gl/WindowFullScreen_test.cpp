// Full screen without a window manager: on a bare X server nobody carries out the full-screen
// request, and the window used to stay 640 x 384 in the corner. It must cover the display, and go
// back to its size when full screen ends.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/Window.h"

namespace {

constexpr const char* kXvfb = "/usr/bin/Xvfb";
constexpr const char* kWindowInfo = "/usr/bin/xwininfo";

struct TGeometry {
    int Width = 0, Height = 0, X = -1, Y = -1;
};

// The X server's own idea of the window with this caption: SDL reports the size it asked for,
// which is not what the server did when nobody carried the request out.
TGeometry ServerGeometry(const std::string& caption) {
    TGeometry geometry;
    std::FILE* pipe = popen((std::string(kWindowInfo) + " -root -tree").c_str(), "r");
    if (!pipe) return geometry;
    char line[1024];
    const std::string quoted = "\"" + caption + "\":";
    while (std::fgets(line, sizeof line, pipe)) {
        const char* found = std::strstr(line, quoted.c_str());
        if (!found) continue;
        const char* size = std::strstr(found, ")  ");
        if (size) std::sscanf(size + 3, "%dx%d+%d+%d", &geometry.Width, &geometry.Height, &geometry.X, &geometry.Y);
    }
    pclose(pipe);
    return geometry;
}
constexpr int kScreenWidth = 1280;
constexpr int kScreenHeight = 720;

// An Xvfb server of its own on a free display number, for the life of the test.
class BareXServer : public testing::Test {
protected:
    void SetUp() override {
        if (!std::filesystem::exists(kXvfb) || !std::filesystem::exists(kWindowInfo)) GTEST_SKIP() << "no Xvfb";
        for (int number = 90 + int(getpid() % 100); number < 300 && server_ <= 0; ++number) {
            if (std::filesystem::exists("/tmp/.X" + std::to_string(number) + "-lock")) continue;
            display_ = ":" + std::to_string(number);
            server_ = fork();
            if (server_ == 0) {
                const std::string screen = std::to_string(kScreenWidth) + "x" + std::to_string(kScreenHeight) + "x24";
                execl(kXvfb, kXvfb, display_.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
                      static_cast<char*>(nullptr));
                _exit(127);
            }
        }
        ASSERT_GT(server_, 0);
        // The server is ready once its socket exists.
        const std::string socket = "/tmp/.X11-unix/X" + display_.substr(1);
        for (int i = 0; i < 100 && !std::filesystem::exists(socket); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ASSERT_TRUE(std::filesystem::exists(socket));
        setenv("DISPLAY", display_.c_str(), 1);
        setenv("SDL_VIDEODRIVER", "x11", 1);
    }
    void TearDown() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        if (server_ > 0) {
            kill(server_, SIGTERM);
            waitpid(server_, nullptr, 0);
        }
    }

    std::string display_;
    pid_t server_ = 0;
};

TEST_F(BareXServer, FullScreenCoversTheDisplayAndWindowModeComesBack) {
    platform::TApplication application;
    platform::TWindowOptions options;
    options.Caption = "Tarvex";
    options.Name = "TarvexForm";
    options.ClientWidth = 640;
    options.ClientHeight = 384;
    options.Sizeable = true;
    platform::TWindow window(options);
    window.Show();
    window.SetBordered(false);
    window.SetPosition(0, 0);
    window.SetFullScreen(true);

    SDL_PumpEvents();
    const TGeometry full = ServerGeometry("Tarvex");
    EXPECT_EQ(full.Width, kScreenWidth);
    EXPECT_EQ(full.Height, kScreenHeight);
    EXPECT_EQ(full.X, 0);
    EXPECT_EQ(full.Y, 0);
    int width = 0, height = 0;
    window.ClientSize(width, height);
    EXPECT_EQ(width, kScreenWidth);
    EXPECT_EQ(height, kScreenHeight);
    EXPECT_TRUE(window.FullScreen());
    EXPECT_FALSE(window.Bordered());

    window.SetFullScreen(false);
    SDL_PumpEvents();
    const TGeometry windowed = ServerGeometry("Tarvex");
    EXPECT_EQ(windowed.Width, 640);
    EXPECT_EQ(windowed.Height, 384);
    EXPECT_FALSE(window.FullScreen());
}

}  // namespace
