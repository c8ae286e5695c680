#pragma once

// The game's whole life between the engine's start and its shutdown: the pack, the
// graphic mode, the high-score file, the intro, the music, the menu and the closing
// credits.
void GameMain();
