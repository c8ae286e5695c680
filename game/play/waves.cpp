/*
 * Builds waves. SetUpWave clears shots and enemy counts, chooses a formation, fills gEnemies from
 * it, hides the mothership and runs PlayWaveIntro. That intro runs its own blocking frame loop and
 * then switches every enemy to marching. Nothing here advances gGame.waveNumber.
 */
#include "game/play/waves.h"

#include "engine/kestrix.h"
#include "game/flow/player_folder.h"
#include "game/play/background.h"
#include "game/play/enemies.h"
#include "game/play/formations.h"
#include "game/play/frame_pacing.h"
#include "game/play/game_state.h"
#include "game/play/hud.h"
#include "game/play/mothership.h"
#include "game/play/music.h"
#include "game/play/shots.h"
#include "game/play/volume.h"

namespace {

constexpr int32_t kIntroFrames = 64;
constexpr int32_t kFirstRandomWave = 15;  // from here on formations are drawn at random

int32_t ChooseFormation() {
    // Waves 0 to 14 use the formation of their own number. Later waves pick one of formations 5 to
    // 14 at random and lower attackThreshold by 10 down to 10, which takes 49 such set-ups from
    // 500. A rebuild after a death also rerolls and lowers it.
    if (gGame.waveNumber < kFirstRandomWave) return gGame.waveNumber;
    gGame.attackThreshold -= 10;
    if (gGame.attackThreshold < 10) gGame.attackThreshold = 10;
    return 5 + static_cast<int32_t>(Random32() % 10);
}

void BuildFormation(int32_t index) {
    for (int32_t i = 0; i < kFormationRows; ++i) {
        for (int32_t j = 0; j < kFormationColumns; ++j) {
            const int32_t type = kFormations[index][i][j];
            // Type 0 marks an empty cell; type t uses the sheet's frames from 9 * (t - 1).
            if (type == 0) continue;
            Enemy& e = gEnemies[gGame.enemyCount];
            e = Enemy{};
            // Column j sits at x = 32j + 64 and row i at y = 22i + 30, in scaled pixels.
            e.x = j * ScaleX(32) + ScaleX(64);
            e.y = i * ScaleY(22) + ScaleY(30);
            e.state = kEnemyAlive;
            e.mode = kModeWaiting;
            e.explosionLength = 8;
            e.stepLength = 64;
            e.sheet = gAssets.enemySheet;
            e.baseFrame = 9 * (type - 1);
            gGame.enemyCount += 1;
        }
    }
}

void DrawIntroFrame(uint32_t newBackground, int32_t alpha, int32_t& overlayTimer) {
    SetTextureFilter(1);
    if (newBackground) {
        DrawBackground();
        // alpha is 4k, so over 64 frames the fade runs from 0 to 252.
        SetImageAlpha(newBackground, static_cast<uint32_t>(alpha));
        DrawImageWrapped(newBackground, 0, 0, 0, static_cast<int32_t>(gBackground.scrollOffset), 0);
    } else {
        SetImageAlpha(gBackground.image, 255);
        DrawBackground();
    }
    // The background scrolls one pixel per intro frame, as in play.
    gBackground.scrollOffset += 1.0f;

    SetImageAlpha(gAssets.enemySheet, static_cast<uint32_t>(alpha));
    for (int32_t i = 0; i < gGame.enemyCount; ++i) {
        const Enemy& e = gEnemies[i];
        DrawImage(e.sheet, e.x, e.y, e.baseFrame + e.frame);
    }
    const Player& p = gGame.player;
    SetImageAlpha(gAssets.playerSheet, static_cast<uint32_t>(alpha));
    DrawImage(gAssets.playerSheet, p.x, p.y, p.frame);

    SetTextureFilter(0);
    SetDrawColor(255, 255, 255, 255);
    DrawText(SignedScreenWidth() / 2, SignedScreenHeight() / 2, String("W A V E   ") + IntToStr(gGame.waveNumber + 1),
             1, 1);
    // The enemy sheet's alpha is restored before the HUD is drawn; the player sheet stays faded
    // until the intro ends.
    SetImageAlpha(gAssets.enemySheet, 255);
    DrawHud();
    UpdateVolumeOverlay(overlayTimer);
}

}  // namespace

void SetUpWave() {
    if (gGame.lives == 0) return;
    ClearShots();
    gGame.enemyCount = 0;
    gGame.enemiesKilled = 0;
    BuildFormation(ChooseFormation());
    gMothership.state = kMotherAbsent;
    PlayWaveIntro();
    gGame.attackClock = 0;
}

void PlayWaveIntro() {
    // The charge is refilled and the cannon recentred at the start of every wave, including
    // rebuilds after a death.
    gGame.charge = 100;
    gGame.player.x = SignedScreenWidth() / 2;
    gGame.player.frame = 0;

    // Waves 3, 6, 9 and so on change the background, except when the wave is rebuilt after a death
    // on it.
    const bool backgroundChange = gGame.waveNumber != 0 && gGame.waveNumber % 3 == 0 && !gGame.waveRestart;
    uint32_t newBackground = backgroundChange ? LoadNextBackground() : 0;

    int32_t overlayTimer = 0;
    for (int32_t k = 0; k < kIntroFrames; ++k) {
        // When UpdateFrame returns false the intro ends early, but the set-up after the loop still
        // runs.
        if (!UpdateFrame()) break;
        ToggleMusicOnKey();
        if (IsKeyHit(kKeyF12)) SaveScreenshot(PlayerFilePath("sshot"));
        DrawIntroFrame(newBackground, 4 * k, overlayTimer);
        EndFrame();
        WaitGameFrame();
    }

    // The old background is freed only after the intro has drawn both backgrounds.
    if (backgroundChange) {
        FreeImage(gBackground.image);
        gBackground.image = newBackground;
        SetImageAlpha(gBackground.image, 255);
    }
    SetImageAlpha(gAssets.enemySheet, 255);
    SetImageAlpha(gAssets.playerSheet, 255);
    for (int32_t i = 0; i < gGame.enemyCount; ++i) {
        Enemy& e = gEnemies[i];
        e.mode = kModeMarching;
        e.speed = 2;
        e.stepTimer = 0;
        e.stepLength = 4;
        e.direction = 0;
        e.frame = 0;
    }
    gGame.waveRestart = false;
    // Discards keys hit during the intro so they do not act in play.
    FlushKeys();
}
