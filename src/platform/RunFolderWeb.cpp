// The run's folder in a browser page: the page's file system lives in its memory and goes with the
// page, no other run shares it and no signal ends the run, so the folder is a plain one made once
// and removed with what is in it.
#include "platform/RunFolder.h"

#include <cstdlib>
#include <filesystem>

#include "platform/System.h"

namespace platform {

namespace {

std::string folder;  // ending in '/'; empty until made

}  // namespace

std::string RunFolder() {
    if (!folder.empty()) return folder;
    const std::string directory = TemporaryDirectory();
    if (directory.empty()) return {};
    std::string pattern = directory + kRunFolderPrefix + "1-XXXXXX";
    if (!::mkdtemp(pattern.data())) return {};
    folder = pattern + "/";
    return folder;
}

void RemoveRunFolder() {
    if (folder.empty()) return;
    std::error_code error;
    std::filesystem::remove_all(folder, error);
    folder.clear();
}

int RemoveStaleRunFolders(const std::string&) { return 0; }

}  // namespace platform
