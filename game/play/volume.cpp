/*
 * Manages the master volume, kept in gGame.volume. Keypad + and - step it by 0.01 within [0, 1],
 * and ApplyVolume pushes each new value to every sound. The bar is drawn while the given timer
 * counts down from 20 frames after a key press.
 */
#include "game/play/volume.h"

#include "engine/kestrix.h"
#include "game/play/game_state.h"

namespace {

constexpr float kVolumeStep = 0.01f;
// At master volume 0.5 the shot plays at 0.2; at 0.3 or below it is silent.
constexpr float kShotVolumeOffset = -0.3f;
constexpr int32_t kOverlayFrames = 20;

// Timer used by screens that keep no overlay timer of their own.
int32_t gSharedOverlayTimer = 0;

void SetVolumeOf(int sound, float v) {
    // A sound handle of 0 is skipped.
    if (sound) SetSoundVolume(sound, v);
}

}  // namespace

int32_t VolumePercent(float volume) {
    // The product is taken wider than a float so that 0.01 shows as 0, not as a rounded 1.
    return static_cast<int32_t>(static_cast<double>(volume) * 100.0);
}

float ShotVolume(float v) {
    float shot = v + kShotVolumeOffset;
    if (shot < 0.0f) return 0.0f;
    return shot > 1.0f ? 1.0f : shot;
}

void ApplyVolume(float v) {
    for (int sound : {gAssets.motherFallSound, gAssets.motherFartSound, gAssets.mechDieSound, gAssets.playerDieSound,
                      gAssets.motherDieSound, gAssets.hiscoreSound, gScreenSounds.menuClick, gScreenSounds.music})
        SetVolumeOf(sound, v);
    SetVolumeOf(gAssets.shotSound, ShotVolume(v));
}

void UpdateVolumeOverlay(int32_t& timer) {
    float& volume = gGame.volume;
    if (IsKeyHit(kKeyPadPlus)) {
        volume += kVolumeStep;
        if (volume > 1.0f) volume = 1.0f;
        ApplyVolume(volume);
        timer = kOverlayFrames;
    }
    if (IsKeyHit(kKeyPadMinus)) {
        volume -= kVolumeStep;
        if (volume < 0.0f) volume = 0.0f;
        ApplyVolume(volume);
        timer = kOverlayFrames;
    }
    // A timer at 0 draws nothing; after a key press the bar shows for 20 frames.
    if (timer <= 0) return;
    const int32_t w = SignedScreenWidth();
    const int32_t x = w - ScaleX(100) - ScaleX(5), y = ScaleY(5);
    const int32_t percent = VolumePercent(volume);
    SetDrawColor(255, 0, 0, 255);
    DrawRectangle(x, y, ScaleX(100), ScaleY(10), 1);
    SetDrawColor(0, 255, 0, 255);
    // The green part's width is the percentage in scaled units, so at volume 0.5 it covers 50 of
    // the bar's 100.
    DrawRectangle(x, y, ScaleX(percent), ScaleY(10), 1);
    SetDrawColor(0, 0, 0, 255);
    DrawText(w - ScaleX(50) - ScaleX(4), ScaleY(9), String("Volume: ") + IntToStr(percent), 1, 1);
    timer -= 1;
}

void UpdateVolumeOverlay() { UpdateVolumeOverlay(gSharedOverlayTimer); }
