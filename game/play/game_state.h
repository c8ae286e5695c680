#pragma once
#include <cstdint>

// The running game: one process-wide record shared by the play screen, its effects, the
// HUD and the high-score entry.

constexpr int32_t kPlayerAlive = 0;
constexpr int32_t kPlayerExploding = 3;
constexpr int32_t kFireReady = 1;
constexpr int32_t kFireFired = 2;

struct Player {
    int32_t x = 0, y = 0;  // centre of the cannon; y never changes after the game start
    int32_t state = kPlayerAlive;
    int32_t fireState = kFireReady;
    int32_t frame = 0;  // 0 and 1 idle, 2 firing, 3 wreck
    int32_t animCounter = 0;
    int32_t animPeriod = 10;
    int32_t deathTimer = 0;  // frames since the cannon was destroyed
};

// Kill counts by index: motherships, then enemies of types 1, 2 and 3.
constexpr int32_t kKillMotherships = 0;

struct GameState {
    uint32_t score = 0;
    int32_t lives = 3;
    int32_t charge = 100;    // -100 to 100
    int32_t waveNumber = 0;  // from 0; shown as waveNumber + 1
    int32_t attackClock = 0;
    int32_t attackThreshold = 500;
    int32_t enemyCount = 0;
    int32_t enemiesKilled = 0;
    Player player;
    uint32_t killCounts[4] = {};
    bool waveRestart = false;  // a rebuilt wave keeps its background
    float volume = 1.0f;       // master volume 0..1, kept from game to game
};

extern GameState gGame;

// What a game loads for itself at its start and frees at its end (0 = not loaded).
struct GameAssets {
    uint32_t shotSheet = 0;
    uint32_t lifeIcon = 0;
    uint32_t enemySheet = 0;
    uint32_t playerSheet = 0;
    uint32_t particleImage = 0;  // particle set A
    uint32_t particleSheet = 0;  // particle set B
    uint32_t motherSheet = 0;
    int motherFallSound = 0;
    int motherFartSound = 0;
    int mechDieSound = 0;
    int playerDieSound = 0;
    int motherDieSound = 0;
    int shotSound = 0;
    int hiscoreSound = 0;  // played by the high-score entry
};

extern GameAssets gAssets;

// The fonts the menu creates and keeps for the whole run; the game only selects them.
struct GameFonts {
    int32_t impact = 0;        // the menu's and tables' font, ScaleY(10)
    int32_t verdana = 0;       // the game's font, ScaleY(10)
    int32_t verdanaSmall = 0;  // the HUD's counts, ScaleY(5)
};

extern GameFonts gFonts;

// The sounds the screens keep loaded through a game: the game's M key toggles the music,
// and the volume reaches both.
struct ScreenSounds {
    int music = 0;
    int menuClick = 0;
};

extern ScreenSounds gScreenSounds;

// Screen size of the running mode, signed for the game's coordinate arithmetic (the
// engine's GetScreenWidth/GetScreenHeight are unsigned).
int32_t SignedScreenWidth();
int32_t SignedScreenHeight();
