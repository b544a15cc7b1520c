#pragma once
// The content generators' own random source. Everything they make must come out byte for byte the
// same from one seed on every run, so they draw from this small fixed algorithm (SplitMix64) rather
// than from the standard library's distributions, whose results are left to each library.
#include <cstdint>

class TContentRandom {
public:
    explicit TContentRandom(uint64_t seed) : state_(seed) {}

    uint64_t Next() {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Uniform in [0, 1), 24 bits of resolution.
    float Unit() { return float(Next() >> 40) * (1.0f / 16777216.0f); }
    float Range(float low, float high) { return low + (high - low) * Unit(); }
    int Below(int count) { return count > 0 ? int(Next() % uint64_t(count)) : 0; }

private:
    uint64_t state_;
};

// A hash of lattice coordinates for value noise: the same (x, y, seed) always gives the same value.
inline uint32_t LatticeHash(int32_t x, int32_t y, uint32_t seed) {
    uint32_t h = seed * 0x27D4EB2Du ^ uint32_t(x) * 0x85EBCA6Bu ^ uint32_t(y) * 0xC2B2AE35u;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    return h;
}
