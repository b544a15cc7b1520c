/*
 * Builds an ordered list of candidate paths, takes the first that is a regular file, and turns the
 * same list into the error text when none is.
 */
#include "assets/ArchiveLocation.h"

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;

TArchiveSearch FindProductionArchive(const std::string& requested, const std::string& executableFolder) {
    TArchiveSearch search;
    if (!requested.empty()) {
        search.Places.push_back(requested);
    } else {
        search.Places.push_back(kArchiveFileName);
        if (!executableFolder.empty()) {
            // Written out normalised, so the message shows ".../share/tarvex/data.plk" rather than
            // ".../bin/../share/tarvex/data.plk".
            for (const char* relative : {"", "../share/tarvex/", "../"}) {
                const std::string place =
                    (fs::path(executableFolder + relative) / kArchiveFileName).lexically_normal().string();
                // A folder of "./" with the empty suffix normalises to plain "data.plk", which is
                // already listed, so the message names it once.
                if (std::find(search.Places.begin(), search.Places.end(), place) == search.Places.end())
                    search.Places.push_back(place);
            }
        }
    }
    for (const std::string& place : search.Places) {
        // With an error code passed in, a path that cannot be examined counts as no file instead
        // of throwing, and the search moves on to the next place.
        std::error_code error;
        if (fs::is_regular_file(place, error)) {
            search.Found = place;
            break;
        }
    }
    return search;
}

std::string ArchiveNotFoundMessage(const TArchiveSearch& search) {
    std::string places;
    for (const std::string& place : search.Places) places += (places.empty() ? "" : ", ") + place;
    return "no archive found (looked for " + places +
           "); name one with --archive FILE, or play loose files with --data DIR";
}
