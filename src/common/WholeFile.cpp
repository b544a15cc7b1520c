/*
 * Measures a file by seeking to its end and reads it in one call, testing the size against the
 * limit before any memory is set aside.
 */
#include "common/WholeFile.h"

#include <cstdio>

bool ReadWholeFile(const std::string& fileName, size_t maxBytes, std::vector<uint8_t>& bytes) {
    std::FILE* file = std::fopen(fileName.c_str(), "rb");
    if (!file) return false;
    bool ok = std::fseek(file, 0, SEEK_END) == 0;
    const long size = ok ? std::ftell(file) : -1;
    ok = ok && size >= 0 && uint64_t(size) <= maxBytes && std::fseek(file, 0, SEEK_SET) == 0;
    if (ok) {
        bytes.resize(size_t(size));
        ok = std::fread(bytes.data(), 1, bytes.size(), file) == bytes.size();
    }
    std::fclose(file);
    // A short read leaves nothing partial behind.
    if (!ok) bytes.clear();
    return ok;
}
