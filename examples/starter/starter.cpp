// starter: a small, complete game on Kestrix, meant as the first thing to copy. Fly a ship
// with the arrow keys or a joystick and pick up the gems; each one scores and chimes over a
// looping tune. M pauses the music, F12 saves a screenshot, Escape or closing the window quits.
//
// Everything it draws and plays comes from "starter.zpk" beside the program, a pack that
// the build makes with kxpack from the pictures and sounds that starter-assets draws.
//
//   starter              plays in a 640 x 480 window
//   starter --frames N   a bounded run for tests: holds Right for the first half of N frames,
//                        then ends as if the window were closed, and prints what happened.
//                        With SDL_VIDEODRIVER=dummy and SDL_AUDIODRIVER=dummy it needs no display.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/kestrix.h"  // the whole engine: one flat set of functions

namespace starter {

constexpr int32_t kScreenWidth = 640;
constexpr int32_t kScreenHeight = 480;
constexpr int32_t kWindowed = 2;  // SetGraphicMode's mode: 1 full screen, 2 a window
constexpr float kFrameSeconds = 1.0f / 30.0f;
constexpr int32_t kShipSpeed = 5;  // pixels per frame
constexpr int32_t kSprite = 32;    // both sprites are 32 x 32 frames
constexpr int kStarCount = 60;

// Handles of what the game loads. Every load gives a handle, 0 when it failed; the engine
// treats 0 (and a sound that failed to load) as a harmless no-op, so a game only checks the
// ones it cannot do without.
struct Assets {
    uint32_t ship = 0;  // images
    uint32_t gem = 0;
    int pickup = 0;  // sounds
    int tune = 0;
    int32_t titleFont = 0;
};

struct Star {
    int32_t x, y, speed;
};

struct World {
    int32_t shipX = kScreenWidth / 2 - kSprite / 2;
    int32_t shipY = kScreenHeight - 80;
    int32_t gemX = 0, gemY = 0;
    int score = 0;
    uint32_t frame = 0;
    std::vector<Star> stars;
};

int gBoundedFrames = 0;  // --frames N; 0 for a normal game

Assets LoadAssets() {
    // The pack lies beside the program, wherever it was started from.
    OpenPack(GetProgramFolder() + "starter.zpk");
    Assets a;
    // One sprite sheet holds both sprites: frames 0-3 are the ship, 4-7 the gem. A sheet is
    // cut into its first frameCount frames; firstFrame says which of them is the image's
    // frame 0, so the gem takes eight frames and starts at the fifth.
    a.ship = LoadPackSpriteSheet("sprites.bmp", kSprite, kSprite, 0, 4);
    a.gem = LoadPackSpriteSheet("sprites.bmp", kSprite, kSprite, 4, 8);
    a.pickup = LoadPackSound("pickup.wav");
    a.tune = LoadPackSound("tune.wav");
    a.titleFont = LoadPackFont("title.fnt");  // the entry's text: "Sans, 28"
    // Without its sprites the game cannot be played: RuntimeError says so (on standard error,
    // and in a message box when there is a display), shuts the engine down and exits with 1.
    if (!a.ship || !a.gem) RuntimeError("starter: no sprites in starter.zpk beside the program");
    return a;
}

void FreeAssets(const Assets& a) {
    FreeImage(a.ship);
    FreeImage(a.gem);
    FreeSound(a.pickup);
    FreeSound(a.tune);
    FreeFont(a.titleFont);
    ClosePack();
}

void PlaceGem(World& w) {
    w.gemX = RandomRange(16, kScreenWidth - 16 - kSprite);
    w.gemY = RandomRange(60, kScreenHeight - 40 - kSprite);
}

World NewWorld() {
    World w;
    for (int i = 0; i < kStarCount; ++i)
        w.stars.push_back({RandomRange(0, kScreenWidth), RandomRange(0, kScreenHeight), RandomRange(1, 4)});
    PlaceGem(w);
    return w;
}

// Arrow keys (the engine names every key: kKeyLeft, kKeyEscape, ...), or the first
// joystick's stick, whose direction is -1, 0 or +1 on each axis.
void MoveShip(World& w) {
    int32_t dx = 0, dy = 0;
    if (IsKeyDown(kKeyLeft)) dx -= 1;
    if (IsKeyDown(kKeyRight)) dx += 1;
    if (IsKeyDown(kKeyUp)) dy -= 1;
    if (IsKeyDown(kKeyDown)) dy += 1;
    if (GetJoystickCount() > 0) {
        dx += int32_t(GetJoystickXDir(0));
        dy += int32_t(GetJoystickYDir(0));
    }
    auto clamp = [](int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : v; };
    w.shipX = clamp(w.shipX + clamp(dx, -1, 1) * kShipSpeed, 0, kScreenWidth - kSprite);
    w.shipY = clamp(w.shipY + clamp(dy, -1, 1) * kShipSpeed, 40, kScreenHeight - kSprite);
}

int32_t ShipFrame(const World& w) { return int32_t(w.frame / 3 % 4); }
int32_t GemFrame(const World& w) { return int32_t(w.frame / 5 % 4); }

// One step of the rules: move, then pick up the gem when the two sprites' pixels touch.
void Update(World& w, const Assets& a) {
    MoveShip(w);
    for (Star& s : w.stars) s.y = (s.y + s.speed) % kScreenHeight;
    if (CheckImagesCollide(a.ship, w.shipX, w.shipY, ShipFrame(w), a.gem, w.gemX, w.gemY, GemFrame(w))) {
        ++w.score;
        StopSound(a.pickup);  // restart it if it is still playing
        PlaySound(a.pickup);
        PlaceGem(w);
    }
}

void Draw(const World& w, const Assets& a) {
    ClearScreen();  // to the clear colour
    for (const Star& s : w.stars) {
        int32_t level = 70 + s.speed * 60;
        SetDrawColor(level, level, level, 255);
        DrawPoint(s.x, s.y);
    }
    DrawImage(a.gem, w.gemX, w.gemY, GemFrame(w));
    DrawImage(a.ship, w.shipX, w.shipY, ShipFrame(w));

    // Text takes the draw colour; DrawText can centre on its point.
    SelectFont(a.titleFont);
    SetDrawColorValue(0xFFFFD040u);  // ARGB
    DrawText(kScreenWidth / 2, 20, "STARTER", 1, 1);
    SelectFont(1);  // font 1 is the engine's default
    SetDrawColorValue(0xFFE0E0E0u);
    DrawText(10, 10, ("score " + std::to_string(w.score)).c_str(), 0, 0);
    SetDrawColorValue(0xA0C0C0FFu);
    DrawText(10, kScreenHeight - 20, "arrows or joystick fly, M music, F12 screenshot, Esc quits", 0, 0);
}

// The bounded run: input scheduled at engine frames goes the way a player's would, so the
// frames run the real game; the window "closes" after the last one.
void ScheduleBoundedRun(int frames) {
    const uint64_t now = GetEngineFrame();
    ScheduleInputEvents({
        {now + 1, InputEventKind::KeyDown, int32_t(kKeyRight), 0},
        {now + 1 + uint64_t(frames / 2), InputEventKind::KeyUp, int32_t(kKeyRight), 0},
        {now + 1 + uint64_t(frames), InputEventKind::Close, 0, 0},
    });
}

// The game's entry sequence, which KestrixMain runs between its start and the engine's shutdown.
void Run() {
    SeedRandom(GetMilliseconds());
    SetGraphicMode(kScreenWidth, kScreenHeight, 32, kWindowed);  // window, device, sound, input
    SetWindowTitle("Kestrix starter");
    SetClearColor(8, 10, 30);
    const Assets assets = LoadAssets();
    World world = NewWorld();
    const int32_t startX = world.shipX;

    SetSoundVolume(assets.tune, 0.5f);
    LoopSound(assets.tune);
    PlaySound(assets.tune);

    if (gBoundedFrames > 0) ScheduleBoundedRun(gBoundedFrames);
    ResetTimer();
    // The frame protocol: UpdateFrame (input, window, device) returns 0 when the window is
    // closed; then the rules, the drawing, EndFrame to present, and the wait for 1/30 s.
    while (UpdateFrame()) {
        if (IsKeyHit(kKeyEscape)) break;
        if (IsKeyHit(kKeyM)) {
            if (IsSoundPlaying(assets.tune))
                PauseSound(assets.tune);
            else
                ResumeSound(assets.tune);
        }
        if (IsKeyHit(kKeyF12)) SaveScreenshot("starter");  // starter0000.bmp, ... in the current folder
        Update(world, assets);
        Draw(world, assets);
        EndFrame();
        WaitFrameTime(kFrameSeconds);
        ++world.frame;
    }
    if (gBoundedFrames > 0)
        std::printf("starter: %u frames, score %d, ship moved %d pixels right\n", world.frame, world.score,
                    world.shipX - startX);
    FreeAssets(assets);  // the game frees what it loads; the engine's shutdown frees the rest
}

}  // namespace starter

int main(int argc, char** argv) {
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--frames") == 0) starter::gBoundedFrames = std::atoi(argv[i + 1]);
    }
    // KestrixMain keeps the command line, runs the game, then shuts the engine down and
    // closes the window. A program may instead call SetGraphicMode ... ShutdownEngine from
    // its own main.
    return KestrixMain(argc, argv, starter::Run);
}
