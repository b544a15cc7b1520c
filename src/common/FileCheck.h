#pragma once
// Checks on files that come from outside before the program reads or writes them: a pipe in place
// of a file would block the frame loop in open(), a huge file would be read whole, and a link in a
// folder the program deletes in would let it delete elsewhere. The bodies differ by system
// (FileCheckPosix.cpp, FileCheckWindows.cpp).
#include <cstdint>
#include <string>
#include <vector>

// Reads the whole of `path` when it is a regular file of at most `maxBytes`; anything else (a
// folder, a pipe, a device, a larger file) is refused by what it is before a byte is read, and the
// open never waits. With `noLinks`, a symbolic link at `path` is refused too. False with `error`
// set ("PATH: reason").
bool ReadRegularFile(const std::string& path, int64_t maxBytes, bool noLinks, std::vector<uint8_t>& bytes,
                     std::string& error);

// True when `path` is a folder itself (not a link to one) and belongs to this user.
bool IsOwnFolder(const std::string& path, std::string& error);
// True when `path` is a regular file itself (not a link) and belongs to this user.
bool IsOwnRegularFile(const std::string& path, std::string& error);

// True when an output may be written at `path`: nothing is there yet, or a regular file is. A
// pipe, a device or a folder there is refused (writing to a pipe waits for its reader).
bool IsNewOrRegularFile(const std::string& path, std::string& error);
