#include "engine/ErrorLog.h"

#include <cstdio>

#include "engine/Console.h"
#include "platform/System.h"

TErrorHook ErrorHook;

std::string ErrorLogPath() {
    return platform::ExecutableFolder() + kErrorLogName;
}

void LogException(const std::exception& error) {
    Log(error.what());
    // A failure to write the log is not reported further: there is nowhere left to report it.
    SaveConsole(ErrorLogPath());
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
