/*
 * Keeps a list of named markers in time order and carries it to and from a small text file. Times
 * are held and compared as whole milliseconds; doubles in seconds appear only at the interface.
 * Add places each marker by time, and Next and Previous rely on that order. Reading goes from the
 * file's bytes through ParseBookmarks, which splits the rows and passes each marker to Add, so a
 * file meets the same checks as an edit. Writing formats the whole list as text before handing it
 * to the file writer.
 */
#include "timeline/Bookmarks.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "common/FileCheck.h"
#include "common/OutputFile.h"
#include "common/QuotedText.h"

namespace {

// Must start with '#' and end with a newline: ParseBookmarks then skips it, and the first bookmark
// gets a line of its own.
constexpr const char* kHeading = "# tarvex bookmarks: SECONDS \"NAME\", one a line\n";
// Integer digits a time may have: far past any timeline, and short of overflowing the milliseconds.
constexpr size_t kMaxSecondsDigits = 9;

int64_t ToMilliseconds(double seconds) { return int64_t(std::llround(seconds * 1000.0)); }

// Integer division and remainder avoid floating-point rounding, and the padding keeps the zeros:
// 12005 gives "12.005".
std::string SecondsText(int64_t milliseconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%" PRId64 ".%03" PRId64, milliseconds / 1000, milliseconds % 1000);
    return text;
}

// SECONDS as the file writes it: digits, then at most three decimals after a '.'.
bool ParseSeconds(std::string_view word, int64_t& milliseconds, std::string& why) {
    size_t i = 0;
    int64_t whole = 0;
    while (i < word.size() && word[i] >= '0' && word[i] <= '9') {
        // Checked before the digit is added, so a tenth digit is refused even when the leading
        // ones are zeros.
        if (i >= kMaxSecondsDigits) {
            why = "time too large: " + std::string(word);
            return false;
        }
        whole = whole * 10 + (word[i++] - '0');
    }
    const size_t wholeDigits = i;
    int64_t fraction = 0;
    size_t fractionDigits = 0;
    if (i < word.size() && word[i] == '.') {
        ++i;
        while (i < word.size() && word[i] >= '0' && word[i] <= '9') {
            // Counts digits, not value: "1.5000" is refused too.
            if (++fractionDigits > 3) {
                why = "more than three decimals: " + std::string(word);
                return false;
            }
            fraction = fraction * 10 + (word[i++] - '0');
        }
    }
    // A sign, an exponent or a second '.' stops the scan early and leaves characters over. "5."
    // and ".5" pass, while "." alone has no digit and fails.
    if (i != word.size() || wholeDigits + fractionDigits == 0) {
        why = "not a time in seconds: " + std::string(word);
        return false;
    }
    // Scales the decimals to thousandths: "12.5" has fraction 5 with one digit, which becomes 500,
    // so the result is 12500.
    for (size_t d = fractionDigits; d < 3; ++d) fraction *= 10;
    milliseconds = whole * 1000 + fraction;
    return true;
}

// A quoted name from `text` at `i`, which is left after the closing quote.
bool ParseQuotedName(std::string_view text, size_t& i, std::string& name, std::string& why) {
    if (i >= text.size() || text[i] != '"') {
        why = "a quoted name must follow the time";
        return false;
    }
    ++i;
    name.clear();
    while (i < text.size()) {
        const char c = text[i++];
        if (c == '"') return true;
        // A backslash takes the next byte as it stands, whatever it is, so \n gives the letter n.
        // Escaped bytes skip the length check below; Add still refuses a name that ends up too
        // long.
        if (c == '\\') {
            if (i >= text.size()) break;
            name += text[i++];
            continue;
        }
        name += c;
        // A name past its limit is said as such, not read on to the line's end.
        if (name.size() > kMaxBookmarkNameBytes) {
            why = "name longer than " + std::to_string(kMaxBookmarkNameBytes) + " bytes";
            return false;
        }
    }
    why = "unfinished quote";
    return false;
}

}  // namespace

std::string BookmarkNameFault(const std::string& name) {
    if (name.empty()) return "a bookmark needs a name";
    if (name.size() > kMaxBookmarkNameBytes)
        return "name longer than " + std::to_string(kMaxBookmarkNameBytes) + " bytes";
    // Unsigned, so that bytes from 0x80 up, as in UTF-8 text, don't compare as negative and pass
    // for control characters. Refusing newlines also keeps a name on one row of the file.
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7F) return "a control character in the name";
    return {};
}

int TBookmarkList::Find(const std::string& name) const {
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i].Name == name) return int(i);
    return -1;
}

// Compares after rounding, so 12.5004 finds a bookmark at 12500 ms.
int TBookmarkList::At(double seconds) const {
    if (!std::isfinite(seconds)) return -1;
    const int64_t ms = ToMilliseconds(seconds);
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i].Milliseconds == ms) return int(i);
    return -1;
}

int TBookmarkList::Next(double seconds) const {
    if (std::isnan(seconds)) return -1;
    // The clamp makes infinities usable and keeps the milliseconds within int64_t. Its lower bound
    // lies below zero so that a bookmark at 0 still counts as later. NaN has to be turned away
    // first, as a clamp lets it through.
    const int64_t ms = ToMilliseconds(std::clamp(seconds, -1.0, 1e12));
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i].Milliseconds > ms) return int(i);
    return -1;
}

int TBookmarkList::Previous(double seconds) const {
    if (std::isnan(seconds)) return -1;
    const int64_t ms = ToMilliseconds(std::clamp(seconds, -1.0, 1e12));
    // Tests before decrementing, so the unsigned index reaches 0 without wrapping and an empty
    // list is skipped.
    for (size_t i = items_.size(); i-- > 0;)
        if (items_[i].Milliseconds < ms) return int(i);
    return -1;
}

