/*
 * Compresses members as they are added, keeps them in memory in that order, and serialises them on
 * demand. Build walks the list twice, first for the directory and then for the data. Both passes
 * must keep the same order, because the reader finds a member by summing the stored sizes before
 * it. Saving builds the whole file in memory first.
 */
#include "assets/ArchiveWriter.h"

#include <zlib.h>

#include <cstdio>
#include <memory>

#include "assets/Archive.h"
#include "common/ByteWriter.h"
#include "common/OutputFile.h"

std::vector<uint8_t> DeflateMember(const void* bytes, size_t size, int level) {
    // Holds the worst-case size going into compress2 and the real stream length coming out, hence
    // the shrink afterwards.
    uLongf storedSize = compressBound(uLong(size));
    std::vector<uint8_t> stored(storedSize);
    if (compress2(stored.data(), &storedSize, static_cast<const Bytef*>(bytes), uLong(size), level) != Z_OK)
        throw TException("zlib could not compress a member");
    stored.resize(storedSize);
    return stored;
}

void TArchiveWriter::Add(const std::string& name, const void* bytes, size_t size) {
    if (name.size() > size_t(kArchiveMaxNameLength))
        throw TException("member name longer than 255 bytes: " + name);
    members_.push_back({name, DeflateMember(bytes, size, Z_BEST_COMPRESSION), uint64_t(size), 0, 0});
    members_.back().StoredSizeField = members_.back().Stored.size();
}

void TArchiveWriter::AddStored(const std::string& name, std::vector<uint8_t> stored, uint64_t firstValue,
                           uint64_t storedSizeField, uint64_t thirdValue) {
    // UINT64_MAX selects the real byte count; another value goes into the directory unchanged,
    // even when it disagrees with the bytes.
    const uint64_t sizeField = storedSizeField == UINT64_MAX ? stored.size() : storedSizeField;
    members_.push_back({name, std::move(stored), firstValue, sizeField, thirdValue});
}

std::vector<uint8_t> TArchiveWriter::Build() const {
    TByteWriter directory;
    for (const TMember& member : members_) {
        for (uint64_t value : {member.FirstValue, member.StoredSizeField, member.ThirdValue}) {
            directory.U32le(uint32_t(value));
            directory.U32le(uint32_t(value >> 32));
        }
        directory.I32le(int32_t(member.Name.size()));
        directory.Text(ScrambleName(member.Name));
    }
    TByteWriter file;
    file.Bytes(kArchiveMagic, sizeof kArchiveMagic);
    file.Bytes(kArchiveVersion, sizeof kArchiveVersion);
    file.I32le(kArchiveNewHeaderWord);
    // The directory is built separately because its size precedes it: one member named "a.jpg"
    // gives 28 + 5 = 33, so its data starts at 16 + 33 = 49.
    file.I32le(int32_t(directory.Size()));
    file.Bytes(directory.Bytes().data(), directory.Size());
    for (const TMember& member : members_) file.Bytes(member.Stored.data(), member.Stored.size());
    return file.Take();
}

bool TArchiveWriter::SaveToFile(const std::string& fileName) const {
    std::string error;
    return SaveToFile(fileName, error);
}

bool TArchiveWriter::SaveToFile(const std::string& fileName, std::string& error) const {
    // Written beside the target and renamed over it: a full disk leaves the old archive whole.
    return WriteFileSafely(fileName, Build(), error);
}
