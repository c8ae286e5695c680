// Empty bodies until the game's own arrive.
#include "game/play/fire_effect.h"
#include "game/play/game_loop.h"
#include "game/play/volume.h"

void UpdateFire() {}
void DrawFire() {}
void UpdateVolumeOverlay() {}
void RunGame() {}

#include "game/play/replay.h"

uint32_t BeginReplayOrRecording(uint32_t timeSeed) { return timeSeed; }
void EndReplayOrRecording() {}
