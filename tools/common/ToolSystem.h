#pragma once
// What the tools' manners need from the operating system, one implementation per system
// (ToolSystemPosix.cpp, ToolSystemWindows.cpp); the stop signals are declared in ToolCommandLine.h.
#include <string>

// 0 when `path` opens for reading (without waiting on a pipe or a device), else the error number.
int OpenForReadingError(const std::string& path);

// Standard input reads bytes as they are (on Windows it would otherwise turn 13 10 into 10 and
// stop at a byte 26).
void MakeStandardInputBinary();

// True when both name the same existing regular file (the same file on the same volume, however
// named). A pipe or a terminal given as both is never "the same file": writing it overwrites nothing.
bool SameRegularFile(const std::string& first, const std::string& second);
