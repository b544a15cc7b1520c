/*
 * Implements exact reads and writes for streams over a byte vector and over a C file. ReadBuffer
 * and WriteBuffer turn a short count from the virtual Read and Write into an exception, and the
 * memory stream clamps its position to its size. A file that did not open acts as an empty stream
 * that accepts nothing.
 */
#include "common/Stream.h"

#include <algorithm>
#include <cstring>

#include "common/Exceptions.h"

void TStream::ReadBuffer(void* buffer, size_t count) {
    if (count == 0) return;
    if (Read(buffer, count) != count) throw TReadError("Stream read error");
}

void TStream::WriteBuffer(const void* buffer, size_t count) {
    if (count == 0) return;
    if (Write(buffer, count) != count) throw TException("Stream write error");
}

std::vector<uint8_t> TStream::ReadAll() {
    const int64_t remaining = std::max<int64_t>(0, Remaining());
    std::vector<uint8_t> bytes(size_t(remaining), 0);
    // Trimmed to what Read delivered, in case the stream ends sooner than its size promised.
    bytes.resize(Read(bytes.data(), bytes.size()));
    return bytes;
}

size_t TMemoryStream::Read(void* buffer, size_t count) {
    const size_t available = size_t(Size() - position_);
    const size_t n = std::min(count, available);
    if (n) std::memcpy(buffer, bytes_.data() + position_, n);
    position_ += int64_t(n);
    return n;
}

size_t TMemoryStream::Write(const void* buffer, size_t count) {
    if (count == 0) return 0;
    const size_t end = size_t(position_) + count;
    // Only the part past the end grows the data: 4 bytes written at position 8 of 10 give 12.
    if (end > bytes_.size()) bytes_.resize(end);
    std::memcpy(bytes_.data() + position_, buffer, count);
    position_ = int64_t(end);
    return count;
}

void TMemoryStream::SetPosition(int64_t position) {
    position_ = std::clamp<int64_t>(position, 0, Size());
}

void TMemoryStream::SetSize(int64_t size) {
    bytes_.resize(size_t(std::max<int64_t>(0, size)));
    // Without this, Read would subtract a larger position from the size and get a huge unsigned
    // count.
    position_ = std::min(position_, Size());
}

TFileStream::TFileStream(const std::string& fileName, TMode mode) {
    file_ = std::fopen(fileName.c_str(), mode == TMode::OpenRead ? "rb" : "wb");
}

TFileStream::~TFileStream() {
    if (file_) std::fclose(file_);
}

size_t TFileStream::Read(void* buffer, size_t count) {
    return file_ ? std::fread(buffer, 1, count, file_) : 0;
}

size_t TFileStream::Write(const void* buffer, size_t count) {
    return file_ ? std::fwrite(buffer, 1, count, file_) : 0;
}

int64_t TFileStream::Size() const {
    if (!file_) return 0;
    const long here = std::ftell(file_);
    std::fseek(file_, 0, SEEK_END);
    const long size = std::ftell(file_);
    // The size is found by moving to the end, so the caller's position is put back.
    std::fseek(file_, here, SEEK_SET);
    return size;
}

int64_t TFileStream::Position() const {
    return file_ ? std::ftell(file_) : 0;
}

void TFileStream::SetPosition(int64_t position) {
    if (file_) std::fseek(file_, long(std::clamp<int64_t>(position, 0, Size())), SEEK_SET);
}
