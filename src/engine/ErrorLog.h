#pragma once
// The error log: an exception that reaches the message loop is not shown to the user; its message
// becomes the last console line and the whole console is written to "fuckedup.log" beside the
// executable, or, when that folder cannot be written (an installed program), in the working
// directory, else in the temporary directory.
#include <exception>
#include <functional>
#include <string>
#include <vector>

inline constexpr const char* kErrorLogName = "fuckedup.log";

// Where the application's exception handler sends each escaped exception.
using TErrorHook = std::function<void(const std::exception&)>;
extern TErrorHook ErrorHook;

// Logs the message and saves the console as the error log: beside the executable, else in the
// working directory, else in the temporary directory (WrittenErrorLogPath says where).
void LogException(const std::exception& error);
// The full path of the error log: the executable's folder followed by "fuckedup.log".
std::string ErrorLogPath();
// Where the error log was last written, or empty when it has not been or could not be.
std::string WrittenErrorLogPath();
// Saves the console as "fuckedup.log" in the first of `folders` (each ending in '/') that takes
// it; returns the path written, empty when none did.
std::string SaveErrorLog(const std::vector<std::string>& folders);

// Removes an old "fuckedup.log" from the current working directory and installs LogException.
void ErrorStartup();
void ErrorShutdown();

// Hands an exception to ErrorHook (or to LogException when no hook is set). The message loop and
// the frame loop call this for everything that escapes an event handler.
void HandleException(const std::exception& error);
