// Feeds arbitrary bytes to the archive reader as a whole archive file, then lists and extracts
// every member it finds, plus one name that is most likely not there.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "assets/ZlibInflater.h"
#include "assets/Archive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TArchive reader;
    TMemoryStream source(std::vector<uint8_t>(data, data + size));
    try {
        reader.LoadFromStream(&source);
    } catch (const TArchiveError&) {
        return 0;
    }
    TArchiveDirectory list;
    reader.ReadDirectory(list);
    for (int i = 0; i < list.Count(); ++i) {
        TMemoryStream member;
        try {
            reader.ExtractToStream(ScrambleName(list.Strings(i)), member);
        } catch (const TDecompressionError&) {
        }
        if (member.Position() != 0) __builtin_trap();
    }
    TMemoryStream absent;
    reader.ExtractToStream("\x01 not a member \x02", absent);
    if (absent.Position() != 0) __builtin_trap();
    return 0;
}
