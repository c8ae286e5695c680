#include "game/play/music.h"

#include "engine/kestrix.h"
#include "game/play/game_state.h"

void ToggleMusicOnKey() {
    constexpr uint32_t kKeyM = 77;
    if (!IsKeyHit(kKeyM)) return;
    if (IsSoundPlaying(gScreenSounds.music))
        PauseSound(gScreenSounds.music);
    else
        ResumeSound(gScreenSounds.music);
}
