// The archive reader against archives made by the writer, intact and damaged.
#include "assets/Archive.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "assets/ZlibInflater.h"
#include "assets/ArchiveWriter.h"
#include "common/ByteWriter.h"

namespace {

// Copies the characters alone, with no terminating zero, so the result compares equal to a
// member's extracted bytes.
std::vector<uint8_t> Text(const std::string& text) { return {text.begin(), text.end()}; }

// The seed fixes the whole sequence, so a failure repeats exactly on the next run. Each byte is
// the top eight bits of the state, because the low bits of such a generator repeat after short
// periods. Deflate finds little to shrink in the result, so its compressed stream stays about as
// long as the data.
std::vector<uint8_t> PseudoRandomBytes(size_t count, uint32_t seed) {
    std::vector<uint8_t> bytes(count);
    for (auto& b : bytes) {
        seed = seed * 1103515245u + 12345u;
        b = uint8_t(seed >> 24);
    }
    return bytes;
}

// The source stream ends with this call, so the returned reader has to work from what it took in
// while loading. A refused header throws out of here; the test for bad headers therefore calls
// LoadFromStream itself.
TArchive Load(const std::vector<uint8_t>& archive) {
    TArchive reader;
    TMemoryStream source(archive);
    reader.LoadFromStream(&source);
    return reader;
}

// A missing member also comes back as an empty vector, so an empty result alone does not tell an
// absent member from one of zero length. Every extraction made through here also checks that the
// stream was rewound.
std::vector<uint8_t> Extract(TArchive& reader, const std::string& name) {
    TMemoryStream out;
    reader.ExtractToStream(name, out);
    EXPECT_EQ(out.Position(), 0);
    return out.Bytes();
}

// A directory entry written by hand, for entries the writer never makes.
void RawEntry(TByteWriter& w, uint64_t storedSize, int32_t nameLength, const std::string& name) {
    w.U32le(0); w.U32le(0);
    // The 64-bit size goes out as two words, low half first, so a test can set the high half on
    // its own.
    w.U32le(uint32_t(storedSize)); w.U32le(uint32_t(storedSize >> 32));
    w.U32le(0); w.U32le(0);
    // The length is written as given, not taken from the name, so that the two can disagree. With
    // the 24 bytes before it this completes the 28 fixed bytes of an entry.
    w.I32le(nameLength);
    w.Text(ScrambleName(name));
}

// Lays out the 16 header bytes (3 magic, 5 version, two 4-byte numbers), then the directory and
// the data. The directory size is the caller's claim and is not checked against the directory
// passed in, which is how the damage cases move the directory's end.
std::vector<uint8_t> RawArchive(int32_t directorySize, const std::vector<uint8_t>& directory,
                                const std::vector<uint8_t>& data, const char* version = "002.0",
                                const char* magic = "PLK") {
    TByteWriter w;
    w.Text(magic);
    w.Text(version);
    w.I32le(2);
    w.I32le(directorySize);
    w.Bytes(directory.data(), directory.size());
    w.Bytes(data.data(), data.size());
    return w.Take();
}

}  // namespace

TEST(Archive, WriterRoundTripKeepsEveryMemberByteForByte) {
    // The members cover one larger than 64 KiB, a mixed-case name, an empty member and a long run
    // of one byte that compresses very well.
    const std::vector<std::pair<std::string, std::vector<uint8_t>>> members = {
        {"DO6DAZO.DMF", PseudoRandomBytes(70000, 1)},
        {"july.jpg", PseudoRandomBytes(3000, 2)},
        {"empty.dat", {}},
        {"sc1Effect.dat", Text(std::string(5000, 'k') + "end")},
    };
    TArchiveWriter writer;
    for (const auto& [name, bytes] : members) writer.Add(name, bytes);
    TArchive reader = Load(writer.Build());
    ASSERT_TRUE(reader.Loaded);
    EXPECT_EQ(reader.HeaderWord, 2);

    TArchiveDirectory list;
    reader.ReadDirectory(list);
    // This has to stop the test on a mismatch, since the loop below uses the directory's index on
    // the members too.
    ASSERT_EQ(list.Count(), int(members.size()));
    EXPECT_FALSE(list.Damaged);
    for (int i = 0; i < list.Count(); ++i) {
        // The directory keeps names in their scrambled form, while extraction takes the plain
        // name. The next check makes sure that scrambling really changes the name; otherwise this
        // one would also pass with names stored in the clear.
        EXPECT_EQ(list.Strings(i), ScrambleName(members[size_t(i)].first));
        EXPECT_NE(list.Strings(i), members[size_t(i)].first);
        EXPECT_EQ(list.Objects(i).FirstValue, members[size_t(i)].second.size());
    }
    for (const auto& [name, bytes] : members) EXPECT_EQ(Extract(reader, name), bytes) << name;
}

