/*
 * Runs one game, from loading its assets to the high-score entry. StartGame loads the game's
 * sheets and sounds and resets enemies, stars, player, mothership and the first wave. RunGame then
 * loops once per frame: it reads keys, moves the player and fires, and lets MoveAndDraw update and
 * draw everything on screen. It starts the next wave when every enemy is killed and ends on
 * Escape, a failed UpdateFrame or game over. EndGame frees the game's handles and selects the menu
 * font again. An optional observer receives each pass's number.
 */
#include "game/play/game_loop.h"

#include "engine/kestrix.h"
#include "game/flow/high_scores.h"
#include "game/flow/player_folder.h"
#include "game/play/background.h"
#include "game/play/enemies.h"
#include "game/play/frame_pacing.h"
#include "game/play/game_state.h"
#include "game/play/hud.h"
#include "game/play/mothership.h"
#include "game/play/music.h"
#include "game/play/player.h"
#include "game/play/player_explosion.h"
#include "game/play/shots.h"
#include "game/play/stars.h"
#include "game/play/trace.h"
#include "game/play/volume.h"
#include "game/play/waves.h"

namespace {

// Set by SetGameFrameObserver and kept across games.
GameFrameObserver gObserver = nullptr;

void LoadGameAssets() {
    gAssets.shotSheet = LoadPackSpriteSheet("ZV_sparo.png", 16, 16, 0, 8);
    SetImageSize(gAssets.shotSheet, ScaleX(8), ScaleY(8));
    CenterImageHotSpot(gAssets.shotSheet);
    gAssets.lifeIcon = LoadPackImage("ZV_kasmall.png");
    SetImageSize(gAssets.lifeIcon, ScaleX(14), ScaleY(14));
    gAssets.motherFallSound = LoadPackSound("ZV_MotherFall.wav");
    gAssets.motherFartSound = LoadPackSound("ZV_MotherFart.wav");
    gAssets.mechDieSound = LoadPackSound("ZV_MechDie.wav");
    gAssets.playerDieSound = LoadPackSound("ZV_PlayerDie.wav");
    gAssets.motherDieSound = LoadPackSound("ZV_MotherDie.wav");
    gAssets.shotSound = LoadPackSound("ZV_Shot.wav");
    gAssets.hiscoreSound = LoadPackSound("ZV_Hiscore.wav");
}

void ApplySoundSettings() {
    ApplyVolume(gGame.volume);
    // After the master volume, each game sound and the screens' music gets frequency 0 and a
    // centred pan.
    for (int sound : {gAssets.motherFallSound, gAssets.motherFartSound, gAssets.mechDieSound, gAssets.playerDieSound,
                      gAssets.motherDieSound, gAssets.shotSound, gAssets.hiscoreSound, gScreenSounds.music}) {
        SetSoundFrequency(sound, 0);
        SetSoundPan(sound, 0.0f);
    }
}

// Zeroing the handle keeps the GameAssets rule that 0 means not loaded.
void FreeImageHandle(uint32_t& image) {
    FreeImage(image);
    image = 0;
}

void FreeSoundHandle(int& sound) {
    FreeSound(sound);
    sound = 0;
}

}  // namespace

void StartGame() {
    SelectFont(gFonts.verdana);
    for (uint32_t& count : gGame.killCounts) count = 0;
    LoadGameAssets();
    ApplySoundSettings();
    gAssets.enemySheet = LoadPackSpriteSheet("ZV_sprites2.png", 32, 34, 0, 54);
    SetImageSize(gAssets.enemySheet, ScaleX(20), ScaleY(20));
    CenterImageHotSpot(gAssets.enemySheet);
    // ClearEnemies resets every slot before SetUpWave fills the wave. InitMothership loads
    // motherSheet, which the HUD's kill counts also draw.
    ClearEnemies();
    InitStars();
    ResetPlayer();
    InitMothership();
    SetUpWave();
}

void EndGame() {
    FlushKeys();
    FreeImageHandle(gAssets.enemySheet);
    FreeImageHandle(gAssets.motherSheet);
    // The screens' music and menu click stay loaded, because gScreenSounds outlives a game.
    for (int* sound : {&gAssets.hiscoreSound, &gAssets.shotSound, &gAssets.motherDieSound, &gAssets.playerDieSound,
                       &gAssets.mechDieSound, &gAssets.motherFartSound, &gAssets.motherFallSound})
        FreeSoundHandle(*sound);
    for (uint32_t* image :
         {&gAssets.lifeIcon, &gAssets.shotSheet, &gAssets.playerSheet, &gAssets.particleImage, &gAssets.particleSheet})
        FreeImageHandle(*image);
    SelectFont(gFonts.impact);
}

