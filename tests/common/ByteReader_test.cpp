#include "common/ByteReader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

namespace {

// One cursor over a few bytes: the value a read sequence ends with, where the cursor stands and
// whether it is still sound.
TEST(ByteReader, ReadsHoldToTheBoundsAndAFailureSticks) {
    struct TCase {
        const char* name;
        std::vector<uint8_t> bytes;
        std::function<int64_t(TByteReader&)> read;
        int64_t value;
        size_t position;
        bool ok;
    };
    const TCase cases[] = {
        {"U8", {0xAB}, [](TByteReader& in) { return in.U8(); }, 0xAB, 1, true},
        {"U16 little-endian", {0x34, 0x12}, [](TByteReader& in) { return in.U16le(); }, 0x1234, 2, true},
        {"U32 little-endian", {0x78, 0x56, 0x34, 0x12}, [](TByteReader& in) { return in.U32le(); }, 0x12345678, 4,
         true},
        {"I32 negative", {0xFE, 0xFF, 0xFF, 0xFF}, [](TByteReader& in) { return in.I32le(); }, -2, 4, true},
        {"F32 little-endian", {0x00, 0x00, 0xC0, 0x3F}, [](TByteReader& in) { return int64_t(in.F32le() * 2); }, 3, 4,
         true},
        // A short read gives 0 and leaves the cursor at the end, not where it was.
        {"short U16", {0x01}, [](TByteReader& in) { return in.U16le(); }, 0, 1, false},
        {"short U32 after a good byte", {1, 2, 3},
         [](TByteReader& in) {
             in.U8();
             return in.U32le();
         },
         0, 3, false},
        {"short read on an empty buffer", {}, [](TByteReader& in) { return in.U8(); }, 0, 0, false},
        // Once failed, a cursor stays failed even when later reads fit.
        {"failure sticks", {1, 2},
         [](TByteReader& in) {
             in.Seek(5);
             in.Seek(0);
             return in.U8();
         },
         1, 1, false},
        {"short Bytes copies nothing and zero-fills", {1, 2, 3},
         [](TByteReader& in) {
             uint8_t out[4];
             std::memset(out, 0xFF, sizeof out);
             const bool read = in.Bytes(out, sizeof out);
             return int64_t(read) * 1000 + out[0] + out[1] + out[2] + out[3];
         },
         0, 3, false},
        {"FixedString stops at the NUL and skips the field", {'a', 'b', 0, 'c', 'd'},
         [](TByteReader& in) { return int64_t(in.FixedString(4).size()); }, 2, 4, true},
        {"short FixedString is empty", {'a'}, [](TByteReader& in) { return int64_t(in.FixedString(2).size()); }, 0, 1,
         false},
        {"Skip to the end", {1, 2}, [](TByteReader& in) { return int64_t(in.Skip(2)); }, 1, 2, true},
        {"Skip past the end", {1, 2}, [](TByteReader& in) { return int64_t(in.Skip(3)); }, 0, 2, false},
        // A count from a hostile file must not wrap the position round.
        {"Skip of the largest count", {1, 2},
         [](TByteReader& in) {
             in.U8();
             return int64_t(in.Skip(std::numeric_limits<size_t>::max()));
         },
         0, 2, false},
        {"Seek to the end", {1, 2}, [](TByteReader& in) { return int64_t(in.Seek(2)); }, 1, 2, true},
        {"Seek past the end", {1, 2, 3},
         [](TByteReader& in) {
             in.U8();
             return int64_t(in.Seek(4));
         },
         0, 3, false},
        {"Seek of the largest position", {1, 2},
         [](TByteReader& in) { return int64_t(in.Seek(std::numeric_limits<size_t>::max())); }, 0, 2, false},
    };
    for (const TCase& c : cases) {
        TByteReader in(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(c.read(in), c.value) << c.name;
        EXPECT_EQ(in.Position(), c.position) << c.name;
        EXPECT_EQ(in.Ok(), c.ok) << c.name;
        EXPECT_EQ(in.Remaining(), c.bytes.size() - c.position) << c.name;
    }
}

// A chunk's child cursor: bounded to its chunk, and a chunk that claims more than the file holds.
TEST(ByteReader, SubReadersStayInsideTheirChunk) {
    struct TCase {
        const char* name;
        size_t skip;       // bytes read before the chunk
        size_t count;      // the chunk's claimed length
        size_t childSize;
        bool childOk;
        size_t parentPosition;
        bool parentOk;
    };
    const std::vector<uint8_t> bytes = {1, 2, 3, 4, 5};
    const TCase cases[] = {
        {"inside", 1, 3, 3, true, 4, true},
        {"up to the end", 1, 4, 4, true, 5, true},
        {"empty", 2, 0, 0, true, 2, true},
        {"past the end", 1, 6, 4, false, 5, false},
        {"at the end, past it", 5, 1, 0, false, 5, false},
        {"the largest count", 1, std::numeric_limits<size_t>::max(), 4, false, 5, false},
    };
    for (const TCase& c : cases) {
        TByteReader in(bytes.data(), bytes.size());
        in.Skip(c.skip);
        TByteReader child = in.Sub(c.count);
        EXPECT_EQ(child.Size(), c.childSize) << c.name;
        EXPECT_EQ(child.Ok(), c.childOk) << c.name;
        EXPECT_EQ(in.Position(), c.parentPosition) << c.name;
        EXPECT_EQ(in.Ok(), c.parentOk) << c.name;
        if (c.childSize > 0) {
            EXPECT_EQ(child.U8(), bytes[c.skip]) << c.name;
        }
    }

    // The child ends where its chunk ends even though the parent's data goes on, and running short
    // there fails the child alone.
    TByteReader in(bytes.data(), bytes.size());
    TByteReader child = in.Sub(2);
    EXPECT_EQ(child.U16le(), 0x0201);
    EXPECT_EQ(child.U8(), 0);
    EXPECT_FALSE(child.Ok());
    EXPECT_TRUE(in.Ok());
    EXPECT_EQ(in.U8(), 3);
}

}  // namespace
