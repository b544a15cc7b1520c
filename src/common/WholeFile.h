#pragma once
// A whole file into memory, for the readers that decode from a buffer (pictures, models).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Reads a whole file into memory; false when it cannot be opened or read, or is larger than
// maxBytes.
bool ReadWholeFile(const std::string& fileName, size_t maxBytes, std::vector<uint8_t>& bytes);
