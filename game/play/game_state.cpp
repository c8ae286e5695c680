/*
 * Defines the shared game records, and signed screen sizes for coordinate arithmetic.
 */
#include "game/play/game_state.h"

#include "engine/kestrix.h"

GameState gGame;
GameAssets gAssets;
GameFonts gFonts;
ScreenSounds gScreenSounds;

int32_t SignedScreenWidth() { return static_cast<int32_t>(GetScreenWidth()); }
int32_t SignedScreenHeight() { return static_cast<int32_t>(GetScreenHeight()); }