TEST(Archive, FirstMemberStartsRightAfterTheDirectory) {
    TArchiveWriter writer;
    writer.AddStored("a.txt", DeflateMember("alpha", 5), 5);
    writer.AddStored("b.txt", DeflateMember("beta", 4), 4);
    const std::vector<uint8_t> archive = writer.Build();
    TArchive reader = Load(archive);
    TArchiveDirectory list;
    reader.ReadDirectory(list);
    const auto ranges = reader.MemberRanges(list);
    ASSERT_EQ(ranges.size(), 2u);
    // Two entries of 28 fixed bytes and a five-letter name make 66 bytes, so the first member
    // starts at 16 + 66 = 82.
    EXPECT_EQ(reader.DirectorySize, 2 * (28 + 5));
    EXPECT_EQ(ranges[0].Offset, 16 + reader.DirectorySize);
    EXPECT_EQ(ranges[1].Offset, ranges[0].Offset + ranges[0].Size);
    // The last range ends exactly at the end of the file: no padding or trailer follows the
    // members.
    EXPECT_EQ(ranges[1].Offset + ranges[1].Size, int64_t(archive.size()));
    const auto first = DeflateMember("alpha", 5);
    // A range covers the stored, still compressed bytes, so the comparison is with the deflated
    // form and not with the text.
    EXPECT_TRUE(std::equal(first.begin(), first.end(), archive.begin() + ranges[0].Offset));
    EXPECT_EQ(Extract(reader, "b.txt"), Text("beta"));
}

TEST(Archive, EmptyDirectoryHasNoMembers) {
    // A valid compressed stream follows the header, but no entry names it, so it must stay
    // unreachable.
    TArchive reader = Load(RawArchive(0, {}, DeflateMember("stray", 5)));
    ASSERT_TRUE(reader.Loaded);
    TArchiveDirectory list;
    reader.ReadDirectory(list);
    EXPECT_EQ(list.Count(), 0);
    EXPECT_FALSE(list.Damaged);
    EXPECT_TRUE(Extract(reader, "").empty());
    EXPECT_TRUE(Extract(reader, "stray").empty());
}

TEST(Archive, DuplicateNamesFindTheFirstAndBothCountTowardsLaterOffsets) {
    TArchiveWriter writer;
    writer.Add("twin.dat", Text("first twin"));
    // The same name as the first under a lookup that ignores case, yet an entry with bytes of its
    // own. A reader that left it out when adding up stored sizes would look for after.dat too
    // early.
    writer.Add("TWIN.DAT", Text("second twin, longer so the offsets differ"));
    writer.Add("after.dat", Text("the member after both"));
    TArchive reader = Load(writer.Build());
    EXPECT_EQ(Extract(reader, "twin.dat"), Text("first twin"));
    EXPECT_EQ(Extract(reader, "Twin.Dat"), Text("first twin"));
    EXPECT_EQ(Extract(reader, "after.dat"), Text("the member after both"));
}

TEST(Archive, LookupIgnoresLetterCaseOnly) {
    TArchiveWriter writer;
    writer.Add("july.jpg", Text("picture"));
    writer.Add("a-b.dat", Text("dash"));
    TArchive reader = Load(writer.Build());
    EXPECT_EQ(Extract(reader, "JULY.JPG"), Text("picture"));
    EXPECT_EQ(Extract(reader, "A-B.DAT"), Text("dash"));
    // '-' and '\r' differ in bit 5 like a letter's cases; they must not match.
    EXPECT_TRUE(Extract(reader, "a\rb.dat").empty());
    // A name that is only the beginning of a member's name is no match.
    EXPECT_TRUE(Extract(reader, "july.jp").empty());
}

