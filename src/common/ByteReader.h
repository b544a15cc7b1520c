#pragma once
// The bounded cursor through which all binary format code reads.
//
// A read past the end returns 0, moves the cursor to the end and sets a sticky failure flag, so a
// reader can decode a whole record field by field and check `Ok()` once. All multi-byte values are
// little-endian, whatever the host.
#include <cstddef>
#include <cstdint>
#include <string>

class TByteReader {
public:
    TByteReader() = default;
    TByteReader(const void* data, size_t size) : data_(static_cast<const uint8_t*>(data)), size_(size) {}

    size_t Size() const { return size_; }
    size_t Position() const { return pos_; }
    size_t Remaining() const { return size_ - pos_; }
    bool Ok() const { return ok_; }
    bool AtEnd() const { return pos_ >= size_; }
    const uint8_t* Data() const { return data_; }
    const uint8_t* Current() const { return data_ + pos_; }

    // Marks the data as bad without moving, for checks that are about values rather than length.
    void Fail() { ok_ = false; }

    uint8_t U8();
    uint16_t U16le();
    uint32_t U32le();
    int8_t I8() { return int8_t(U8()); }
    int16_t I16le() { return int16_t(U16le()); }
    int32_t I32le() { return int32_t(U32le()); }
    float F32le();

    // Copies count bytes to out; on a short read copies nothing, zero-fills out and fails.
    bool Bytes(void* out, size_t count);
    // Reads a fixed-size text field, stopping at the first NUL.
    std::string FixedString(size_t count);

    bool Skip(size_t count);
    // Absolute move; a position beyond the end fails and leaves the cursor at the end.
    bool Seek(size_t position);

    // A child cursor over the next count bytes; the parent moves past them. When fewer remain, the
    // child covers what is left, and both are marked failed.
    TByteReader Sub(size_t count);

private:
    bool Need(size_t count) {
        if (count > Remaining()) {
            ok_ = false;
            pos_ = size_;
            return false;
        }
        return true;
    }

    const uint8_t* data_ = nullptr;
    size_t size_ = 0;
    size_t pos_ = 0;
    bool ok_ = true;
};
