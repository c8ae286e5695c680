#include "game/flow/game_main.h"

#include <ctime>

#include "engine/kestrix.h"
#include "game/flow/high_scores.h"
#include "game/flow/intro.h"
#include "game/flow/main_menu.h"
#include "game/flow/outro.h"
#include "game/flow/pack_location.h"
#include "game/play/game_state.h"
#include "game/play/replay.h"

namespace {

// Without its pack the game has nothing to show: say which file is missing and where it
// was looked for, and stop.
void MountGamePack() {
    String pack = FindGamePack();
    if (pack.Length() == 0) RuntimeError(MissingPackMessage());
    OpenPack(pack);
    if (!IsPackMounted()) RuntimeError(String("Cannot read the game's data file ") + pack);
}

}  // namespace

void GameMain() {
    const uint32_t timeSeed = static_cast<uint32_t>(std::time(nullptr));
    SeedRandom(BeginReplayOrRecording(timeSeed));
    MountGamePack();
    gGame.volume = 1.0f;
    SetGraphicMode(800, 600, 32, 1, 0);
    CheckHighScoreFile();
    SetWindowTitle("Zelvorin!");
    HideMouseCursor();
    PlayIntro();
    gScreenSounds.music = LoadPackSound("ZV_Music.mp3");
    LoopSound(gScreenSounds.music);
    PlaySound(gScreenSounds.music);
    RunMainMenu();
    RunOutro();
    FreeSound(gScreenSounds.music);
    gScreenSounds.music = 0;
    ClosePack();
    EndReplayOrRecording();
}
