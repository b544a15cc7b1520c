#pragma once
// Where the program and the capture tool find the production's archive when none is named: the
// working directory, beside the executable, the installed layout (PREFIX/bin/tarvex with
// PREFIX/share/tarvex/data.plk) and the build tree (build/bin/tarvex with build/data.plk).
#include <string>
#include <vector>

inline constexpr const char* kArchiveFileName = "data.plk";

struct TArchiveSearch {
    std::string Found;                // the archive to use; empty when no place holds one
    std::vector<std::string> Places;  // every place looked at, in the order looked at
};

// Looks for the archive: only `requested` when it is not empty (the --archive option), otherwise
// "data.plk" in the working directory, then in `executableFolder` (ending in '/'), its
// "../share/tarvex/" and its "../". A place counts when it is a regular file.
TArchiveSearch FindProductionArchive(const std::string& requested, const std::string& executableFolder);

// The message that says no archive was found: every place looked at and the two options that
// name the assets instead. The caller puts the program's name in front.
std::string ArchiveNotFoundMessage(const TArchiveSearch& search);
