// Fuzz entry for the bookmark file: any bytes must read or be refused at a line, and a list that
// reads must come back the same through the writer.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "timeline/Bookmarks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    TBookmarkList list(1000);
    int line = 0;
    std::string why;
    if (!ParseBookmarks(text, list, line, why)) {
        if (line < 1 || why.empty() || list.Count() != 0) std::abort();
        return 0;
    }
    const std::string written = FormatBookmarks(list);
    TBookmarkList again(1000);
    if (!ParseBookmarks(written, again, line, why) || FormatBookmarks(again) != written) std::abort();
    return 0;
}
