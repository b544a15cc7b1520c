/*
 * Decodes fields by shifting single bytes together, so host byte order and alignment do not
 * matter. Reads check their length through Need before touching data_, and pos_ stays at or below
 * size_, which keeps Remaining() from wrapping.
 */
#include "common/ByteReader.h"

#include <cstring>

uint8_t TByteReader::U8() {
    if (!Need(1)) return 0;
    return data_[pos_++];
}

uint16_t TByteReader::U16le() {
    if (!Need(2)) return 0;
    const uint16_t v = uint16_t(data_[pos_] | data_[pos_ + 1] << 8);
    pos_ += 2;
    return v;
}

uint32_t TByteReader::U32le() {
    if (!Need(4)) return 0;
    // Widened before shifting: a top byte of 0x80 or more would overflow a signed int at << 24.
    const uint32_t v = uint32_t(data_[pos_]) | uint32_t(data_[pos_ + 1]) << 8 |
                       uint32_t(data_[pos_ + 2]) << 16 | uint32_t(data_[pos_ + 3]) << 24;
    pos_ += 4;
    return v;
}

float TByteReader::F32le() {
    const uint32_t bits = U32le();
    float v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

bool TByteReader::Bytes(void* out, size_t count) {
    if (!Need(count)) {
        if (count) std::memset(out, 0, count);
        return false;
    }
    if (count) std::memcpy(out, data_ + pos_, count);
    pos_ += count;
    return true;
}

std::string TByteReader::FixedString(size_t count) {
    if (!Need(count)) return {};
    const char* text = reinterpret_cast<const char*>(data_ + pos_);
    // The cursor passes the whole field: "abc" in 8 bytes returns 3 characters and moves 8.
    const size_t length = strnlen(text, count);
    pos_ += count;
    return std::string(text, length);
}

bool TByteReader::Skip(size_t count) {
    if (!Need(count)) return false;
    pos_ += count;
    return true;
}

bool TByteReader::Seek(size_t position) {
    // The end itself is a valid position; success does not clear an earlier failure.
    if (position > size_) {
        ok_ = false;
        pos_ = size_;
        return false;
    }
    pos_ = position;
    return true;
}

TByteReader TByteReader::Sub(size_t count) {
    if (count > Remaining()) {
        // Built before pos_ moves, or the child would be empty.
        TByteReader child(data_ + pos_, Remaining());
        child.ok_ = false;
        ok_ = false;
        pos_ = size_;
        return child;
    }
    TByteReader child(data_ + pos_, count);
    pos_ += count;
    return child;
}