TEST(Archive, RefusesAnyOtherMagicOrVersion) {
    struct TCase {
        const char* label;
        std::vector<uint8_t> file;
    };
    const std::vector<TCase> cases = {
        {"version 002.1", RawArchive(0, {}, {}, "002.1")},
        {"version 001.0", RawArchive(0, {}, {}, "001.0")},
        {"magic plk", RawArchive(0, {}, {}, "002.0", "plk")},
        {"magic PlK", RawArchive(0, {}, {}, "002.0", "PlK")},
        {"header cut after the version", Text("PLK002.0")},
        {"header cut in the directory size", Text("PLK002.0\x02\x00\x00\x00\x00")},
        {"empty file", {}},
    };
    for (const TCase& c : cases) {
        TArchive reader;
        TMemoryStream source(c.file);
        try {
            reader.LoadFromStream(&source);
            // Records the failure without leaving the test, so the remaining cases still run.
            ADD_FAILURE() << c.label << ": accepted";
        } catch (const TArchiveError& e) {
            EXPECT_STREQ(e.what(), "Error reading file, not proper file format") << c.label;
        }
        // A refused file must leave the reader as if nothing had been loaded, including when the
        // header broke off partway.
        EXPECT_FALSE(reader.Loaded) << c.label;
        EXPECT_EQ(reader.Data.Size(), 0) << c.label;
    }
    // The smallest proper archive is accepted.
    EXPECT_TRUE(Load(RawArchive(0, {}, {})).Loaded);
}

TEST(Archive, UnloadedReaderWritesNothingAndRewinds) {
    TArchive reader;
    // A file that cannot be opened raises nothing; only Loaded tells. A file that opens with a
    // wrong header throws instead.
    reader.LoadFromFile("/nonexistent/data.plk");
    EXPECT_FALSE(reader.Loaded);
    TMemoryStream out(Text("old"));
    // Moves off the start first, so that the position 0 checked below can only come from the
    // extraction call.
    out.SetPosition(3);
    reader.ExtractToStream("x", out);
    EXPECT_EQ(out.Bytes(), Text("old"));
    EXPECT_EQ(out.Position(), 0);
}

TEST(Archive, ExtractToFileOfAMissingMemberLeavesAnEmptyFile) {
    TArchiveWriter writer;
    writer.Add("here.dat", Text("present"));
    TArchive reader = Load(writer.Build());
    const std::string dir = testing::TempDir();
    const std::string missing = dir + "/archive_missing.out", present = dir + "/archive_present.out";
    { std::ofstream(missing) << "stale contents"; }
    // The file already holds text, so a size of 0 afterwards shows that the old contents were cut
    // away and not merely left alone.
    reader.ExtractToFile("gone.dat", missing);
    reader.ExtractToFile("here.dat", present);
    EXPECT_TRUE(std::filesystem::exists(missing));
    EXPECT_EQ(std::filesystem::file_size(missing), 0u);
    std::ifstream in(present, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "present");
    std::filesystem::remove(missing);
    std::filesystem::remove(present);
}

TEST(Archive, DamagedZlibDataRaisesAndACutStreamGivesWhatWasInflated) {
    const std::vector<uint8_t> original = PseudoRandomBytes(20000, 7);
    std::vector<uint8_t> stream = DeflateMember(original.data(), original.size());
    std::vector<uint8_t> cut(stream.begin(), stream.begin() + stream.size() / 2);
    std::vector<uint8_t> badChecksum = stream;
    // A zlib stream ends with its checksum, so flipping the last byte leaves the compressed data
    // intact and only the final comparison fails.
    badChecksum.back() ^= 0xFF;
    TArchiveWriter writer;
    writer.AddStored("cut.bin", cut);
    writer.AddStored("checksum.bin", badChecksum);
    // AddStored puts the bytes in as they are. The low four bits of 't' (0x74) give method 4,
    // where zlib accepts only 8, so this fails at the header.
    writer.AddStored("garbage.bin", Text("this is not zlib"));
    // Placed after the damaged members to show that neither their contents nor the exceptions they
    // raise disturb a later extraction.
    writer.AddStored("good.bin", stream);
    TArchive reader = Load(writer.Build());

    TMemoryStream out;
    reader.ExtractToStream("cut.bin", out);
    EXPECT_EQ(out.Position(), 0);
    // An empty result would pass the prefix comparison below without proving anything, and one
    // longer than the original would make it read past the end.
    ASSERT_GT(out.Size(), 0);
    ASSERT_LT(out.Size(), int64_t(original.size()));
    EXPECT_TRUE(std::equal(out.Bytes().begin(), out.Bytes().end(), original.begin()));

    for (const char* name : {"checksum.bin", "garbage.bin"}) {
        TMemoryStream damaged;
        EXPECT_THROW(reader.ExtractToStream(name, damaged), TDecompressionError) << name;
        // The output is rewound even when the extraction leaves by an exception.
        EXPECT_EQ(damaged.Position(), 0) << name;
    }
    EXPECT_EQ(Extract(reader, "good.bin"), original);
}

