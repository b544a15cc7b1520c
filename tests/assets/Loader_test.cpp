// The asset loader in both modes, its temporary files, and the program-wide generator it seeds.
#include "assets/Loader.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>

#include "assets/Archive.h"
#include "assets/ArchiveWriter.h"
#include "common/Exceptions.h"
#include "common/Random.h"
#include "engine/Console.h"
#include "platform/RunFolder.h"

namespace fs = std::filesystem;

namespace {

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

std::string LastConsoleLine() {
    const auto lines = Console().Lines();
    return lines.empty() ? std::string() : lines.back();
}

// Each test gets its own data folder, archive and temporary directory (TMPDIR).
class LoaderTest : public testing::Test {
protected:
    void SetUp() override {
        std::string pattern = testing::TempDir() + "/loaderXXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        dataFolder_ = root_ + "/data/";
        tempFolder_ = root_ + "/tmp/";
        archive_ = root_ + "/data.plk";
        fs::create_directories(dataFolder_);
        fs::create_directories(tempFolder_);
        const char* old = std::getenv("TMPDIR");
        oldTmpDir_ = old ? old : "";
        hadTmpDir_ = old != nullptr;
        setenv("TMPDIR", tempFolder_.c_str(), 1);

        WriteFile(dataFolder_ + "july.jpg", "jpeg bytes");
        TArchiveWriter writer;
        writer.Add("july.jpg", "jpeg bytes", 10);
        writer.Add("DO6DAZO.DMF", "module bytes", 12);
        ASSERT_TRUE(writer.SaveToFile(archive_));
    }
    void TearDown() override {
        ClearFixedSeed();
        if (hadTmpDir_) setenv("TMPDIR", oldTmpDir_.c_str(), 1);
        else unsetenv("TMPDIR");
        fs::remove_all(root_);
    }

    // The name ExtractToTemp draws first after Randomize with `seed`, in the run's folder.
    std::string PredictedTempName(uint32_t seed, const std::string& extension) {
        const uint32_t saved = RandSeed;
        RandSeed = seed;
        std::string name = platform::RunFolder() + "~";
        for (int i = 0; i < 7; ++i) name += char('A' + Random(26));
        RandSeed = saved;
        return name + extension;
    }

    std::string root_, dataFolder_, tempFolder_, archive_, oldTmpDir_;
    bool hadTmpDir_ = false;
};

}  // namespace

TEST(Random, FollowsTheLinearCongruentialSequence) {
    RandSeed = 0;
    EXPECT_EQ(Random(0x10000u), 0u);  // seed 1: (1 x 65536) >> 32
    EXPECT_EQ(RandSeed, 1u);
    EXPECT_EQ(Random(1u << 31), 134775814u >> 1);
    EXPECT_EQ(RandSeed, 134775814u);
    RandSeed = 0xFFFFFFFFu;
    // 0xFFFFFFFF x 134775813 + 1 wraps to 2^32 - 134775812 = 0xF7F77BFC.
    EXPECT_DOUBLE_EQ(Random(), double(0xF7F77BFCu) / 4294967296.0);
    RandSeed = 12345;
    for (int i = 0; i < 1000; ++i) {
        const double real = Random();
        ASSERT_GE(real, 0.0);
        ASSERT_LT(real, 1.0);
        ASSERT_LT(Random(26), 26u);
    }
}

TEST(Random, FixedSeedMakesRandomizeRepeatable) {
    SetFixedSeed(42);
    Randomize();
    EXPECT_EQ(RandSeed, 42u);
    const uint32_t first = Random(1000000);
    Randomize();
    EXPECT_EQ(Random(1000000), first);
    ClearFixedSeed();
}

TEST_F(LoaderTest, FolderModeHandsTheFileFromItsStart) {
    TLoader loader(TAssetSource::Folder(dataFolder_));
    std::string seen;
    loader.LoadStream("july.jpg", [&](TStream& stream) {
        EXPECT_EQ(stream.Position(), 0);
        const auto bytes = stream.ReadAll();
        seen.assign(bytes.begin(), bytes.end());
    });
    EXPECT_EQ(seen, "jpeg bytes");
}

TEST_F(LoaderTest, FolderModeReportsAMissingFileWithItsPrefixAndSkipsTheReader) {
    TLoader loader(TAssetSource::Folder(dataFolder_));
    bool called = false;
    loader.LoadStream("absent.dat", [&](TStream&) { called = true; });
    EXPECT_FALSE(called);
    EXPECT_EQ(LastConsoleLine(), "Unable to load " + dataFolder_ + "absent.dat");
}