std::string TBookmarkList::UnusedName() const {
    // Among Count() + 1 numbers one is always free.
    for (size_t n = 1;; ++n) {
        const std::string name = "bookmark " + std::to_string(n);
        if (Find(name) < 0) return name;
    }
}

std::string TBookmarkList::Add(double seconds, const std::string& name, int* index) {
    // The end is compared after rounding: with an end of 10 s, 10.0004 is accepted and kept as
    // 10000 ms. The sign is tested before rounding, so -0.0001 is refused.
    if (!std::isfinite(seconds) || seconds < 0 || ToMilliseconds(seconds) > ToMilliseconds(endSeconds_))
        return "outside the timeline 0 .. " + SecondsText(ToMilliseconds(endSeconds_)) + " s";
    if (auto why = BookmarkNameFault(name); !why.empty()) return why;
    if (Find(name) >= 0) return "a bookmark is already named " + QuotedText(name);
    const int64_t ms = ToMilliseconds(seconds);
    if (const int there = At(seconds); there >= 0)
        return "bookmark " + QuotedText(items_[size_t(there)].Name) + " is already at " + SecondsText(ms) + " s";
    if (items_.size() >= kMaxBookmarkCount) return "at most " + std::to_string(kMaxBookmarkCount) + " bookmarks";
    // Inserting before the first later bookmark keeps the order: 2000 ms goes between 1000 and
    // 3000 as number 1. The bookmarks behind it move up by one, so numbers held from before may be
    // stale.
    const auto place = std::find_if(items_.begin(), items_.end(), [&](const TBookmark& b) { return b.Milliseconds > ms; });
    const auto added = items_.insert(place, TBookmark{ms, name});
    if (index) *index = int(added - items_.begin());
    return {};
}

std::string TBookmarkList::Rename(int index, const std::string& name) {
    if (index < 0 || size_t(index) >= items_.size()) return "no such bookmark";
    if (auto why = BookmarkNameFault(name); !why.empty()) return why;
    const int named = Find(name);
    // Finding the name on the bookmark itself is no clash, so renaming it to its present name
    // succeeds.
    if (named >= 0 && named != index) return "a bookmark is already named " + QuotedText(name);
    items_[size_t(index)].Name = name;
    return {};
}

// A number out of range is ignored. After a removal, the later bookmarks' numbers drop by one.
void TBookmarkList::Remove(int index) {
    if (index >= 0 && size_t(index) < items_.size()) items_.erase(items_.begin() + index);
}

std::string FormatBookmarks(const TBookmarkList& list) {
    std::string text = kHeading;
    for (const TBookmark& bookmark : list.Items()) text += SecondsText(bookmark.Milliseconds) + " " + QuotedText(bookmark.Name) + "\n";
    return text;
}

bool ParseBookmarks(std::string_view text, TBookmarkList& list, int& line, std::string& why) {
    list = TBookmarkList(list.EndSeconds());
    // Rows collect here and reach `list` only once the whole text has passed, so a fault midway
    // leaves no partial list.
    TBookmarkList read(list.EndSeconds());
    line = 0;
    size_t from = 0;
    while (from < text.size()) {
        ++line;
        size_t to = text.find('\n', from);
        if (to == std::string_view::npos) to = text.size();
        std::string_view row = text.substr(from, to - from);
        from = to + 1;
        // Accepts files with CRLF line endings.
        if (!row.empty() && row.back() == '\r') row.remove_suffix(1);
        size_t i = 0;
        while (i < row.size() && (row[i] == ' ' || row[i] == '\t')) ++i;
        if (i == row.size() || row[i] == '#') continue;
        // The time runs to the next blank or the row's end, so 12.5"drop" without a space is
        // refused as a time.
        const size_t wordEnd = std::min(row.find_first_of(" \t", i), row.size());
        int64_t ms = 0;
        if (!ParseSeconds(row.substr(i, wordEnd - i), ms, why)) return false;
        i = wordEnd;
        while (i < row.size() && (row[i] == ' ' || row[i] == '\t')) ++i;
        std::string name;
        if (!ParseQuotedName(row, i, name, why)) return false;
        while (i < row.size() && (row[i] == ' ' || row[i] == '\t')) ++i;
        if (i != row.size()) {
            why = "something after the name";
            return false;
        }
        // Dividing by 1000 and rounding again in Add gives back the same millisecond. Rows may
        // come in any order, as Add sorts them in.
        why = read.Add(double(ms) / 1000.0, name);
        if (!why.empty()) return false;
    }
    line = 0;
    list = std::move(read);
    return true;
}

bool ReadBookmarkFile(const std::string& path, TBookmarkList& list, std::string& error) {
    list = TBookmarkList(list.EndSeconds());
    std::error_code code;
    // The link itself is examined, not its target, so a dangling symbolic link isn't mistaken for
    // a missing file.
    if (!std::filesystem::exists(std::filesystem::symlink_status(path, code))) return true;
    std::vector<uint8_t> bytes;
    if (!ReadRegularFile(path, kMaxBookmarkFileBytes, false, bytes, error)) return false;
    int line = 0;
    std::string why;
    if (!ParseBookmarks(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), list, line, why)) {
        error = path + ": line " + std::to_string(line) + ": " + why;
        return false;
    }
    return true;
}

bool WriteBookmarkFile(const std::string& path, const TBookmarkList& list, std::string& error) {
    const std::string text = FormatBookmarks(list);
    return WriteFileSafely(path, std::vector<uint8_t>(text.begin(), text.end()), error);
}
