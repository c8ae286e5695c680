#pragma once
#include <cstdint>

/// @file
/// The engine's one random generator: 32-bit MT19937. Unseeded, it behaves as if seeded
/// with 5489.

/// Starts the sequence again from the seed.
void SeedRandom(uint32_t seed);
/// The next 32-bit output.
uint32_t Random32();
/// Random32 * 2^-32, in [0, 1).
double RandomUnit();
/// Random32 mod n; 0 for n = 0 (no draw).
uint32_t RandomInt(uint32_t n);
/// A whole number from min(a, b) to max(a, b) - 1; the minimum when they are equal (no draw).
int32_t RandomRange(int32_t a, int32_t b);
/// x * RandomUnit; 0 for x = 0 (no draw).
float RandomFloat(float x);
/// min(a, b) + RandomFloat(max - min); the minimum when they are equal.
float RandomFloatRange(float a, float b);
