/*
 * Runs the cannon's death. ExplodePlayer scatters two sets of particles around the cannon.
 * UpdatePlayerExplosion moves them under a stepped gravity and counts deathTimer up to
 * kDeathDelay, then rebuilds the wave and revives the cannon at the screen's centre.
 * DrawPlayerExplosion draws set A with one image and set B with frames from a sheet.
 */
#include "game/play/player_explosion.h"

#include "engine/kestrix.h"
#include "game/play/game_state.h"
#include "game/play/shots.h"
#include "game/play/waves.h"

Particle gParticlesA[kParticleCount];
Particle gParticlesB[kParticleCount];

namespace {

// Gives a value in [0, n - 1]; n must not be 0.
int32_t RandomMod(uint32_t n) { return static_cast<int32_t>(Random32() % n); }

void Scatter(Particle& p, int32_t x, int32_t y) {
    // Each particle starts within 4 pixels of the cannon, with dx in [-5, 5] and dy in [-11, -5],
    // so every particle first flies upward.
    p.x = x + RandomMod(9) - 4;
    p.y = y + RandomMod(9) - 4;
    p.dx = RandomMod(11) - 5;
    p.dy = -5 - RandomMod(7);
    p.gravityCounter = 0;
    p.gravityPeriod = 5;
}

void MoveParticle(Particle& p, int32_t w, int32_t h) {
    p.x += p.dx;
    p.y += p.dy;
    if (p.x > w)
        p.x = w;
    else if (p.x < 0)
        p.x = 0;
    // A landed particle is pinned to the bottom on every later frame, since gravity keeps pushing
    // dy down.
    if (p.y > h) {
        // Landed: it lies where it fell.
        p.y = h;
        p.dx = 0;
        p.frame = 0;
    } else if (p.y < 0) {
        p.y = 0;
    }
    // Gravity adds 1 to dy every fifth frame, so a particle starting at dy -11 stops rising after
    // 55 frames.
    p.gravityCounter += 1;
    if (p.gravityCounter >= p.gravityPeriod) {
        p.dy += 1;
        p.gravityCounter = 0;
    }
}

}  // namespace

void ExplodePlayer() {
    Player& player = gGame.player;
    // Acts only when the state is already kPlayerExploding; DestroyPlayer sets that state before
    // calling this.
    if (player.state != kPlayerExploding) return;
    player.frame = 3;
    player.deathTimer = 0;
    for (int32_t i = 0; i < kParticleCount; ++i) {
        Scatter(gParticlesA[i], player.x, player.y);
        gParticlesA[i].frame = 0;
        Scatter(gParticlesB[i], player.x, player.y);
        gParticlesB[i].frame = static_cast<uint8_t>(RandomMod(7));
    }
}

void UpdatePlayerExplosion() {
    const int32_t w = SignedScreenWidth(), h = SignedScreenHeight();
    for (int32_t i = 0; i < kParticleCount; ++i) {
        MoveParticle(gParticlesA[i], w, h);
        MoveParticle(gParticlesB[i], w, h);
    }
    Player& player = gGame.player;
    player.deathTimer += 1;
    // deathTimer starts at 0, so the cannon returns on the 120th call.
    if (player.deathTimer == kDeathDelay) {
        // SetUpWave returns at once when no lives are left, and then only the lines below run.
        SetUpWave();
        player.x = w / 2;
        player.state = kPlayerAlive;
        gGame.charge = 100;
        ClearShots();
    }
}

void DrawPlayerExplosion() {
    for (const Particle& p : gParticlesA) DrawImage(gAssets.particleImage, p.x, p.y, 0);
    for (const Particle& p : gParticlesB) DrawImage(gAssets.particleSheet, p.x, p.y, p.frame);
}
