/*
 * Reads an archive held whole in memory: a header, then a directory, then the members' compressed
 * data back to back in directory order. Offsets are not stored, so both ReadDirectory and
 * MemberRanges get them by adding up stored sizes from the directory's end. LoadFromStream has to
 * succeed first; while Loaded is false, the reading methods return at once. Names stay scrambled
 * in the list, and ExtractToStream scrambles the caller's plain name before it looks it up.
 */
#include "assets/Archive.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "assets/ZlibInflater.h"
#include "common/ByteReader.h"

// XOR with one key byte undoes itself, so the same call turns a plain name into a stored one and a
// stored one back.
std::string ScrambleName(std::string_view name) {
    std::string scrambled(name);
    for (char& c : scrambled) c = char(uint8_t(c) ^ kArchiveNameKey);
    return scrambled;
}

// ---- TArchiveDirectory ----

void TArchiveDirectory::Add(std::string scrambledName, std::unique_ptr<TArchiveEntry> entry) {
    lines_.emplace_back(std::move(scrambledName), std::move(entry));
}

// An index out of range is ignored. Removing a line also shifts the offsets that MemberRanges
// works out for the entries after it.
void TArchiveDirectory::Delete(int index) {
    if (index < 0 || index >= Count()) return;
    lines_.erase(lines_.begin() + index);
}

void TArchiveDirectory::Clear() {
    lines_.clear();
    Damaged = false;
    DamagedEntry = -1;
    DamageReason.clear();
}

namespace {
char AsciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

// Folds the bytes as given. IndexOf passes scrambled names, so two bytes match across case only
// when their scrambled values are ASCII letters.
bool SameTextAscii(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
    return true;
}
}  // namespace

// With duplicate names the first entry in directory order wins.
int TArchiveDirectory::IndexOf(std::string_view scrambledName) const {
    for (size_t i = 0; i < lines_.size(); ++i)
        if (SameTextAscii(lines_[i].first, scrambledName)) return int(i);
    return -1;
}

// ---- TArchive ----

TArchive::TArchive() {
    std::memcpy(Magic, kArchiveMagic, sizeof Magic);
    std::memcpy(Version, kArchiveVersion, sizeof Version);
}

void TArchive::LoadFromFile(const std::string& fileName) {
    std::error_code error;
    // The error_code overload turns a failed file query into false instead of an exception.
    if (!std::filesystem::is_regular_file(fileName, error)) {
        Data.SetSize(0);
        return;
    }
    TFileStream file(fileName, TFileStream::TMode::OpenRead);
    if (!file.IsOpen()) {
        Data.SetSize(0);
        return;
    }
    LoadFromStream(&file);
}

void TArchive::LoadFromStream(TStream* stream) {
    if (!stream) {
        Data.SetSize(0);
        return;
    }
    stream->SetPosition(0);
    Data = TMemoryStream(stream->ReadAll());
    // Has to be set before ReadHeader, which does nothing while Loaded is false; a bad header
    // takes it back below.
    Loaded = true;
    ReadHeader();
    // A file too short to hold the header cannot have the right magic and version either.
    const bool headerComplete = Data.Size() >= kArchiveHeaderSize;
    if (headerComplete && std::memcmp(Magic, kArchiveMagic, sizeof Magic) == 0 &&
        std::memcmp(Version, kArchiveVersion, sizeof Version) == 0)
        return;
    Data.SetSize(0);
    Loaded = false;
    throw TArchiveError(kArchiveFormatError);
}

// DirectorySize is taken as stored. A negative one makes ReadDirectory list nothing, and
// LayoutProblem reports it.
void TArchive::ReadHeader() {
    if (!Loaded) return;
    TByteReader reader(Data.Bytes().data(), Data.Bytes().size());
    reader.Bytes(Magic, sizeof Magic);
    reader.Bytes(Version, sizeof Version);
    HeaderWord = reader.I32le();
    DirectorySize = reader.I32le();
    Data.SetPosition(int64_t(reader.Position()));
}