// A bad entry cuts the directory there: earlier members stay readable, that one and every later
// one are gone, and nothing outside the file is read.
TEST(Archive, DamagedDirectoryIsCutAtTheFirstBadEntry) {
    const std::vector<uint8_t> good = DeflateMember("good", 4);
    const std::vector<uint8_t> later = DeflateMember("later", 5);
    struct TCase {
        const char* label;
        uint64_t badStoredSize;
        int32_t badNameLength;
        int32_t directorySize;  // 0: the true size of the three entries
        const char* reason;
    };
    // The good entry is 32 bytes; 32 + 30 ends inside the bad entry's name.
    constexpr int32_t kEndsInBadName = 62;
    constexpr int32_t kPastTheFile = 1000000;
    // Each row breaks one rule and names the reason expected. The order of checks matters for
    // length 256: that entry would also run past the 96-byte directory, but the length must be
    // reported. 0xFFFFFFF0 fills only the low word and reads as -16 in 32 signed bits.
    const std::vector<TCase> cases = {
        {"name length -1", 0, -1, 0, "name length out of range"},
        {"name length 256", 0, 256, 0, "name length out of range"},
        {"negative stored size", 0xFFFFFFF0u, 3, 0, "negative stored size"},
        {"stored size past the file", 100000, 3, 0, "member data runs past the end of the file"},
        {"entry runs past the directory", 0, 3, kEndsInBadName, "entry runs past the end of the directory"},
        {"directory past the file", 0, 3, kPastTheFile, "directory runs past the end of the file"},
    };
    for (const TCase& c : cases) {
        TByteWriter dir;
        RawEntry(dir, good.size(), 4, "good");
        RawEntry(dir, c.badStoredSize, c.badNameLength, "bad");
        RawEntry(dir, later.size(), 5, "later");
        // The bad entry gets no data of its own; the good member's stream is followed directly by
        // the later one's.
        std::vector<uint8_t> data = good;
        data.insert(data.end(), later.begin(), later.end());
        const int32_t directorySize = c.directorySize ? c.directorySize : int32_t(dir.Size());
        TArchive reader = Load(RawArchive(directorySize, dir.Bytes(), data));
        TArchiveDirectory list;
        reader.ReadDirectory(list);
        EXPECT_TRUE(list.Damaged) << c.label;
        EXPECT_EQ(list.DamageReason, c.reason) << c.label;
        const bool directoryPastFile = c.directorySize == kPastTheFile;
        // A directory that cannot fit the file fails before any entry is read, hence index 0 and
        // no members. Otherwise the good entry survives and the damage lies at index 1.
        EXPECT_EQ(list.DamagedEntry, directoryPastFile ? 0 : 1) << c.label;
        EXPECT_EQ(list.Count(), directoryPastFile ? 0 : 1) << c.label;
        // A shortened directory moves the data area, so the good member's bytes are not its own.
        if (c.directorySize == 0) {
            EXPECT_EQ(Extract(reader, "good"), Text("good")) << c.label;
        } else if (directoryPastFile) {
            EXPECT_TRUE(Extract(reader, "good").empty()) << c.label;
        }
        EXPECT_TRUE(Extract(reader, "bad").empty()) << c.label;
        EXPECT_TRUE(Extract(reader, "later").empty()) << c.label;
    }
}

TEST(Archive, OnlyTheLowHalfOfTheStoredSizeCounts) {
    const std::vector<uint8_t> first = DeflateMember("one", 3), second = DeflateMember("two", 3);
    TByteWriter dir;
    // With the high half counted, this member would seem to be terabytes long, and neither it nor
    // the start of the second could be found.
    RawEntry(dir, (uint64_t(0xABCD) << 32) | first.size(), 3, "one");
    RawEntry(dir, second.size(), 3, "two");
    std::vector<uint8_t> data = first;
    data.insert(data.end(), second.begin(), second.end());
    TArchive reader = Load(RawArchive(int32_t(dir.Size()), dir.Bytes(), data));
    EXPECT_EQ(Extract(reader, "one"), Text("one"));
    EXPECT_EQ(Extract(reader, "two"), Text("two"));
}

TEST(Archive, FileListOwnsItsEntries) {
    TArchiveDirectory list;
    list.Add("a", std::make_unique<TArchiveEntry>());
    list.Add("b", std::make_unique<TArchiveEntry>());
    list.Add("c", std::make_unique<TArchiveEntry>());
    list.Delete(1);
    ASSERT_EQ(list.Count(), 2);
    // Deleting "b" moves "c" down to index 1, and its name moves with it. The name reads back just
    // as it was added, so Add itself does no scrambling.
    EXPECT_EQ(list.Strings(1), "c");
    EXPECT_EQ(list.IndexOf("C"), 1);
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
}
