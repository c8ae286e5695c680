#pragma once
#include <cstdint>

// The cannon's particle explosion, and the death delay it times.

constexpr int32_t kParticleCount = 30;
constexpr int32_t kDeathDelay = 120;  // frames

struct Particle {
    int32_t x = 0, y = 0;  // top-left corner of its image
    int32_t dx = 0, dy = 0;
    uint8_t frame = 0;  // set B only
    int32_t gravityCounter = 0;
    int32_t gravityPeriod = 5;
};

// Set A is drawn with a single image, set B with a sheet of particle frames.
extern Particle gParticlesA[kParticleCount];
extern Particle gParticlesB[kParticleCount];

// Starts the explosion of a cannon that has just been destroyed.
void ExplodePlayer();
// Moves the particles and counts the death delay; at its end rebuilds the wave and brings
// the cannon back.
void UpdatePlayerExplosion();
void DrawPlayerExplosion();
