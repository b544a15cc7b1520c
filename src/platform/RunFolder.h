#pragma once
// The run's private folder for temporary files: "<TMPDIR>/tarvex-<pid>-XXXXXX", made by mkdtemp
// (mode 0700) on first use. It goes with everything in it when the run ends: by RemoveRunFolder
// (the loader calls it when it is destroyed), at exit(), and at SIGHUP (a closed terminal), which
// otherwise ends the process without running any destructor. A folder left by a run that was
// killed outright (its process no longer exists) is removed by the next run that makes its own.
#include <cstdlib>
#include <cstring>
#include <string>

namespace platform {

inline constexpr const char* kRunFolderPrefix = "tarvex-";

// The process id in a run folder's name "tarvex-<pid>-XXXXXX"; -1 when `name` is not one.
inline long RunFolderProcess(const std::string& name) {
    const size_t prefix = std::strlen(kRunFolderPrefix);
    const size_t dash = name.rfind('-');
    if (name.rfind(kRunFolderPrefix, 0) != 0 || dash == std::string::npos || dash <= prefix ||
        name.size() - dash != 7 || dash - prefix > 9)
        return -1;
    const std::string digits = name.substr(prefix, dash - prefix);
    if (digits.find_first_not_of("0123456789") != std::string::npos) return -1;
    return std::atol(digits.c_str());
}

// The folder, ending in '/'; made on the first call. Empty when the temporary directory is
// unusable.
std::string RunFolder();

// Removes the folder and the files in it, if it was made. Safe to call more than once.
void RemoveRunFolder();

// Removes the folders "tarvex-<pid>-XXXXXX" in `temporaryDirectory` (ending in '/') that belong
// to this user and whose process id is no longer alive. Returns how many were removed.
int RemoveStaleRunFolders(const std::string& temporaryDirectory);

}  // namespace platform
