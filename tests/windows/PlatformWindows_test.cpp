// The Windows side of the platform layer, run through Wine: the safe writer's replace-by-rename
// with wide names, the executable's and temporary folders, the run's folder and its clean-up, library
// loading, the counter, the thread priority and the display values from the registry.
#include <gtest/gtest.h>
#include <windows.h>

#include <SDL.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "common/OutputFile.h"
#include "common/WideText.h"
#include "engine/GLBinding.h"
#include "engine/GLContextFeatures.h"
#include "engine/GLExtensionBinding.h"
#include "engine/PngBinding.h"
#include "platform/Display.h"
#include "platform/RunFolder.h"
#include "platform/System.h"
#include "platform/ThreadPriority.h"

namespace {

namespace fs = std::filesystem;

// A fresh folder under the temporary folder, removed with everything in it at the end.
class TScratch {
public:
    TScratch() {
        path_ = fs::temp_directory_path() / ("tarvex-windows-test-" + std::to_string(GetCurrentProcessId()) + "-" +
                                             std::to_string(counter_++));
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~TScratch() {
        std::error_code error;
        fs::remove_all(path_, error);
    }
    // A UTF-8 path to `name` (UTF-8) in the folder, with forward slashes as the program writes them.
    std::string Path(const std::string& name) const { return WithForwardSlashes(Utf8FromWide(path_.wstring())) + "/" + name; }
    fs::path Wide(const std::string& name) const { return path_ / WideFromUtf8(name); }

private:
    fs::path path_;
    static inline int counter_ = 0;
};

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteAll(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

size_t FilesIn(const fs::path& folder) {
    return size_t(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

std::vector<uint8_t> Bytes(const std::string& text) {
    return std::vector<uint8_t>(text.begin(), text.end());
}

TEST(OutputFileWindows, ReplacesAnExistingFileAndLeavesNoTemporaryFile) {
    TScratch scratch;
    WriteAll(scratch.Wide("song.wav"), "the old contents, longer than the new");
    std::string error;
    ASSERT_TRUE(WriteFileSafely(scratch.Path("song.wav"), Bytes("new"), error)) << error;
    EXPECT_EQ(ReadAll(scratch.Wide("song.wav")), "new");
    EXPECT_EQ(FilesIn(scratch.Wide("")), 1u);
}

TEST(OutputFileWindows, NamesOutsideTheCodePageAreWrittenUnderThatName) {
    TScratch scratch;
    // "Grüße-日本" in UTF-8: no single-byte code page holds both.
    const std::string name = "Gr\xC3\xBC\xC3\x9F" "e-\xE6\x97\xA5\xE6\x9C\xAC.bin";
    std::string error;
    ASSERT_TRUE(WriteFileSafely(scratch.Path(name), Bytes("first"), error)) << error;
    ASSERT_TRUE(WriteFileSafely(scratch.Path(name), Bytes("second"), error)) << error;
    ASSERT_TRUE(fs::exists(scratch.Wide(name)));
    EXPECT_EQ(ReadAll(scratch.Wide(name)), "second");
    EXPECT_EQ(FilesIn(scratch.Wide("")), 1u);
}

TEST(OutputFileWindows, FailuresLeaveTheTargetAsItWasAndSayWhy) {
    TScratch scratch;
    std::string error;
    EXPECT_FALSE(WriteFileSafely(scratch.Path("no-such-folder/out.bin"), Bytes("x"), error));
    EXPECT_EQ(error, scratch.Path("no-such-folder/out.bin") + ": No such file or directory");

    fs::create_directory(scratch.Wide("folder"));
    EXPECT_FALSE(WriteFileSafely(scratch.Path("folder"), Bytes("x"), error));
    EXPECT_EQ(error, scratch.Path("folder") + ": Is a directory");

    // A target another program holds open without sharing cannot be replaced: the old bytes stay,
    // and no temporary file is left.
    WriteAll(scratch.Wide("kept.bin"), "kept");
    HANDLE holder = CreateFileW(scratch.Wide("kept.bin").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(WriteFileSafely(scratch.Path("kept.bin"), Bytes("lost"), error));
    EXPECT_EQ(error, scratch.Path("kept.bin") + ": Permission denied");
    CloseHandle(holder);
    EXPECT_EQ(ReadAll(scratch.Wide("kept.bin")), "kept");
    EXPECT_EQ(FilesIn(scratch.Wide("")), 2u);

    // An output abandoned before Commit leaves nothing behind.
    {
        TOutputFile output;
        ASSERT_TRUE(output.Open(scratch.Path("abandoned.bin")));
        ASSERT_TRUE(output.Write(Bytes("partial")));
    }
    EXPECT_FALSE(fs::exists(scratch.Wide("abandoned.bin")));
    EXPECT_EQ(FilesIn(scratch.Wide("")), 2u);
}

TEST(OutputFileWindows, TheNullDeviceIsWrittenDirectly) {
    TOutputFile output;
    ASSERT_TRUE(output.Open("NUL")) << output.Error();
    EXPECT_TRUE(output.Direct());
    EXPECT_TRUE(output.Write(Bytes("into nothing")));
    EXPECT_TRUE(output.Commit()) << output.Error();
}

TEST(SystemWindows, FoldersEndInASlashAndExist) {
    const std::string executable = platform::ExecutableFolder();
    ASSERT_FALSE(executable.empty());
    EXPECT_EQ(executable.back(), '/');
    EXPECT_EQ(executable.find('\\'), std::string::npos);
    EXPECT_TRUE(fs::exists(fs::path(WideFromUtf8(executable + "windows_platform_test.exe"))));

    const std::string temporary = platform::TemporaryDirectory();
    ASSERT_FALSE(temporary.empty());
    EXPECT_EQ(temporary.back(), '/');
    EXPECT_TRUE(fs::is_directory(fs::path(WideFromUtf8(temporary))));
}

TEST(SystemWindows, LibrariesLoadByNameAndMissingOnesGiveNothing) {
    void* kernel = platform::LoadLibrary("kernel32.dll");
    ASSERT_NE(kernel, nullptr);
    EXPECT_NE(platform::LibrarySymbol(kernel, "GetTickCount"), nullptr);
    EXPECT_EQ(platform::LibrarySymbol(kernel, "NoSuchFunctionAnywhere"), nullptr);
    platform::FreeLibrary(kernel);
    EXPECT_EQ(platform::LoadLibrary("no-such-library-anywhere.dll"), nullptr);
    EXPECT_EQ(platform::LibrarySymbol(nullptr, "GetTickCount"), nullptr);

    // The PNG library beside the program binds the whole table.
    ASSERT_TRUE(BindPng());
    EXPECT_NE(Png.png_create_read_struct, nullptr);
    UnbindPng();
}

// The demo's GL and GLU tables come from opengl32.dll and glu32.dll. The later entry points of the
// extension table are not exported by opengl32.dll (Windows hands them out per context), so that
// table stays empty here; only the video export needs it, and the Windows build has none.
TEST(SystemWindows, TheGLTablesBindFromTheSystemsLibraries) {
    BindingsStartup();
    EXPECT_EQ(BoundOpenGLEntryCount(), 336);
    // All of GLU, the wide-text error entry included.
    EXPECT_EQ(BoundGLUEntryCount(), 52);
    EXPECT_NE(GLU.gluErrorUnicodeStringEXT, nullptr);
    EXPECT_EQ(BoundGLExtensionEntryCount(), 0);
    EXPECT_FALSE(ContextHasFramebufferObjects());
    BindingsShutdown();
    EXPECT_EQ(BoundOpenGLEntryCount(), 0);
    EXPECT_EQ(GL.Library, nullptr);
}

TEST(SystemWindows, TheCounterRunsForwardAtItsFrequency) {
    const int64_t frequency = platform::PerformanceFrequency();
    ASSERT_GT(frequency, 0);
    const int64_t before = platform::PerformanceCounter();
    Sleep(50);
    const double seconds = double(platform::PerformanceCounter() - before) / double(frequency);
    EXPECT_GE(seconds, 0.045);
    EXPECT_LT(seconds, 5.0);
}

TEST(SystemWindows, TheFeedingThreadGetsTheTimeCriticalLevel) {
    platform::TThreadPriorityResult result;
    std::thread([&] { result = platform::RaiseCurrentThreadToTimeCritical(); }).join();
    EXPECT_TRUE(result.RealTime);
    EXPECT_EQ(result.Level, THREAD_PRIORITY_TIME_CRITICAL);
    EXPECT_EQ(platform::DescribeThreadPriority(result), "time-critical 15");
}

TEST(RunFolderWindows, IsMadeOnceAndRemovedWithItsFiles) {
    const std::string folder = platform::RunFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder, platform::RunFolder());
    EXPECT_EQ(folder.rfind(platform::TemporaryDirectory() + "tarvex-" + std::to_string(GetCurrentProcessId()) + "-", 0), 0u)
        << folder;
    WriteAll(fs::path(WideFromUtf8(folder + "member.tmp")), "x");
    platform::RemoveRunFolder();
    EXPECT_FALSE(fs::exists(fs::path(WideFromUtf8(folder))));
    platform::RemoveRunFolder();
}

TEST(RunFolderWindows, FoldersOfEndedRunsGoAndThoseOfLiveOnesStay) {
    TScratch scratch;
    // A process id that no process has (Windows ids are multiples of four), and our parent's
    // stand-in: this process's own id, which is alive.
    fs::create_directory(scratch.Wide("tarvex-4294967-abcdef"));
    WriteAll(scratch.Wide("tarvex-4294967-abcdef/left.tmp"), "x");
    fs::create_directory(scratch.Wide("tarvex-" + std::to_string(GetCurrentProcessId()) + "-ghijkl"));
    fs::create_directory(scratch.Wide("tarvex-notanumber-abcdef"));
    EXPECT_EQ(platform::RemoveStaleRunFolders(scratch.Path("")), 1);
    EXPECT_FALSE(fs::exists(scratch.Wide("tarvex-4294967-abcdef")));
    EXPECT_TRUE(fs::exists(scratch.Wide("tarvex-" + std::to_string(GetCurrentProcessId()) + "-ghijkl")));
    EXPECT_TRUE(fs::exists(scratch.Wide("tarvex-notanumber-abcdef")));
}

// The display values: the registry key where it exists, the desktop mode where it does not.
class DisplayValuesWindows : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        RegDeleteTreeW(HKEY_CURRENT_CONFIG, L"Display\\Settings");
    }
    void TearDown() override {
        RegDeleteTreeW(HKEY_CURRENT_CONFIG, L"Display\\Settings");
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    static void SetValue(HKEY key, const wchar_t* name, const wchar_t* text) {
        ASSERT_EQ(RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                                 DWORD((wcslen(text) + 1) * sizeof(wchar_t))),
                  ERROR_SUCCESS);
    }
};

TEST_F(DisplayValuesWindows, TheKeyIsReadWhereItExists) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_CONFIG, L"Display\\Settings", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                              nullptr),
              ERROR_SUCCESS);
    SetValue(key, L"Resolution", L"1600,1200");
    SetValue(key, L"BitsPerPixel", L"16");
    SetValue(key, L"RefreshRate", L"75");
    RegCloseKey(key);
    const platform::TDisplaySettingsText text = platform::ReadDisplaySettings();
    EXPECT_EQ(text.Resolution, "1600,1200");
    EXPECT_EQ(text.BitsPerPixel, "16");
    EXPECT_EQ(text.RefreshRate, "75");
}

TEST_F(DisplayValuesWindows, WithoutTheKeyTheDesktopModeAnswers) {
    SDL_DisplayMode mode{};
    ASSERT_EQ(SDL_GetDesktopDisplayMode(0, &mode), 0) << SDL_GetError();
    const platform::TDisplaySettingsText text = platform::ReadDisplaySettings();
    EXPECT_EQ(text.Resolution, std::to_string(mode.w) + "," + std::to_string(mode.h));
    EXPECT_EQ(text.BitsPerPixel, std::to_string(SDL_BYTESPERPIXEL(mode.format) * 8));
}

}  // namespace