TEST_F(LoaderTest, ArchiveModeAlwaysCallsTheReaderAtPositionZero) {
    TLoader loader(TAssetSource::Archive(archive_));
    std::vector<std::pair<std::string, std::string>> seen;
    for (const char* name : {"DO6DAZO.DMF", "absent.dat"}) {
        loader.LoadStream(name, [&](TStream& stream) {
            EXPECT_EQ(stream.Position(), 0);
            const auto bytes = stream.ReadAll();
            seen.emplace_back(name, std::string(bytes.begin(), bytes.end()));
        });
        EXPECT_EQ(LastConsoleLine(), std::string("Loading ") + name);
    }
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].second, "module bytes");
    EXPECT_EQ(seen[1].second, "");
}

TEST_F(LoaderTest, AnOptionalAssetIsReadWholeWhereTheSourceHoldsItAndSilentlyAbsentElsewhere) {
    for (const TAssetSource& source : {TAssetSource::Archive(archive_), TAssetSource::Folder(dataFolder_),
                                       TAssetSource::Archive(root_ + "/nothing.plk")}) {
        SCOPED_TRACE(source.Path);
        TLoader loader(source);
        const size_t lines = Console().Count();
        std::vector<uint8_t> bytes{1, 2, 3};
        const bool held = loader.ReadOptionalAsset("july.jpg", 64, bytes);
        EXPECT_EQ(held, source.Path != root_ + "/nothing.plk");
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), held ? "jpeg bytes" : "");
        EXPECT_FALSE(loader.ReadOptionalAsset("absent.txt", 64, bytes));
        EXPECT_TRUE(bytes.empty());
        // Absence is no failure: nothing on the console, nothing counted as unloaded.
        EXPECT_EQ(Console().Count(), lines);
        EXPECT_TRUE(loader.UnloadedAssets().empty());
        // Larger than the caller allows: an error naming the asset, not a cut read.
        if (held) {
            EXPECT_THROW(loader.ReadOptionalAsset("july.jpg", 9, bytes), TReadError);
        }
    }
}

TEST_F(LoaderTest, ArchiveModeWithAMissingArchiveGivesEmptyAssets) {
    TLoader loader(TAssetSource::Archive(root_ + "/nothing.plk"));
    bool called = false;
    loader.LoadStream("july.jpg", [&](TStream& stream) {
        called = true;
        EXPECT_EQ(stream.Size(), 0);
    });
    EXPECT_TRUE(called);
}

TEST_F(LoaderTest, AFileThatIsNotAnArchiveLeavesTheConstructor) {
    WriteFile(root_ + "/bad.plk", "PLK002.1 and then some more bytes");
    EXPECT_THROW(TLoader(TAssetSource::Archive(root_ + "/bad.plk")), TArchiveError);
}

TEST_F(LoaderTest, TwoExtractionsMakeTwoPrivateFilesBothDeletedAtDestruction) {
    for (bool fromArchive : {true, false}) {
        std::vector<std::string> files;
        {
            TLoader loader(fromArchive ? TAssetSource::Archive(archive_) : TAssetSource::Folder(dataFolder_));
            files.push_back(loader.ExtractToTemp("july.jpg", ".jpg"));
            files.push_back(loader.ExtractToTemp("july.jpg", ".jpg"));
            EXPECT_EQ(loader.TempFiles(), files);
            EXPECT_NE(files[0], files[1]);
            for (const std::string& file : files) {
                // One private folder per run, the names inside as before.
                EXPECT_TRUE(std::regex_match(file, std::regex(tempFolder_ + "tarvex-" + std::to_string(getpid()) +
                                                              "-[A-Za-z0-9]{6}/~[A-Z]{7}\\.jpg")))
                    << file;
                EXPECT_EQ(ReadFile(file), "jpeg bytes");
                struct stat info {};
                ASSERT_EQ(lstat(file.c_str(), &info), 0);
                EXPECT_TRUE(S_ISREG(info.st_mode));
                EXPECT_EQ(info.st_mode & 0777, 0600u) << file;
            }
        }
        for (const std::string& file : files) EXPECT_FALSE(fs::exists(file)) << file;
        EXPECT_TRUE(fs::is_empty(tempFolder_)) << "the run's folder stayed";
    }
}

