#pragma once
// The writing twin of TByteReader: little-endian fields appended to a growing buffer. The format
// writers (archive, parameter files, modules) and the test fixtures use it.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

class TByteWriter {
public:
    void U8(uint8_t v) { bytes_.push_back(v); }
    void U16le(uint16_t v) { U8(uint8_t(v)); U8(uint8_t(v >> 8)); }
    void U32le(uint32_t v) { U16le(uint16_t(v)); U16le(uint16_t(v >> 16)); }
    void I8(int8_t v) { U8(uint8_t(v)); }
    void I16le(int16_t v) { U16le(uint16_t(v)); }
    void I32le(int32_t v) { U32le(uint32_t(v)); }
    void F32le(float v) { uint32_t bits; std::memcpy(&bits, &v, sizeof bits); U32le(bits); }
    void Bytes(const void* data, size_t count) {
        const auto* p = static_cast<const uint8_t*>(data);
        bytes_.insert(bytes_.end(), p, p + count);
    }
    void Text(std::string_view text) { Bytes(text.data(), text.size()); }
    // A fixed-size text field, cut or padded with NULs to count bytes.
    void FixedString(std::string_view text, size_t count) {
        for (size_t i = 0; i < count; ++i) U8(i < text.size() ? uint8_t(text[i]) : 0);
    }
    // Overwrites a 32-bit field written earlier (chunk lengths known only afterwards).
    void PatchU32le(size_t offset, uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes_.at(offset + i) = uint8_t(v >> (8 * i));
    }

    size_t Size() const { return bytes_.size(); }
    const std::vector<uint8_t>& Bytes() const { return bytes_; }
    std::vector<uint8_t> Take() { return std::move(bytes_); }

private:
    std::vector<uint8_t> bytes_;
};