// A damaged directory is cut at the first bad entry: the entries before it and their data are
// intact (their offsets do not depend on later entries), while nothing after it can be placed
// with confidence, since every later member's offset depends on the bad entry's stored size. The
// checks keep every entry and every member's data inside the file's bytes.
void TArchive::ReadDirectory(TArchiveDirectory& list) {
    // Entries are appended to whatever the list already holds, so callers pass an empty one.
    if (!Loaded) return;
    const auto& bytes = Data.Bytes();
    const int64_t fileSize = int64_t(bytes.size());
    const int64_t directoryEnd = kArchiveHeaderSize + int64_t(DirectorySize);
    TByteReader reader(bytes.data(), bytes.size());
    reader.Seek(size_t(kArchiveHeaderSize));
    // Runs along with the entries: the start of the current entry's data, moved on once the entry
    // has passed its checks.
    int64_t dataOffset = directoryEnd;
    int entryIndex = 0;

    auto damage = [&list, &entryIndex](const char* reason) {
        list.Damaged = true;
        list.DamagedEntry = entryIndex;
        list.DamageReason = reason;
        list.UnreadableEntryCount = 1;
    };

    while (int64_t(reader.Position()) < directoryEnd) {
        // Neither value changes in the loop, so this is settled on the first pass, before an entry
        // is added.
        if (directoryEnd > fileSize) return damage("directory runs past the end of the file");
        auto entry = std::make_unique<TArchiveEntry>();
        TByteReader fixed = reader.Sub(size_t(kArchiveEntryFixedSize));
        entry->FirstValue = uint64_t(fixed.U32le()) | uint64_t(fixed.U32le()) << 32;
        entry->StoredSize = uint64_t(fixed.U32le()) | uint64_t(fixed.U32le()) << 32;
        entry->ThirdValue = uint64_t(fixed.U32le()) | uint64_t(fixed.U32le()) << 32;
        const int32_t nameLength = fixed.I32le();
        if (!fixed.Ok() || int64_t(reader.Position()) > directoryEnd)
            return damage("entry runs past the end of the directory");
        // Checked before the resize below, where a negative length would become a huge size_t.
        if (nameLength < 0 || nameLength > kArchiveMaxNameLength) return damage("name length out of range");
        if (int64_t(reader.Position()) + nameLength > directoryEnd)
            return damage("entry runs past the end of the directory");
        entry->Name.resize(size_t(nameLength));
        reader.Bytes(entry->Name.data(), size_t(nameLength));
        const int32_t storedByteCount = entry->StoredByteCount();
        if (storedByteCount < 0) return damage("negative stored size");
        // With the directory ending at 200, a 1000-byte file and stored sizes 300, 400 and 200,
        // the members start at 200, 500 and 900. The third would end at 1100, so two entries stay
        // listed and DamagedEntry is 2. Data ending exactly at the file's end is accepted.
        if (dataOffset + storedByteCount > fileSize) {
            damage("member data runs past the end of the file");
            // The directory is whole: count the entries whose members were cut off with this one.
            while (int64_t(reader.Position()) < directoryEnd) {
                TByteReader rest = reader.Sub(size_t(kArchiveEntryFixedSize));
                // The name length is the last four bytes of the fixed part and is all that is
                // needed to step to the next entry.
                rest.Skip(size_t(kArchiveEntryFixedSize) - 4);
                const int32_t length = rest.I32le();
                if (!rest.Ok() || length < 0 || length > kArchiveMaxNameLength ||
                    int64_t(reader.Position()) + length > directoryEnd)
                    break;
                reader.Skip(size_t(length));
                ++list.UnreadableEntryCount;
            }
            return;
        }
        dataOffset += storedByteCount;
        // Copied first, because the entry, which keeps its own Name, is moved away in the same
        // call.
        std::string name = entry->Name;
        list.Add(std::move(name), std::move(entry));
        ++entryIndex;
    }
}

// Range i belongs to entry i as long as the list is the directory in its stored order from the
// first entry. A directory ending at 200 with sizes 300 and 400 gives {200, 300} and {500, 400}.
std::vector<TArchive::TMemberRange> TArchive::MemberRanges(const TArchiveDirectory& list) const {
    std::vector<TMemberRange> ranges;
    int64_t offset = kArchiveHeaderSize + int64_t(DirectorySize);
    for (int i = 0; i < list.Count(); ++i) {
        const int64_t size = list.Objects(i).StoredByteCount();
        ranges.push_back({offset, size});
        offset += size;
    }
    return ranges;
}

// An empty result means there is nothing to report, which includes an archive that is not loaded.
std::string TArchive::LayoutProblem(const TArchiveDirectory& list) const {
    if (!Loaded) return {};
    if (DirectorySize < 0) return "negative directory size " + std::to_string(DirectorySize);
    // A cut directory has said what is wrong already; its members cannot be placed to the end.
    if (list.Damaged) return {};
    const int64_t fileSize = Data.Size();
    int64_t end = kArchiveHeaderSize + int64_t(DirectorySize);
    for (const TMemberRange& range : MemberRanges(list)) end += range.Size;
    // The members must end exactly at the file's end: if they end at 900 in a 1000-byte file, the
    // 100 bytes left over are reported.
    if (end == fileSize) return {};
    return "the directory (" + std::to_string(DirectorySize) + " bytes, " + std::to_string(list.Count()) +
           " entries) accounts for " + std::to_string(end) + " of the file's " + std::to_string(fileSize) + " bytes";
}

bool TArchive::ExtractToStream(const std::string& name, TStream& destination) {
    // The destination is rewound on every way out, a decompression error included.
    struct TRewind {
        TStream& stream;
        ~TRewind() { stream.SetPosition(0); }
    } rewind{destination};

    if (!Loaded) return false;
    // The directory is parsed anew on every call, so the index and the ranges come from the same
    // fresh list. Members listed before a damaged entry can still be extracted.
    TArchiveDirectory list;
    ReadDirectory(list);
    const int index = list.IndexOf(ScrambleName(name));
    if (index < 0) return false;
    const TMemberRange range = MemberRanges(list)[size_t(index)];
    const auto& bytes = Data.Bytes();
    // ReadDirectory keeps only members inside the file; checked again so no range is ever trusted.
    if (range.Offset < 0 || range.Size < 0 || range.Offset + range.Size > int64_t(bytes.size())) return false;
    // The inflater gets a copy of this member's bytes alone, so it cannot read on into the next
    // member.
    TMemoryStream stored(std::vector<uint8_t>(bytes.begin() + range.Offset,
                                              bytes.begin() + range.Offset + range.Size));
    TZlibInflater zlib;
    // A decompression error leaves as an exception; false is kept for an archive that is not
    // loaded or a member that cannot be found or placed.
    zlib.Decompress(&stored, &destination);
    return true;
}

void TArchive::ExtractToFile(const std::string& name, const std::string& fileName) {
    // Tested before the file is created, so an archive that is not loaded leaves the disk
    // untouched.
    if (!Loaded) return;
    TFileStream file(fileName, TFileStream::TMode::Create);
    if (!file.IsOpen()) throw TException("Cannot create file \"" + fileName + "\"");
    ExtractToStream(name, file);
}