TEST_F(LoaderTest, AMissingAssetGivesAnEmptyTemporaryFile) {
    for (bool fromArchive : {true, false}) {
        TLoader loader(fromArchive ? TAssetSource::Archive(archive_) : TAssetSource::Folder(dataFolder_));
        const std::string file = loader.ExtractToTemp("absent.md3", ".md3");
        EXPECT_TRUE(fs::exists(file));
        EXPECT_EQ(fs::file_size(file), 0u);
    }
}

// Someone who can predict the next name plants a link there to a file of the user's. The loader
// must neither write through the link nor delete it, and must use a fresh name instead.
TEST_F(LoaderTest, ALinkPlantedAtTheTemporaryNameIsNotFollowed) {
    const uint32_t seed = 20240607;
    SetFixedSeed(seed);
    const std::string planted = PredictedTempName(seed, ".dmf");
    const std::string victim = root_ + "/victim.txt";
    WriteFile(victim, "precious");
    ASSERT_EQ(symlink(victim.c_str(), planted.c_str()), 0);
    std::string made;
    {
        TLoader loader(TAssetSource::Archive(archive_));
        made = loader.ExtractToTemp("DO6DAZO.DMF", ".dmf");
        EXPECT_NE(made, planted);
        EXPECT_EQ(ReadFile(made), "module bytes");
    }
    // The link went with the run's folder; what it pointed at did not.
    EXPECT_EQ(ReadFile(victim), "precious");
    EXPECT_FALSE(fs::exists(made));
}

// The files and their folder go also when the program ends by exit(), by an exception that
// escapes main, or by SIGHUP (a closed terminal).
TEST_F(LoaderTest, TemporaryFilesAreDeletedOnEveryWayOut) {
    // The forked child makes its folder under this test's TMPDIR, which must be empty afterwards.
    GTEST_FLAG_SET(death_test_style, "fast");
    auto makeTempFile = [this] {
        Loader = std::make_unique<TLoader>(TAssetSource::Archive(archive_));
        Loader->ExtractToTemp("july.jpg", ".md3");
        Loader->ExtractToTemp("DO6DAZO.DMF", ".dmf");
    };
    EXPECT_EXIT({ makeTempFile(); std::exit(0); }, testing::ExitedWithCode(0), "");
    EXPECT_TRUE(fs::is_empty(tempFolder_));
    // An exception escaping main ends the program through std::terminate, running no destructors.
    EXPECT_DEATH({ makeTempFile(); std::terminate(); }, "");
    EXPECT_TRUE(fs::is_empty(tempFolder_));
    EXPECT_EXIT({ makeTempFile(); raise(SIGHUP); }, testing::KilledBySignal(SIGHUP), "");
    EXPECT_TRUE(fs::is_empty(tempFolder_));
    // Control: the same steps do leave files while the loader lives.
    makeTempFile();
    EXPECT_EQ(std::distance(fs::recursive_directory_iterator(tempFolder_), {}), 3);
    Loader.reset();
    EXPECT_TRUE(fs::is_empty(tempFolder_));
}

// A run killed outright (SIGKILL, a power cut) leaves its folder; the next run removes it, but
// never the folder of a process that is still alive.
TEST_F(LoaderTest, TheNextRunRemovesFoldersOfDeadRuns) {
    const pid_t child = fork();
    if (child == 0) {
        TLoader loader(TAssetSource::Archive(archive_));
        loader.ExtractToTemp("DO6DAZO.DMF", ".dmf");
        raise(SIGKILL);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    const std::string dead = tempFolder_ + "tarvex-" + std::to_string(child) + "-";
    auto folderOf = [this](const std::string& prefix) {
        for (const auto& entry : fs::directory_iterator(tempFolder_))
            if (entry.path().string().rfind(prefix, 0) == 0) return true;
        return false;
    };
    ASSERT_TRUE(folderOf(dead));
    // A folder named for this (live) process, as another thread of a run might hold.
    fs::create_directories(tempFolder_ + "tarvex-" + std::to_string(getppid()) + "-abcdef");
    {
        TLoader loader(TAssetSource::Archive(archive_));
        loader.ExtractToTemp("DO6DAZO.DMF", ".dmf");
        EXPECT_FALSE(folderOf(dead));
        EXPECT_TRUE(folderOf(tempFolder_ + "tarvex-" + std::to_string(getppid()) + "-"));
    }
}
