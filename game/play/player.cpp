/*
 * Runs the player's cannon. ResetPlayer starts a new game: it zeroes the shared gGame counters,
 * loads the cannon and particle images and puts the cannon at the bottom centre. Each frame,
 * MoveAndFirePlayer moves and clamps the cannon and reports whether a volley was fired, and
 * FireVolley spawns that volley. Firing is gated by p.fireState and the shared charge meter. A
 * volley sets kFireFired, AdvancePlayerFrame shows frame 2 while that state holds, and
 * RechargePlayer turns it back to ready on its next call. As a result, a firing frame regains no
 * charge.
 */
#include "game/play/player.h"

#include "engine/kestrix.h"
#include "game/play/game_state.h"
#include "game/play/shots.h"

namespace {

// Starting from the full 100, seven volleys leave the charge at -5. Firing then stops until six
// ready frames have lifted it to 1.
constexpr int32_t kVolleyCost = 15;
constexpr int32_t kMinCharge = -100;
constexpr int32_t kMaxCharge = 100;

bool FireRequested() {
    // All three are read every frame: each also keeps its own release edge current.
    bool key = IsKeyHit(kKeySpace) != 0;
    bool mouse = IsMouseButtonReleased(kMouseLeft);
    bool joystick = IsJoystickButtonReleased(kJoystickButton1, 0);
    return key || mouse || joystick;
}

}  // namespace

void ResetPlayer() {
    GameState& g = gGame;
    g.score = 0;
    g.lives = 3;
    g.charge = kMaxCharge;
    g.waveNumber = 0;
    g.attackClock = 0;
    g.attackThreshold = 500;
    g.enemyCount = 0;
    g.enemiesKilled = 0;
    g.waveRestart = false;

    // The cannon sheet is reloaded on every reset. Its hot spot is centred, so p.x and p.y name
    // the middle of the cannon.
    gAssets.playerSheet = LoadPackSpriteSheet("ZV_KaDeformed.png", 64, 64, 0, 4);
    SetImageSize(gAssets.playerSheet, ScaleX(20), ScaleY(20));
    CenterImageHotSpot(gAssets.playerSheet);

    Player& p = g.player;
    // Restores every Player field, including state, fireState and frame, to its default before the
    // position is set.
    p = Player{};
    p.x = SignedScreenWidth() / 2;
    // Uses the height after the resize, so the cannon sits 5 scaled pixels above the bottom edge
    // plus half its height.
    p.y = SignedScreenHeight() - GetImageHeight(gAssets.playerSheet) - ScaleY(5);

    gAssets.particleImage = LoadPackImage("ZV_explosion1.dds");
    gAssets.particleSheet = LoadPackSpriteSheet("ZV_explosion2.png", 16, 16, 0, 8);
    for (uint32_t image : {gAssets.particleImage, gAssets.particleSheet}) SetImageSize(image, ScaleX(8), ScaleY(8));
}

bool MoveAndFirePlayer() {
    GameState& g = gGame;
    Player& p = g.player;
    // Mouse, joystick and arrow keys all add to the move in the same frame; the joystick direction
    // gives up to 10 pixels.
    p.x += GetMouseXSpeed();
    p.x += static_cast<int32_t>(10.0f * GetJoystickXDir(0));
    if (IsKeyDown(kKeyLeft)) p.x -= ScaleX(10);
    if (IsKeyDown(kKeyRight)) p.x += ScaleX(10);
    // With a cannon 20 pixels wide, half is 10, so x stays within [10, width - 10] and the image
    // never leaves the screen.
    const int32_t half = GetImageWidth(gAssets.playerSheet) / 2;
    if (p.x < half)
        p.x = half;
    else if (p.x > SignedScreenWidth() - half)
        p.x = SignedScreenWidth() - half;

    // A fire request is honoured only when the cannon is ready and the charge is above 0.
    if (FireRequested() && p.fireState == kFireReady && g.charge > 0) {
        p.fireState = kFireFired;
        g.charge -= kVolleyCost;
        if (g.charge < kMinCharge) g.charge = kMinCharge;
        return true;
    }
    return false;
}

void FireVolley() {
    const Player& p = gGame.player;
    RestartShotSound();
    // The two shots start 15 unscaled pixels to each side and 4 below the centre, and rise 8
    // pixels per frame.
    SpawnShot(p.x - 15, p.y + 4, 0, -8, kPlayerShot);
    SpawnShot(p.x + 15, p.y + 4, 0, -8, kPlayerShot);
}

void AdvancePlayerFrame() {
    Player& p = gGame.player;
    p.animCounter += 1;
    if (p.animCounter == p.animPeriod) {
        // Flips between frames 0 and 1. From the firing frame 2 it goes to 1.
        p.frame = ~p.frame & 1;
        p.animCounter = 0;
    }
    // Overrides the idle frame for as long as the fired state lasts.
    if (p.fireState == kFireFired) p.frame = 2;
}

void RechargePlayer() {
    Player& p = gGame.player;
    if (p.fireState == kFireReady) {
        if (gGame.charge < kMaxCharge) gGame.charge += 1;
    } else {
        p.fireState = kFireReady;
    }
}
