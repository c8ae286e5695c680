#pragma once
#include <cstdint>

// One whole game, from its start to the high-score entry after game over.
void RunGame();
// Its two ends: loading and resetting everything, up to the first wave's intro; and
// freeing what the game loaded.
void StartGame();
void EndGame();

// Called after every pass of the game's frame loop (after the wave-completion step) with
// the pass number within the game, from 1. Null for none.
using GameFrameObserver = void (*)(uint32_t gameFrame);
void SetGameFrameObserver(GameFrameObserver observer);
