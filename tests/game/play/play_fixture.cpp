/*
 * Puts the game's play screen on a test engine and lets a test run the real game loop while
 * watching each pass. SetUp opens the engine at 800x600 on the virtual clock, mounts the pack,
 * loads fonts and the background, resets the game's globals and seeds the random generator, then
 * installs a frame hook. PlayGame stores the test's callback and installs Observe as the game's
 * frame observer; Observe calls back, schedules Escape after the last wanted pass and marks game
 * over. Once marked, the frame hook captures the game-over screen on its second call and posts a
 * close event on every call from then on. TearDown ends a started game and removes both hooks
 * before closing the engine.
 */
#include "tests/game/play/play_fixture.h"

#include "engine/frame/test_run.h"
#include "game/play/background.h"
#include "game/play/enemies.h"
#include "game/play/fire_effect.h"
#include "game/play/game_loop.h"
#include "game/play/game_state.h"
#include "game/play/mothership.h"
#include "game/play/shots.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/golden.h"

namespace playtest {

// Filled by the frame hook at game over; PlayGame empties it before each run.
kxtest::Picture gGameOverPicture;

namespace {

// Shared by PlayGame, Observe and the frame hook, which are free functions and cannot reach the
// fixture.
std::function<void(uint32_t)> gOnPass;
uint32_t gMaxPasses = 0;
bool gClosing = false;
int gClosingCalls = 0;

void Observe(uint32_t pass) {
    if (gOnPass) gOnPass(pass);
    // Escape is scheduled for the engine frame after the last wanted pass, so the game ends one
    // pass later.
    if (pass == gMaxPasses) ScheduleAt(GetEngineFrame() + 1, os::test::EventKind::KeyDown, kKeyEscape);
    // Game over comes later in this pass: from then on every frame update reports a close.
    if (gGame.lives == 0 && gGame.player.deathTimer >= 120) gClosing = true;
}

}  // namespace

void PlayFixture::SetUp() {
    kxtest::EngineStart how;
    how.width = 800;
    how.height = 600;
    how.virtualClock = true;
    kxtest::OpenEngine(how);
    // Nothing else can be loaded when the engine did not open.
    if (HasFatalFailure()) return;
    OpenPack(KX_BIN_DIR "/ZV.ZPK");
    gFonts.impact = LoadFont("Impact", ScaleY(10), 1, 0, 0);
    gFonts.verdana = LoadFont("Verdana", ScaleY(10), 1, 0, 0);
    gFonts.verdanaSmall = LoadFont("Verdana", ScaleY(5), 1, 0, 0);
    // The game keeps its state in globals, so each test resets them here rather than inheriting
    // the previous test's game.
    gBackground = BackgroundState{};
    gBackground.image = LoadPackImage("ZV_Background0.jpg");
    SetImageSize(gBackground.image, 800, 600);
    gGame = GameState{};
    gMarchDirection = 0;
    gFire = FireState{};
    SeedRandom(1234);
    // The hook does nothing until Observe has seen game over.
    test::SetFrameHook([](uint64_t frame) {
        if (!gClosing) return;
        // The game-over screen draws once; the second frame update sees it and closes.
        if (++gClosingCalls < 2) return;
        // Only the second call captures the screen; later calls just post further close events.
        if (gClosingCalls == 2) gGameOverPicture = kxtest::BackBufferPicture(0, 0, 800, 600);
        os::test::AddScriptEvent({frame, os::test::EventKind::Close, 0, 0});
    });
}

void PlayFixture::TearDown() {
    // Only a game begun through StartOnly is ended here.
    if (started_) EndGame();
    SetGameFrameObserver(nullptr);
    test::SetFrameHook(nullptr);
    gOnPass = nullptr;
    gClosing = false;
    ClosePack();
    kxtest::CloseEngine();
}

void PlayFixture::PlayGame(std::function<void(uint32_t)> onPass, uint32_t maxPasses) {
    gOnPass = std::move(onPass);
    gMaxPasses = maxPasses;
    gClosing = false;
    gClosingCalls = 0;
    // The picture is emptied so a run without game over leaves it empty.
    gGameOverPicture = kxtest::Picture{};
    SetGameFrameObserver(Observe);
    RunGame();
    SetGameFrameObserver(nullptr);
    // Reset after the run so a later StartOnly test is not closed by the frame hook.
    gClosing = false;
    gOnPass = nullptr;
}

void PlayFixture::StartOnly() {
    StartGame();
    started_ = true;
}

void ScheduleAt(uint64_t frame, os::test::EventKind kind, int a, int b) {
    os::test::AddScriptEvent({frame, kind, a, b});
}

// Key down at the next engine frame and key up holdFrames later; with the default of 1 the key is
// held for a single frame.
void TapKeyNextFrame(uint32_t key, uint32_t holdFrames) {
    const uint64_t next = GetEngineFrame() + 1;
    ScheduleAt(next, os::test::EventKind::KeyDown, int(key));
    ScheduleAt(next + holdFrames, os::test::EventKind::KeyUp, int(key));
}

uint32_t BackBufferPixel(int x, int y) {
    kxtest::Picture p = kxtest::BackBufferPicture(x, y, 1, 1);
    // Keeps only the low 24 bits, so alpha is dropped; an empty picture gives 0.
    return p.pixels.empty() ? 0 : p.pixels[0] & 0xFFFFFFu;
}

}  // namespace playtest
