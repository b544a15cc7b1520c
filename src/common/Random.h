#pragma once
// The program-wide pseudo-random generator: one 32-bit linear congruential generator shared by
// everything that draws (temporary file names, the fire's particles).
//
//   RandSeed := RandSeed * 134775813 + 1   (modulo 2^32)
//
// Every draw advances the seed once and derives its result from the new seed. Reproducible runs
// (tests, `--seed N`) fix the seed that `Randomize` installs; live play seeds from the clock.
#include <cstdint>

// The generator's whole state. Writing it directly restarts the sequence from that value.
extern uint32_t RandSeed;

// Seeds the generator: from the fixed seed when one was set with SetFixedSeed, else from the clock.
// The asset loader calls it when it is made.
void Randomize();

// Makes every later Randomize install `seed` instead of reading the clock (the `--seed N` option).
void SetFixedSeed(uint32_t seed);
// Back to clock seeding (for tests that set a fixed seed).
void ClearFixedSeed();

// A real in [0, 1): the new seed divided by 2^32.
double Random();

// An integer in [0, n): (new seed x n) shifted right by 32. Random(0) is 0.
uint32_t Random(uint32_t n);
