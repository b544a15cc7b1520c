#pragma once
// The packed asset archive ("data.plk") and its reader.
//
// Layout, all integers little-endian:
//   0   3  magic "PLK"
//   3   5  version "002.0"
//   8   4  header word (signed; written as 2, not interpreted)
//   12  4  directory size in bytes (signed)
//   16  .. directory: entries back to back, no count, no terminator
//   ..  .. member data: each member's zlib stream, back to back in directory order
// A directory entry: three 64-bit values (the second is the member's stored size; only its low 32
// bits count, as a signed number), a signed 32-bit name length 0..255, then the scrambled name.
// A member's data starts at 16 + directory size + the stored sizes of all entries before it.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/Exceptions.h"
#include "common/Stream.h"

inline constexpr char kArchiveMagic[3] = {'P', 'L', 'K'};
inline constexpr char kArchiveVersion[5] = {'0', '0', '2', '.', '0'};
inline constexpr int32_t kArchiveNewHeaderWord = 2;
inline constexpr int64_t kArchiveHeaderSize = 16;       // bytes before the directory
inline constexpr int64_t kArchiveEntryFixedSize = 28;   // bytes of an entry before its name
inline constexpr int32_t kArchiveMaxNameLength = 255;   // the reader's name buffer

// The one-byte key that scrambles member names, shared by the reader and the archive writer.
// Names are looked up by a case-insensitive comparison of their scrambled forms. 0x20 flips the
// case of letters and maps non-letters to non-letters, so that comparison is exactly an ASCII
// case-insensitive comparison of the plain names (the names came from a case-insensitive file
// system). A key with other bits set turns letters into non-letters and non-letters into letters,
// and unrelated names would then match.
inline constexpr uint8_t kArchiveNameKey = 0x20;

// XORs every byte of the name with the name key; the empty name stays empty.
std::string ScrambleName(std::string_view name);

class TArchiveError : public TException {
public:
    using TException::TException;
};

inline constexpr const char* kArchiveFormatError = "Error reading file, not proper file format";

// One directory entry, fields in file order after the name.
struct TArchiveEntry {
    std::string Name;        // scrambled, as stored
    uint64_t FirstValue = 0; // not interpreted (the writer stores the inflated size)
    uint64_t StoredSize = 0; // low 32 bits, signed: byte length of the member's zlib stream
    uint64_t ThirdValue = 0; // not interpreted (the writer stores 0)

    // The stored size as the reader uses it.
    int32_t StoredByteCount() const { return int32_t(uint32_t(StoredSize)); }
};

// The directory in file order: scrambled names, each with the entry it owns. Deleting a line frees
// its entry; clearing or destroying the list frees them all.
class TArchiveDirectory {
public:
    void Add(std::string scrambledName, std::unique_ptr<TArchiveEntry> entry);
    int Count() const { return int(lines_.size()); }
    const std::string& Strings(int index) const { return lines_.at(size_t(index)).first; }
    TArchiveEntry& Objects(int index) const { return *lines_.at(size_t(index)).second; }
    void Delete(int index);
    void Clear();
    // The first line equal to `scrambledName` by ASCII case-insensitive comparison, or -1.
    int IndexOf(std::string_view scrambledName) const;

    // Set by ReadDirectory when it stopped at a bad entry: the entries from that one on are not
    // in the list. `DamagedEntry` is the bad entry's index and `DamageReason` says what was wrong.
    bool Damaged = false;
    int DamagedEntry = -1;
    std::string DamageReason;
    // How many entries the directory names from the bad one on (it included): where only the members'
    // data is missing (a file cut short) the entries themselves still read and are counted; where an
    // entry itself is broken, the rest cannot be told apart and this is 1.
    int UnreadableEntryCount = 0;

private:
    std::vector<std::pair<std::string, std::unique_ptr<TArchiveEntry>>> lines_;
};

class TArchive {
public:
    TArchive();

    // Reads the archive file. A missing (or unreadable) file empties Data and changes nothing else.
    void LoadFromFile(const std::string& fileName);
    // Copies the whole stream into Data and checks the header; raises TArchiveError with
    // kArchiveFormatError (after emptying Data and clearing Loaded) when magic or version is wrong.
    void LoadFromStream(TStream* stream);
    void ReadHeader();
    // Appends every usable directory entry to `list` (see TArchiveDirectory::Damaged).
    void ReadDirectory(TArchiveDirectory& list);
    // Inflates the named member into `destination` and rewinds it to 0, in every case. False when
    // the archive holds no such member.
    bool ExtractToStream(const std::string& name, TStream& destination);
    // Creates or truncates the file and extracts the member into it; nothing when not Loaded.
    void ExtractToFile(const std::string& name, const std::string& fileName);

    // The byte range of a listed member inside Data: where its data starts, and its length.
    // Valid for every entry ReadDirectory returned.
    struct TMemberRange {
        int64_t Offset = 0;
        int64_t Size = 0;
    };
    std::vector<TMemberRange> MemberRanges(const TArchiveDirectory& list) const;
    // What is wrong with the file's layout beyond the entries themselves, or empty: a directory
    // size that is negative, or a directory (its size or its entry count) whose members do not
    // end where the file ends, as a zeroed directory size or a lost entry leaves it.
    std::string LayoutProblem(const TArchiveDirectory& list) const;

    TMemoryStream Data;
    bool Loaded = false;
    char Magic[3];
    char Version[5];
    int32_t HeaderWord = kArchiveNewHeaderWord;
    int32_t DirectorySize = 0;
};
