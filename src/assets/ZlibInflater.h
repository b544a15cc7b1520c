#pragma once
// Inflates one archive member: a single zlib stream (two-byte header, deflate data, Adler-32
// trailer, 15-bit window) and nothing after it.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "common/Exceptions.h"
#include "common/Stream.h"

// The zlib data of a member is damaged (bad header, bad deflate data, wrong checksum).
class TDecompressionError : public TException {
public:
    using TException::TException;
};

// How far an inflation got.
enum class TInflateResult {
    Complete,   // the stream ended with a good checksum
    Truncated,  // the input ran out before the stream's end: what was inflated so far was delivered
    Damaged,    // zlib refused the data; `message` says why
};

// A member never inflates past this: a few kilobytes of hostile deflate data can otherwise claim
// gigabytes (deflate reaches about 1:1000). The largest real asset is a few megabytes.
inline constexpr int64_t kMaxInflatedSize = int64_t(512) << 20;  // bytes

// Inflates `size` bytes at `data`, handing each inflated piece to `sink` in order. Never reads
// outside the given bytes. Bytes after the stream's end are ignored. Passing the output limit is
// reported as Damaged.
TInflateResult InflateBuffer(const uint8_t* data, size_t size,
                             const std::function<void(const uint8_t*, size_t)>& sink,
                             std::string* message = nullptr);

class TZlibInflater {
public:
    // Rewinds `source`, inflates what it holds and writes the result to `destination` in pieces of
    // at most kBufferSize bytes. Does nothing unless both streams are given. A stream that stops
    // before its end yields what was inflated so far; damaged data raises TDecompressionError
    // after whatever was inflated before the damage was written.
    void Decompress(TStream* source, TStream* destination);

    static constexpr size_t kBufferSize = 4096;  // bytes per transfer
};
