/*
 * Inflates a zlib stream through one fixed stack buffer, so output of any length passes on in
 * small pieces. InflateBuffer runs the loop, hands each piece to a callback and reports the
 * outcome as a value. Decompress wraps it for streams: its callback writes to the destination, and
 * only Damaged becomes an exception. Pieces already delivered are not taken back on failure.
 */
#include "assets/ZlibInflater.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <vector>

namespace {
// Owns a z_stream set up for inflation, so it is ended on every way out (a sink may throw).
class TInflater {
public:
    TInflater() { ok_ = inflateInit(&stream_) == Z_OK; }
    ~TInflater() {
        if (ok_) inflateEnd(&stream_);
    }
    // A copy would share zlib's internal state, and both destructors would end it.
    TInflater(const TInflater&) = delete;
    TInflater& operator=(const TInflater&) = delete;
    bool Ok() const { return ok_; }
    z_stream& Stream() { return stream_; }

private:
    // Zeroed because inflateInit reads the allocator fields and next_in; null allocators select
    // zlib's own.
    z_stream stream_{};
    bool ok_ = false;
};
}  // namespace

TInflateResult InflateBuffer(const uint8_t* data, size_t size,
                             const std::function<void(const uint8_t*, size_t)>& sink,
                             std::string* message) {
    auto fail = [message](const char* text) {
        // zlib can leave its msg null, so a general text stands in.
        if (message) *message = text ? text : "invalid compressed data";
        return TInflateResult::Damaged;
    };
    TInflater inflater;
    if (!inflater.Ok()) return fail("out of memory");
    z_stream& stream = inflater.Stream();
    uint8_t piece[TZlibInflater::kBufferSize];
    int64_t inflatedSize = 0;
    size_t inputLeft = size;
    const uint8_t* input = data;
    for (;;) {
        // avail_in is 32 bits wide: feed very large inputs in slices.
        if (stream.avail_in == 0 && inputLeft > 0) {
            const size_t slice = std::min<size_t>(inputLeft, UINT_MAX);
            stream.next_in = const_cast<Bytef*>(input);
            stream.avail_in = uInt(slice);
            input += slice;
            inputLeft -= slice;
        }
        stream.next_out = piece;
        stream.avail_out = sizeof piece;
        const int status = inflate(&stream, Z_NO_FLUSH);
        const size_t produced = sizeof piece - stream.avail_out;
        if (produced) {
            inflatedSize += int64_t(produced);
            // Tested before the sink runs, so the piece that crosses the limit is not delivered:
            // 131072 full pieces of 4096 bytes pass, one byte more fails.
            if (inflatedSize > kMaxInflatedSize) return fail("member inflates beyond the size limit");
            sink(piece, produced);
        }
        switch (status) {
        case Z_STREAM_END:
            return TInflateResult::Complete;
        case Z_OK:
            break;
        // Empty input lands here in the first round and counts as Truncated.
        case Z_BUF_ERROR:
            // No progress was possible although there was room for output: the input ran out.
            if (stream.avail_in == 0 && inputLeft == 0) return TInflateResult::Truncated;
            return fail(stream.msg);
        case Z_NEED_DICT:
            return fail("compressed data needs a preset dictionary");
        default:
            return fail(stream.msg);
        }
        // A lone header byte is consumed with Z_OK and no output, and ends here. After a round
        // with output the loop goes on, since zlib may hold more.
        if (produced == 0 && stream.avail_in == 0 && inputLeft == 0) return TInflateResult::Truncated;
    }
}

void TZlibInflater::Decompress(TStream* source, TStream* destination) {
    if (!source || !destination) return;
    source->SetPosition(0);
    // The source is a member's stored bytes, already in memory; a memory stream is read in place.
    std::vector<uint8_t> copied;
    const uint8_t* data = nullptr;
    size_t size = 0;
    if (auto* memory = dynamic_cast<TMemoryStream*>(source)) {
        data = memory->Bytes().data();
        size = memory->Bytes().size();
    } else {
        // The vector lives outside this branch because data points into it until InflateBuffer
        // returns.
        copied = source->ReadAll();
        data = copied.data();
        size = copied.size();
    }
    std::string message;
    const TInflateResult result = InflateBuffer(
        data, size, [destination](const uint8_t* piece, size_t count) { destination->WriteBuffer(piece, count); },
        &message);
    if (result == TInflateResult::Damaged) throw TDecompressionError("Decompression error: " + message);
}
