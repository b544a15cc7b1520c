#pragma once
// Makes packed archives: the packing tool and the tests build archives with this writer. The
// result is what TArchive reads: each member one zlib stream at the best compression, names
// scrambled with the shared key, members in the order added.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class TArchiveWriter {
public:
    // Compresses `bytes` into one zlib stream and adds it under `name`. A name longer than
    // kArchiveMaxNameLength bytes raises Exception.
    void Add(const std::string& name, const void* bytes, size_t size);
    void Add(const std::string& name, const std::vector<uint8_t>& bytes) { Add(name, bytes.data(), bytes.size()); }
    // Adds already stored bytes as they are, with the given entry values (fixtures for damaged
    // archives: a cut stream, bad zlib data, odd sizes).
    void AddStored(const std::string& name, std::vector<uint8_t> stored, uint64_t firstValue = 0,
                   uint64_t storedSizeField = UINT64_MAX, uint64_t thirdValue = 0);

    // The whole archive file.
    std::vector<uint8_t> Build() const;
    // Writes Build() to the file; false when it could not be written completely.
    bool SaveToFile(const std::string& fileName) const;
    // The same, with "FILE: reason" in `error` when it fails; the old file then stays as it was.
    bool SaveToFile(const std::string& fileName, std::string& error) const;

    size_t MemberCount() const { return members_.size(); }

private:
    struct TMember {
        std::string Name;
        std::vector<uint8_t> Stored;
        uint64_t FirstValue;
        uint64_t StoredSizeField;
        uint64_t ThirdValue;
    };
    std::vector<TMember> members_;
};

// One zlib stream of `bytes` at the given level (best compression by default).
std::vector<uint8_t> DeflateMember(const void* bytes, size_t size, int level = 9);
