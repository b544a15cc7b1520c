#include "common/ByteReader.h"

#include <cstring>

uint8_t ByteReader::U8() {
    if (!Need(1)) return 0;
    return data_[pos_++];
}

uint16_t ByteReader::U16le() {
    if (!Need(2)) return 0;
    const uint16_t v = uint16_t(data_[pos_] | data_[pos_ + 1] << 8);
    pos_ += 2;
    return v;
}

uint32_t ByteReader::U32le() {
    if (!Need(4)) return 0;
    const uint32_t v = uint32_t(data_[pos_]) | uint32_t(data_[pos_ + 1]) << 8 |
                       uint32_t(data_[pos_ + 2]) << 16 | uint32_t(data_[pos_ + 3]) << 24;
    pos_ += 4;
    return v;
}

float ByteReader::F32le() {
    const uint32_t bits = U32le();
    float v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

bool ByteReader::Bytes(void* out, size_t count) {
    if (!Need(count)) {
        if (count) std::memset(out, 0, count);
        return false;
    }
    if (count) std::memcpy(out, data_ + pos_, count);
    pos_ += count;
    return true;
}

std::string ByteReader::FixedString(size_t count) {
    if (!Need(count)) return {};
    const char* text = reinterpret_cast<const char*>(data_ + pos_);
    const size_t length = strnlen(text, count);
    pos_ += count;
    return std::string(text, length);
}

bool ByteReader::Skip(size_t count) {
    if (!Need(count)) return false;
    pos_ += count;
    return true;
}

bool ByteReader::Seek(size_t position) {
    if (position > size_) {
        ok_ = false;
        pos_ = size_;
        return false;
    }
    pos_ = position;
    return true;
}

ByteReader ByteReader::Sub(size_t count) {
    if (count > Remaining()) {
        ByteReader child(data_ + pos_, Remaining());
        child.ok_ = false;
        ok_ = false;
        pos_ = size_;
        return child;
    }
    ByteReader child(data_ + pos_, count);
    pos_ += count;
    return child;
}
