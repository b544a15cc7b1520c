// The bookmark list and its file: good files read as written, every damaged one refused at its line
// with the reason and nothing taken from it, the limits, and the walk from bookmark to bookmark.
#include "timeline/Bookmarks.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <iterator>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr double kEnd = 224;

// "12500:drop|30000:two" for a list, so a table states a file's bookmarks in one string.
std::string Summary(const TBookmarkList& list) {
    std::string out;
    for (const TBookmark& bookmark : list.Items())
        out += (out.empty() ? "" : "|") + std::to_string(bookmark.Milliseconds) + ":" + bookmark.Name;
    return out;
}

class BookmarkFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() / ("tarvex_bookmarks_" + std::to_string(getpid()));
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }
    std::string Path() const { return (folder_ / kBookmarkFileName).string(); }
    void WriteText(const std::string& text) const { std::ofstream(Path(), std::ios::binary) << text; }
    std::string ReadText() const {
        std::ifstream in(Path(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    fs::path folder_;
};

}  // namespace

TEST(Bookmarks, GoodFilesReadAsTheyAreMeant) {
    struct TCase {
        const char* Text;
        const char* Expected;
    } cases[] = {
        {"", ""},
        {"# only a comment\n\n   \n", ""},
        {"12.5 \"drop\"\n", "12500:drop"},
        // Out of order in the file, in time order in the list; CRLF, tabs, no final newline.
        {"30 \"b\"\r\n\t1.25\t\"a\"  ", "1250:a|30000:b"},
        {"0 \"start\"\n224.000 \"end\"\n", "0:start|224000:end"},
        {".5 \"half\"\n", "500:half"},
        {"7 \"say \\\"hi\\\" \\\\ there\"\n", "7000:say \"hi\" \\ there"},
        {"8 \"caf\xC3\xA9 # not a comment\"\n", "8000:caf\xC3\xA9 # not a comment"},
    };
    for (const TCase& c : cases) {
        TBookmarkList list(kEnd);
        int line = -1;
        std::string why;
        EXPECT_TRUE(ParseBookmarks(c.Text, list, line, why)) << c.Text << ": " << why;
        EXPECT_EQ(Summary(list), c.Expected) << c.Text;
    }
}

TEST(Bookmarks, DamagedFilesAreRefusedAtTheirLineWithTheReasonAndGiveNothing) {
    const std::string longName(kMaxBookmarkNameBytes + 1, 'x');
    struct TCase {
        std::string Text;
        int Line;
        const char* Why;
    } cases[] = {
        {"1 \"a\"\nx \"b\"\n", 2, "not a time in seconds: x"},
        {"-1 \"a\"\n", 1, "not a time"},
        {"1e3 \"a\"\n", 1, "not a time"},
        {"1.2345 \"a\"\n", 1, "more than three decimals"},
        {"1234567890 \"a\"\n", 1, "time too large"},
        {"225 \"late\"\n", 1, "outside the timeline"},
        {"1 a\n", 1, "a quoted name must follow"},
        {"1\n", 1, "a quoted name must follow"},
        {"1 \"open\n2 \"b\"\n", 1, "unfinished quote"},
        {"1 \"trailing\\", 1, "unfinished quote"},
        {"1 \"a\" extra\n", 1, "something after the name"},
        {"1 \"\"\n", 1, "needs a name"},
        {"1 \"" + longName + "\"\n", 1, "name longer than 64 bytes"},
        {"1 \"tab\there\"\n", 1, "control character"},
        {std::string("1 \"nul\0x\"\n", 10), 1, "control character"},
        {"1 \"a\"\n2 \"a\"\n", 2, "already named \"a\""},
        {"1 \"a\"\n1.000 \"b\"\n", 2, "is already at 1.000 s"},
    };
    for (const TCase& c : cases) {
        TBookmarkList list(kEnd);
        ASSERT_TRUE(list.Add(3, "kept").empty());
        int line = -1;
        std::string why;
        EXPECT_FALSE(ParseBookmarks(c.Text, list, line, why)) << c.Text;
        EXPECT_EQ(line, c.Line) << c.Text;
        EXPECT_NE(why.find(c.Why), std::string::npos) << c.Text << " -> " << why;
        EXPECT_EQ(list.Count(), 0u) << c.Text;  // nothing half read, and the old list is gone too
    }
}

TEST(Bookmarks, TheListRefusesWhatTheFileCouldNotHoldAndWalksInTimeOrder) {
    TBookmarkList list(kEnd);
    int index = -1;
    ASSERT_EQ(list.Add(30, "b", &index), "");
    EXPECT_EQ(index, 0);
    ASSERT_EQ(list.Add(10.0004, "a", &index), "");  // kept to the millisecond
    EXPECT_EQ(index, 0);
    EXPECT_EQ(Summary(list), "10000:a|30000:b");
    EXPECT_NE(list.Add(-0.5, "c").find("outside the timeline"), std::string::npos);
    EXPECT_NE(list.Add(224.001, "c").find("outside the timeline"), std::string::npos);
    EXPECT_NE(list.Add(std::nan(""), "c").find("outside the timeline"), std::string::npos);
    EXPECT_NE(list.Add(10.0002, "c").find("\"a\" is already at 10.000 s"), std::string::npos);
    EXPECT_NE(list.Add(40, "a").find("already named"), std::string::npos);
    EXPECT_NE(list.Rename(1, "a").find("already named"), std::string::npos);
    EXPECT_EQ(list.Rename(1, "b"), "");  // its own name again
    EXPECT_EQ(list.Rename(1, "two"), "");
    EXPECT_EQ(Summary(list), "10000:a|30000:two");

    // From a bookmark the walk goes to its neighbours, not to itself.
    EXPECT_EQ(list.Next(0), 0);
    EXPECT_EQ(list.Next(10), 1);
    EXPECT_EQ(list.Next(30), -1);
    EXPECT_EQ(list.Previous(30), 0);
    EXPECT_EQ(list.Previous(20), 0);
    EXPECT_EQ(list.Previous(10), -1);
    EXPECT_EQ(list.At(29.9996), 1);

    EXPECT_EQ(list.UnusedName(), "bookmark 1");
    ASSERT_EQ(list.Add(50, "bookmark 1"), "");
    EXPECT_EQ(list.UnusedName(), "bookmark 2");

    TBookmarkList full(1e6);
    for (size_t i = 0; i < kMaxBookmarkCount; ++i) ASSERT_EQ(full.Add(double(i), full.UnusedName()), "");
    EXPECT_NE(full.Add(1e5, "one more").find("at most 256"), std::string::npos);
    EXPECT_EQ(full.Count(), kMaxBookmarkCount);
}

TEST_F(BookmarkFileTest, WrittenSafelyAndReadBackAsTheyWere) {
    TBookmarkList list(kEnd);
    ASSERT_EQ(list.Add(12.5, "drop"), "");
    ASSERT_EQ(list.Add(0, "say \"hi\" \\"), "");
    ASSERT_EQ(list.Add(224, std::string(kMaxBookmarkNameBytes, '"')), "");
    std::string error;
    ASSERT_TRUE(WriteBookmarkFile(Path(), list, error)) << error;
    EXPECT_EQ(ReadText().substr(0, 1), "#");
    EXPECT_NE(ReadText().find("\n12.500 \"drop\"\n"), std::string::npos);
    TBookmarkList back(kEnd);
    ASSERT_TRUE(ReadBookmarkFile(Path(), back, error)) << error;
    EXPECT_EQ(Summary(back), Summary(list));
    // No temporary is left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1);
    // A missing file is no bookmarks and no fault.
    fs::remove(Path());
    ASSERT_TRUE(ReadBookmarkFile(Path(), back, error));
    EXPECT_EQ(back.Count(), 0u);
}

TEST_F(BookmarkFileTest, ADamagedFileNamesItselfItsLineAndWhyAndAnOversizedOneIsNotRead) {
    WriteText("1 \"a\"\n# fine\n2 b\n");
    TBookmarkList list(kEnd);
    ASSERT_TRUE(list.Add(5, "before").empty());
    std::string error;
    EXPECT_FALSE(ReadBookmarkFile(Path(), list, error));
    EXPECT_EQ(error, Path() + ": line 3: a quoted name must follow the time");
    EXPECT_EQ(list.Count(), 0u);

    // Larger than a file of the most bookmarks can be: refused by its size.
    WriteText(std::string(size_t(kMaxBookmarkFileBytes) + 1, '#'));
    EXPECT_FALSE(ReadBookmarkFile(Path(), list, error));
    EXPECT_EQ(error.rfind(Path() + ":", 0), 0u) << error;

    // A folder where the file belongs is neither read nor written over.
    fs::remove(Path());
    fs::create_directory(Path());
    EXPECT_FALSE(ReadBookmarkFile(Path(), list, error));
    EXPECT_FALSE(WriteBookmarkFile(Path(), list, error));
    EXPECT_TRUE(fs::is_directory(Path()));
}

TEST_F(BookmarkFileTest, TheLargestListFitsTheFileLimit) {
    // Every name as long as it may be and made of quotes, each escaped: the longest lines there are.
    TBookmarkList list(1e6);
    for (size_t i = 0; i < kMaxBookmarkCount; ++i)
        ASSERT_EQ(list.Add(100000 + double(i), std::string(kMaxBookmarkNameBytes - 3, '"') + std::to_string(100 + i)), "");
    EXPECT_LE(FormatBookmarks(list).size(), size_t(kMaxBookmarkFileBytes));
    std::string error;
    ASSERT_TRUE(WriteBookmarkFile(Path(), list, error)) << error;
    TBookmarkList back(1e6);
    ASSERT_TRUE(ReadBookmarkFile(Path(), back, error)) << error;
    EXPECT_EQ(back.Count(), kMaxBookmarkCount);
}
