/*
 * Toggles the screens' music with the M key, pausing or resuming it in place.
 */
#include "game/play/music.h"

#include "engine/kestrix.h"
#include "game/play/game_state.h"

void ToggleMusicOnKey() {
    if (!IsKeyHit(kKeyM)) return;
    if (IsSoundPlaying(gScreenSounds.music))
        PauseSound(gScreenSounds.music);
    else
        ResumeSound(gScreenSounds.music);
}
