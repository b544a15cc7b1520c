#include "music/SampleCompression.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

// Bits appended lowest first into little-endian 16-bit words, as a packed sample stores them.
class TBitStream {
public:
    TBitStream& Bits(uint32_t value, int count) {
        for (int k = 0; k < count; ++k) {
            if (bitCount_ % 8 == 0) bytes_.push_back(0);
            if ((value >> k) & 1) bytes_.back() |= uint8_t(1 << (bitCount_ % 8));
            ++bitCount_;
        }
        return *this;
    }
    // A tree node: 7-bit value, then the left and right child flags.
    TBitStream& Node(int value, int left, int right) { return Bits(uint32_t(value), 7).Bits(uint32_t(left), 1).Bits(uint32_t(right), 1); }
    std::vector<uint8_t> Take() {
        if (bytes_.size() % 2) bytes_.push_back(0);
        return bytes_;
    }

private:
    std::vector<uint8_t> bytes_;
    size_t bitCount_ = 0;
};

std::vector<uint8_t> Unpack(const std::vector<uint8_t>& stream, int count, bool* treeOk = nullptr) {
    TByteReader reader(stream.data(), stream.size());
    TSampleUnpacker unpacker(reader);
    const bool ok = unpacker.InitUnpacker();
    if (treeOk) *treeOk = ok;
    std::vector<uint8_t> out(size_t(count), 0);
    if (ok) unpacker.Unpack(out.data(), count);
    return out;
}

TEST(SampleUnpacker, DecodesHandBuiltStreams) {
    struct TCase {
        const char* name;
        std::vector<uint8_t> stream;
        std::vector<uint8_t> expected;
    };
    const TCase cases[] = {
        // One node, value 3; sign bits 0, 0, 1: steps 3, 3, -4.
        {"single node", TBitStream().Node(3, 0, 0).Bits(0, 1).Bits(0, 1).Bits(1, 1).Take(), {3, 6, 2}},
        // Root with two leaves: path bit 1 goes right (9), 0 goes left (5).
        {"two leaves",
         TBitStream().Node(0, 1, 1).Node(5, 0, 0).Node(9, 0, 0).Bits(0, 1).Bits(1, 1).Bits(0, 1).Bits(0, 1).Bits(1, 1).Bits(1, 1).Take(),
         {9, 14, uint8_t(14 + 0xF6)}},
        // A root with only a left child ends the walk at once: its own value 7, no path bits read.
        {"one child stops the walk", TBitStream().Node(7, 1, 0).Node(2, 0, 0).Bits(0, 1).Bits(0, 1).Take(), {7, 14}},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(Unpack(c.stream, int(c.expected.size())), c.expected) << c.name;
    }
}

TEST(SampleUnpacker, ReadsWordsLowBitFirstAcrossTheByteBoundary) {
    // The single-node stream above, byte by byte: value bits 1,1,0,0,0,0,0 and the left flag fill the
    // first byte (0x03); the right flag and the sign bits 0, 0, 1 start the second (bit 3 set: 0x08).
    const std::vector<uint8_t> stream = {0x03, 0x08};
    EXPECT_EQ(Unpack(stream, 3), (std::vector<uint8_t>{3, 6, 2}));
    // Swapping the bytes (a big-endian word reader would see this order) gives something else.
    EXPECT_NE(Unpack({0x08, 0x03}, 3), (std::vector<uint8_t>{3, 6, 2}));
}

TEST(SampleUnpacker, TreeBeyond256NodesIsRefused) {
    // All ones: every node claims two children, so the tree never ends.
    bool treeOk = true;
    Unpack(std::vector<uint8_t>(4096, 0xFF), 16, &treeOk);
    EXPECT_FALSE(treeOk);
}

TEST(SampleUnpacker, StopsAfterTheByteOfAnEmptyRefill) {
    // A single-node tree, then the stream ends. The unpacker reads 1024-byte blocks and keeps going
    // through the zeroed rest of its buffer; it stops after the byte whose bit needed the refill that
    // found nothing.
    const std::vector<uint8_t> stream = TBitStream().Node(1, 0, 0).Take();
    TByteReader reader(stream.data(), stream.size());
    TSampleUnpacker unpacker(reader);
    ASSERT_TRUE(unpacker.InitUnpacker());
    std::vector<uint8_t> out(20000, 0);
    const int treeBits = 9;
    const int bitsInOneBlock = 1024 * 8;
    const int expected = bitsInOneBlock - treeBits + 1;  // one sign bit per byte, plus the refill byte
    EXPECT_EQ(unpacker.Unpack(out.data(), int(out.size())), expected);
    // Up to the refill every sign bit is 0 and every step +1.
    EXPECT_EQ(out[size_t(expected - 2)], uint8_t(expected - 1));
    // The refill byte reads the old first word again: its first bit (1, the value's low bit) is the
    // sign, so the step is -2.
    EXPECT_EQ(out[size_t(expected - 1)], uint8_t(expected - 1 - 2));
    EXPECT_EQ(out[size_t(expected)], 0);
}

TEST(SamplePacker, RoundTripsThroughTheUnpacker) {
    std::mt19937 random(7);
    std::vector<uint8_t> noise(3000), allDeltas(512), ramp(700);
    for (auto& b : noise) b = uint8_t(random());
    for (size_t i = 0; i < allDeltas.size(); ++i) allDeltas[i] = uint8_t(i * (i + 1) / 2);
    for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = uint8_t(i);
    const std::vector<std::vector<uint8_t>> cases = {
        {42}, std::vector<uint8_t>(100, 0), std::vector<uint8_t>(100, 0x80), ramp, noise, allDeltas,
    };
    for (const auto& data : cases) {
        const std::vector<uint8_t> packed = PackSample(data.data(), data.size());
        EXPECT_EQ(Unpack(packed, int(data.size())), data) << "size " << data.size();
    }
}

}  // namespace
