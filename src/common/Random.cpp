#include "common/Random.h"

#include <chrono>
#include <optional>

uint32_t RandSeed = 0;

namespace {
constexpr uint32_t kRandomMultiplier = 134775813;
std::optional<uint32_t> fixedSeed;

uint32_t NextSeed() {
    RandSeed = RandSeed * kRandomMultiplier + 1;  // unsigned arithmetic wraps modulo 2^32
    return RandSeed;
}
}  // namespace

void Randomize() {
    if (fixedSeed) {
        RandSeed = *fixedSeed;
        return;
    }
    // The low 32 bits of a nanosecond wall clock differ between any two program starts.
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    RandSeed = uint32_t(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count());
}

void SetFixedSeed(uint32_t seed) { fixedSeed = seed; }

void ClearFixedSeed() { fixedSeed.reset(); }

double Random() {
    return double(NextSeed()) / 4294967296.0;  // 2^32
}

uint32_t Random(uint32_t n) {
    return uint32_t((uint64_t(NextSeed()) * n) >> 32);
}
