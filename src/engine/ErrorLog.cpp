#include "engine/ErrorLog.h"

#include <cstdio>
#include <filesystem>

#include "engine/Console.h"
#include "platform/System.h"

TErrorHook ErrorHook;

namespace {
std::string WrittenPath;
}  // namespace

std::string ErrorLogPath() {
    return platform::ExecutableFolder() + kErrorLogName;
}

std::string WrittenErrorLogPath() {
    return WrittenPath;
}

std::string SaveErrorLog(const std::vector<std::string>& folders) {
    for (const std::string& folder : folders)
        if (!folder.empty() && SaveConsole(folder + kErrorLogName)) return folder + kErrorLogName;
    return {};
}

void LogException(const std::exception& error) {
    Log(error.what());
    std::error_code failure;
    std::string workingFolder = std::filesystem::current_path(failure).string();
    if (!workingFolder.empty() && workingFolder.back() != '/') workingFolder += '/';
    // Whoever reads the message is told the file that was written; when none could be, the caller
    // says so, and nothing else is left to report it to.
    WrittenPath = SaveErrorLog({platform::ExecutableFolder(), workingFolder, platform::TemporaryDirectory()});
}

void ErrorStartup() {
    std::remove(kErrorLogName);
    ErrorHook = LogException;
}

void ErrorShutdown() {
    ErrorHook = nullptr;
}

void HandleException(const std::exception& error) {
    if (ErrorHook) ErrorHook(error);
    else LogException(error);
}
