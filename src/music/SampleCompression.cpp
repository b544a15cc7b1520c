/*
 * Converts sample bytes to and from a Huffman-coded stream of byte differences. On the way in,
 * InitUnpacker must succeed first: it reads the tree through ReadNode, after which Unpack follows
 * one path per output byte. Both draw on ReadBit, which takes words from a block that Refill
 * renews. On the way out, PackSample counts the differences, builds the tree, and writes tree and
 * codes through TBitSink in the order the unpacker reads them.
 */
#include "music/SampleCompression.h"

#include <algorithm>
#include <cstring>
#include <queue>

void TSampleUnpacker::Refill() {
    // A short read keeps the old contents after what it read; an empty one keeps all of them.
    const size_t count = std::min(kSampleBlockBytes, source_.Remaining());
    if (count == 0)
        atEnd_ = true;
    else
        source_.Bytes(inBuf_, count);
    wordIndex_ = 0;
}

// Since bitsLeft_ is one more than the bits held, 1 means the word is used up. Bytes 0x34 0x12
// load as 0x1234 and come out as 0, 0, 1, 0 and so on, lowest bit first.
int TSampleUnpacker::ReadBit() {
    if (--bitsLeft_ == 0) {
        if (wordIndex_ == kSampleBlockBytes / 2) Refill();
        curWord_ = uint16_t(inBuf_[2 * wordIndex_] | inBuf_[2 * wordIndex_ + 1] << 8);
        ++wordIndex_;
        bitsLeft_ = 16;
    }
    const int bit = curWord_ & 1;
    curWord_ >>= 1;
    return bit;
}

bool TSampleUnpacker::ReadNode(int depth) {
    // Every call creates a node, so the recursion is as deep as the node table is long.
    if (nodeCount_ >= kSampleTreeMaxNodes || depth >= kSampleTreeMaxNodes) {
        overflow_ = true;
        return false;
    }
    TSampleTreeNode& node = nodes_[nodeCount_];
    uint8_t value = 0;
    for (int k = 0; k < 7; ++k) value |= uint8_t(ReadBit() << k);
    node.Value = value;
    const int hasLeft = ReadBit();
    const int hasRight = ReadBit();
    // Counting the node before its children are read makes nodeCount_ the index the next child
    // will get, which is what Left and Right store.
    ++nodeCount_;
    if (hasLeft) {
        node.Left = uint16_t(nodeCount_);
        if (!ReadNode(depth + 1)) return false;
    }
    if (hasRight) {
        node.Right = uint16_t(nodeCount_);
        if (!ReadNode(depth + 1)) return false;
    }
    return true;
}

bool TSampleUnpacker::InitUnpacker() {
    for (TSampleTreeNode& node : nodes_) node = TSampleTreeNode{};
    acc_ = 0;
    nodeCount_ = 0;
    curWord_ = 0;
    bitsLeft_ = 1;
    atEnd_ = false;
    overflow_ = false;
    // Placing the index at the end of the block forces a refill on the first bit.
    wordIndex_ = kSampleBlockBytes / 2;
    return ReadNode(0);
}

// The running byte acc_ survives between calls, so a sample can be unpacked in several pieces.
int TSampleUnpacker::Unpack(uint8_t* dest, int count) {
    if (count <= 0 || overflow_) return 0;
    int written = 0;
    do {
        const int sign = ReadBit();
        int node = 0;
        // A node lacking either child ends the path. If that is the root, a byte costs just its
        // sign bit.
        while (nodes_[node].Left != kSampleTreeNoChild && nodes_[node].Right != kSampleTreeNoChild)
            node = ReadBit() ? nodes_[node].Right : nodes_[node].Left;
        uint8_t step = nodes_[node].Value;
        // Inverting 0 to 127 gives 255 to 128, which added modulo 256 are the steps -1 to -128.
        if (sign) step = uint8_t(~step);
        acc_ = uint8_t(acc_ + step);
        dest[written++] = acc_;
    } while (written < count && !atEnd_);
    return written;
}

// --- packer ---

