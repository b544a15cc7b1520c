#pragma once
// Named markers on the time axis that the maker jumps between while editing, and the small text file
// that keeps them from one session to the next. Nothing here draws or seeks: the editor asks the
// list where to go and says what a change did.
//
// The file, one bookmark a line (blank lines and lines starting with '#' are skipped):
//
//     # tarvex bookmarks: SECONDS "NAME", one a line
//     12.500 "drop"
//     30.000 "the \"big\" one"
//
// SECONDS is plain decimal (digits with at most one '.', no sign or exponent), at most three
// decimals, from 0 to the timeline's end; NAME is quoted, \" and \\ inside it stand for a quote and
// a backslash, and nothing may follow it but spaces. Names are 1 to kMaxBookmarkNameBytes bytes
// without control characters, unique, and no two bookmarks share a millisecond.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Not ".txt": every text in the timeline folder is an effect's, which the build turns into its
// parameter file.
inline constexpr const char* kBookmarkFileName = "bookmarks.list";
inline constexpr size_t kMaxBookmarkCount = 256;
inline constexpr size_t kMaxBookmarkNameBytes = 64;
// Room for kMaxBookmarkCount lines of the longest name with every byte escaped, and comments; a
// larger file is not one we wrote and is refused before it is read.
inline constexpr int64_t kMaxBookmarkFileBytes = 64 * 1024;

struct TBookmark {
    int64_t Milliseconds = 0;  // of demo time: a bookmark is kept to the millisecond
    std::string Name;
    double Seconds() const { return double(Milliseconds) / 1000.0; }
};

// Why `name` cannot name a bookmark (empty, too long, a control character); empty when it can.
std::string BookmarkNameFault(const std::string& name);

// The bookmarks in time order. Every change is checked first; a refused one changes nothing and
// says why.
class TBookmarkList {
public:
    explicit TBookmarkList(double endSeconds = 0) : endSeconds_(endSeconds) {}

    const std::vector<TBookmark>& Items() const { return items_; }
    size_t Count() const { return items_.size(); }
    double EndSeconds() const { return endSeconds_; }
    // The number of the bookmark so named, or -1.
    int Find(const std::string& name) const;
    // The number of the bookmark at `seconds` (to the millisecond), or -1.
    int At(double seconds) const;
    // The first bookmark after `seconds` and the last one before it, a bookmark at `seconds` itself
    // being neither, so repeated jumps walk the list; -1 when there is none.
    int Next(double seconds) const;
    int Previous(double seconds) const;
    // "bookmark N" for the smallest N no bookmark is named.
    std::string UnusedName() const;

    // Adds a bookmark at `seconds` (rounded to the millisecond, 0 to the end). Returns the reason
    // when refused: outside the timeline, a name in use or unfit, a bookmark already there, the list
    // full. `index` is the new bookmark's number.
    std::string Add(double seconds, const std::string& name, int* index = nullptr);
    std::string Rename(int index, const std::string& name);
    void Remove(int index);

private:
    double endSeconds_;
    std::vector<TBookmark> items_;
};

// The file's text for `list`, with its heading comment.
std::string FormatBookmarks(const TBookmarkList& list);
// Reads the file's text into `list` (emptied first). False with `line` (counted from 1) and `why`
// set at the first fault; `list` is then empty.
bool ParseBookmarks(std::string_view text, TBookmarkList& list, int& line, std::string& why);

// Reads the file at `path` into `list`: a regular file of at most kMaxBookmarkFileBytes. A missing
// file is an empty list. False with `error` set ("PATH: line N: why", or "PATH: reason") and
// `list` empty otherwise.
bool ReadBookmarkFile(const std::string& path, TBookmarkList& list, std::string& error);
// Writes `list` to `path` through the safe writer: on any failure the old file stays whole.
bool WriteBookmarkFile(const std::string& path, const TBookmarkList& list, std::string& error);
