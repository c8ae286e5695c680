#pragma once
#include <cstdint>

// The engine's one random generator: 32-bit MT19937. Unseeded, it behaves as if seeded
// with 5489.
void SeedRandom(uint32_t seed);
uint32_t Random32();
double RandomUnit();                        // Random32 * 2^-32, in [0, 1)
uint32_t RandomInt(uint32_t n);             // Random32 mod n; 0 for n = 0 (no draw)
int32_t RandomRange(int32_t a, int32_t b);  // min..max-1; min when equal (no draw)
float RandomFloat(float x);                 // x * RandomUnit; 0 for x = 0 (no draw)
float RandomFloatRange(float a, float b);   // min + RandomFloat(max - min); min when equal