namespace {

class TBitSink {
public:
    void Put(int bit) {
        if (bitCount_ % 8 == 0) bytes_.push_back(0);
        if (bit) bytes_.back() |= uint8_t(1 << (bitCount_ % 8));
        ++bitCount_;
    }
    void PutBits(uint32_t value, int count) {
        for (int k = 0; k < count; ++k) Put(int(value >> k) & 1);
    }
    // The reader consumes whole 16-bit words.
    std::vector<uint8_t> Take() {
        if (bytes_.size() % 2) bytes_.push_back(0);
        return std::move(bytes_);
    }

private:
    std::vector<uint8_t> bytes_;
    size_t bitCount_ = 0;
};

struct TBuildNode {
    uint64_t Weight = 0;
    int Symbol = -1;  // leaf value, -1 for an inner node
    int Left = -1, Right = -1;
};

struct TCode {
    uint32_t Bits = 0;  // first bit of the path in bit 0
    int Length = 0;
};

// Emits the tree in the pre-order ReadNode expects and records each leaf's code in the same pass.
// Inner nodes have both children here, so the recursion ends at leaves. Going left and then right
// gives Bits 2 and Length 2, sent as 0 and then 1.
void WriteTree(const std::vector<TBuildNode>& nodes, int index, TBitSink& sink, TCode path, TCode* codes) {
    const TBuildNode& node = nodes[size_t(index)];
    sink.PutBits(uint32_t(node.Symbol < 0 ? 0 : node.Symbol), 7);
    sink.Put(node.Left >= 0);
    sink.Put(node.Right >= 0);
    if (node.Symbol >= 0) {
        codes[node.Symbol] = path;
        return;
    }
    WriteTree(nodes, node.Left, sink, TCode{path.Bits, path.Length + 1}, codes);
    WriteTree(nodes, node.Right, sink, TCode{path.Bits | (1u << path.Length), path.Length + 1}, codes);
}

}  // namespace

std::vector<uint8_t> PackSample(const uint8_t* data, size_t size) {
    // Each byte delta d is sent as a 7-bit value v and a sign: d = v, or d = 255 - v (the inverted v).
    uint64_t frequency[128] = {};
    std::vector<uint8_t> values(size), signs(size);
    uint8_t previous = 0;
    for (size_t i = 0; i < size; ++i) {
        // The subtraction wraps. From 10 to 7 the delta is 253, stored as value 2 with the sign
        // set; the unpacker inverts 2 to 253 and gets back to 7.
        const uint8_t delta = uint8_t(data[i] - previous);
        previous = data[i];
        signs[i] = delta >= 128;
        values[i] = signs[i] ? uint8_t(255 - delta) : delta;
        ++frequency[values[i]];
    }

    // Huffman tree over the values present: at most 128 leaves, so at most 255 nodes.
    std::vector<TBuildNode> nodes;
    using Entry = std::pair<uint64_t, int>;
    // The smallest weight comes out first, and equal weights go by node index, so the same data
    // packs to the same bytes each time.
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> queue;
    for (int v = 0; v < 128; ++v) {
        if (frequency[v] == 0) continue;
        nodes.push_back(TBuildNode{frequency[v], v, -1, -1});
        queue.push({frequency[v], int(nodes.size()) - 1});
    }
    // Empty input still needs a root, so a single leaf of value 0 is written and the result is two
    // bytes.
    if (nodes.empty()) {
        nodes.push_back(TBuildNode{0, 0, -1, -1});
        queue.push({0, 0});
    }
    while (queue.size() > 1) {
        const Entry a = queue.top();
        queue.pop();
        const Entry b = queue.top();
        queue.pop();
        nodes.push_back(TBuildNode{a.first + b.first, -1, a.second, b.second});
        queue.push({a.first + b.first, int(nodes.size()) - 1});
    }

    TBitSink sink;
    TCode codes[128] = {};
    // The one entry left in the queue is the root. The codes must be filled here before the data
    // loop uses them.
    WriteTree(nodes, queue.top().second, sink, TCode{}, codes);
    for (size_t i = 0; i < size; ++i) {
        sink.Put(signs[i]);
        sink.PutBits(codes[values[i]].Bits, codes[values[i]].Length);
    }
    return sink.Take();
}
