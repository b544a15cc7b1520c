#pragma once
// Packed DMF samples: a bit stream that first describes a code tree of 7-bit values (pre-order: a
// node's value and two child flags, then its left subtree, then its right subtree), then for every
// output byte a sign bit and a path through the tree. The value found, inverted when the sign bit is
// set, is added to the previous output byte. Bits come from 16-bit little-endian words, bit 0 first.
//
// TSampleUnpacker reads from a bounded cursor in 1024-byte blocks, as from a file: it may read past the
// sample's stored bytes; the loader moves on by the stored size afterwards.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/ByteReader.h"

constexpr int kSampleTreeMaxNodes = 256;
constexpr uint16_t kSampleTreeNoChild = 0xFFFF;
constexpr size_t kSampleBlockBytes = 1024;

struct TSampleTreeNode {
    uint16_t Left = kSampleTreeNoChild;
    uint16_t Right = kSampleTreeNoChild;
    uint8_t Value = 0;  // 0 to 127
};

class TSampleUnpacker {
public:
    // Reads from `source` at its current position; `source` itself is not moved.
    explicit TSampleUnpacker(const TByteReader& source) : source_(source) {}

    // Resets the state and reads the tree. False when the tree would need more than kSampleTreeMaxNodes
    // nodes: such a sample is malformed and the caller leaves it silent.
    bool InitUnpacker();
    // Writes up to count bytes to dest and returns how many it wrote. Stops early, after the byte
    // during which a refill found no more input.
    int Unpack(uint8_t* dest, int count);

    const TSampleTreeNode* Nodes() const { return nodes_; }
    int NodeCount() const { return nodeCount_; }

private:
    void Refill();
    int ReadBit();
    bool ReadNode(int depth);

    TByteReader source_;
    uint8_t inBuf_[kSampleBlockBytes] = {};
    uint16_t wordIndex_ = 512;
    uint8_t bitsLeft_ = 1;  // bits left in curWord_ plus one
    uint16_t curWord_ = 0;
    bool atEnd_ = false;
    bool overflow_ = false;
    TSampleTreeNode nodes_[kSampleTreeMaxNodes];
    int nodeCount_ = 0;
    uint8_t acc_ = 0;
};

// The packer the module writer uses: builds a code tree over the byte deltas of `data` and returns
// the bit stream TSampleUnpacker turns back into `data`.
std::vector<uint8_t> PackSample(const uint8_t* data, size_t size);