namespace {

// Over the last picture of the play, until a new key, a click or a joystick button.
void ShowGameOver() {
    // Flushing first stops input that is already pending from ending the screen at once.
    FlushKeys();
    FlushMouseButtons();
    const int32_t w = SignedScreenWidth(), h = SignedScreenHeight();
    // Any of the three inputs ends the wait, and so does a failed UpdateFrame.
    while (UpdateFrame() && GetKeyChar() == 0 && !IsMouseButtonReleased(kMouseLeft) &&
           !IsJoystickButtonReleased(kJoystickButton1, 0)) {
        SetDrawColor(255, 255, 255, 255);
        DrawText(w / 2, h / 2 - ScaleY(50), "G A M E  O V E R", 1, 1);
        DrawText(w / 2, h / 2, String("FINAL SCORE: ") + UIntToStr(gGame.score), 1, 1);
        DrawText(w / 2, h / 2 + ScaleY(50), "PRESS ANY KEY", 1, 1);
        EndFrame();
    }
}

// Steps 7 to 15 of a frame: everything that moves and everything drawn.
void MoveAndDraw(int32_t& overlayTimer) {
    // Draw order sets the layering: background, stars, mothership, enemies, shots, explosion and
    // player, then the HUD and volume overlay on top.
    Player& p = gGame.player;
    SetTextureFilter(1);
    DrawBackground();
    gBackground.scrollOffset += 1.0f;
    UpdateStars();
    DrawStars();
    TrySpawnMothership();
    UpdateMothership();
    DrawMothership();
    UpdateEnemies();
    DrawEnemies();
    UpdateShots();
    DrawShots();
    if (p.state == kPlayerExploding) {
        UpdatePlayerExplosion();
        DrawPlayerExplosion();
    }
    // The cannon sprite is drawn in every state, but only the alive cannon advances its animation.
    if (p.state == kPlayerAlive) AdvancePlayerFrame();
    DrawImage(gAssets.playerSheet, p.x, p.y, p.frame);
    SetTextureFilter(0);
    DrawHud();
    UpdateVolumeOverlay(overlayTimer);
}

}  // namespace

void SetGameFrameObserver(GameFrameObserver observer) { gObserver = observer; }

void RunGame() {
    StartGame();
    Player& p = gGame.player;
    int32_t overlayTimer = 0;
    uint32_t gameFrame = 0;
    bool running = true;
    while (running) {
        // Clearing running still finishes this pass, so the frame is drawn and EndFrame runs
        // before the loop exits.
        if (!UpdateFrame()) running = false;
        if (IsKeyHit(kKeyEscape)) running = false;
        if (IsKeyHit(kKeyP)) {
            // Flushing first keeps the P press itself from ending the pause wait.
            FlushKeys();
            WaitKey();
        }
        ToggleMusicOnKey();
        // Short-circuit: MoveAndFirePlayer runs only for an alive cannon.
        const bool fired = p.state == kPlayerAlive && MoveAndFirePlayer();
        if (fired) FireVolley();
        MoveAndDraw(overlayTimer);
        // Checked after MoveAndDraw because UpdateEnemies is what raises enemiesKilled; the
        // counter is cleared after the new wave is built.
        if (gGame.enemiesKilled == gGame.enemyCount) {
            gGame.waveNumber += 1;
            SetUpWave();
            gGame.enemiesKilled = 0;
        }
        ++gameFrame;
        TraceGamePass(gameFrame);
        // The observer runs after the wave step, so it sees the new wave's state.
        if (gObserver) gObserver(gameFrame);
        if (p.state == kPlayerAlive) RechargePlayer();
        // Game over waits kDeathDelay frames after the last cannon is destroyed, while its
        // explosion plays.
        if (gGame.lives == 0 && p.deathTimer >= kDeathDelay) {
            ShowGameOver();
            running = false;
            EnterHighScore();
        }
        EndFrame();
        if (IsKeyHit(kKeyF12)) SaveScreenshot(PlayerFilePath("sshot"));
        // Together with the 25 added per ended explosion, this frame count decides when
        // UpdateEnemies allows dives.
        gGame.attackClock += 1;
        WaitGameFrame();
    }
    EndGame();
}
