/*
 * Runs the main menu until the player leaves it. LoadMenu loads the pictures, the click sound and
 * the fonts, and scales the item rectangles into gMenuItems; HoveredMenuItem and the arrow keys
 * need those rectangles, so loading must come first. Each frame moves and clamps the cursor, finds
 * the hovered item, lets the arrow keys override it, draws, and runs the activated item's screen
 * from inside the loop. FreeMenu releases what LoadMenu made, except the fonts. The menu shares
 * gBackground and gScreenSounds with the rest of the game.
 */
#include "game/flow/main_menu.h"

#include "engine/kestrix.h"
#include "game/flow/high_scores.h"
#include "game/flow/picture_screen.h"
#include "game/flow/player_folder.h"
#include "game/play/background.h"
#include "game/play/frame_pacing.h"
#include "game/play/game_loop.h"
#include "game/play/game_state.h"
#include "game/play/music.h"
#include "game/play/volume.h"

// Pixel rectangles, rebuilt from kMenuGrid each time the menu loads.
MenuItem gMenuItems[kMenuItemCount];

namespace {

// The items in the 640 by 480 grid.
constexpr MenuItem kMenuGrid[kMenuItemCount] = {
    {192, 160, 256, 32}, {192, 208, 256, 32}, {192, 256, 256, 32}, {192, 304, 256, 32}, {192, 400, 256, 32},
};

}  // namespace

namespace {

struct MenuAssets {
    uint32_t picture = 0;
    uint32_t items = 0;
    uint32_t cursor = 0;
};

// Pixels moved per frame for each unit of joystick direction.
constexpr int32_t kJoystickCursorStep = 10;

void ScaleMenuItems() {
    for (int32_t i = 0; i < kMenuItemCount; ++i) {
        const MenuItem& grid = kMenuGrid[i];
        gMenuItems[i] = {ScaleX640(grid.x), ScaleY640(grid.y), ScaleX640(grid.width), ScaleY640(grid.height)};
    }
}

// The fonts are made once and kept for the whole run: the game selects them too.
void CreateFonts() {
    // An Impact handle of 0 means no fonts have been made yet, so returning to the menu reuses
    // them. Impact is still selected every time.
    if (gFonts.impact == 0) {
        gFonts.impact = LoadFont("Impact", ScaleY(10), 1, 0, 0);
        gFonts.verdana = LoadFont("Verdana", ScaleY(10), 1, 0, 0);
        gFonts.verdanaSmall = LoadFont("Verdana", ScaleY(5), 1, 0, 0);
    }
    SelectFont(gFonts.impact);
}

MenuAssets LoadMenu() {
    const uint32_t w = GetScreenWidth(), h = GetScreenHeight();
    MenuAssets a;
    a.picture = LoadPackImage("ZV_mainmenu.png");
    SetImageSize(a.picture, w, h);
    gBackground.image = LoadPackImage("ZV_Background0.jpg");
    SetImageSize(gBackground.image, w, h);
    // One 256 by 32 frame per item; DrawMenu uses the item index as the frame number.
    a.items = LoadPackSpriteSheet("ZV_MenuItems.png", 256, 32, 0, kMenuItemCount);
    // Scaled like the item rectangles, so a highlighted frame fits its item exactly.
    SetImageSize(a.items, ScaleX640(256), ScaleY640(32));
    a.cursor = LoadPackImage("ZV_Mouse.png");
    SetImageSize(a.cursor, ScaleX(16), ScaleY(16));
    gScreenSounds.menuClick = LoadPackSound("ZV_MenuClick.wav");
    CreateFonts();
    ScaleMenuItems();
    return a;
}

void FreeMenu(const MenuAssets& a) {
    FreeSound(gScreenSounds.menuClick);
    // The freed handles are set back to 0 in the shared globals.
    gScreenSounds.menuClick = 0;
    FreeImage(a.cursor);
    FreeImage(a.items);
    FreeImage(a.picture);
    FreeImage(gBackground.image);
    gBackground.image = 0;
}

// The mouse position moved by the joystick, kept so the whole cursor picture stays on the
// screen; the system cursor follows it.
void MoveCursor(uint32_t cursorImage, int32_t& x, int32_t& y) {
    // Starts from the current mouse position, so the mouse and the joystick both move the cursor.
    x = GetMouseX() + static_cast<int32_t>(kJoystickCursorStep * GetJoystickXDir(0));
    y = GetMouseY() + static_cast<int32_t>(kJoystickCursorStep * GetJoystickYDir(0));
    const int32_t w = static_cast<int32_t>(GetScreenWidth());
    const int32_t h = static_cast<int32_t>(GetScreenHeight());
    if (x < 0) x = 0;
    if (y < 0) y = 0;
    // Keeps the whole picture visible: on a 640-wide screen a 16-pixel cursor at x 630 moves to
    // 624.
    if (x + GetImageWidth(cursorImage) > w) x = w - GetImageWidth(cursorImage);
    if (y + GetImageHeight(cursorImage) > h) y = h - GetImageHeight(cursorImage);
    // The clamped position becomes the mouse's, so the next frame starts from it.
    SetMousePosition(x, y);
}

// The arrow keys put the cursor on an item.
void ApplyArrowKey(const MenuStep& step, int32_t& hovered, int32_t& x, int32_t& y) {
    hovered = step.hovered;
    // Puts the pointer at grid x 440, 10 scaled pixels below the target item's top. x and y are
    // then read back so that drawing uses where the pointer actually is.
    SetMousePosition(ScaleX640(440), gMenuItems[step.target].y + ScaleY(10));
    x = GetMouseX();
    y = GetMouseY();
}

void ApplyArrowKeys(int32_t& hovered, int32_t& x, int32_t& y) {
    // Both keys are checked. When both are hit in one frame, Down works from the hovered item that
    // Up left.
    if (IsKeyHit(kKeyUp)) ApplyArrowKey(MenuUp(hovered), hovered, x, y);
    if (IsKeyHit(kKeyDown)) ApplyArrowKey(MenuDown(hovered), hovered, x, y);
}

void DrawMenu(const MenuAssets& a, int32_t hovered, int32_t x, int32_t y) {
    SetClearColor(255, 255, 0);
    ClearScreen();
    SetTextureFilter(1);
    DrawBackground();
    // The background scrolls by one unit for every frame drawn.
    gBackground.scrollOffset += 1.0f;
    DrawImage(a.picture, 0, 0, 0);
    // The item's highlighted frame is drawn over the menu picture.
    if (hovered >= 0) DrawImage(a.items, gMenuItems[hovered].x, gMenuItems[hovered].y, hovered);
    DrawImage(a.cursor, x, y, 0);
    SetTextureFilter(0);
}

// Runs the chosen item's screen; false when the item was exit.
bool Activate(int32_t item) {
    // Exit returns before the click sound, and no screen runs.
    if (item == kMenuExit) return false;
    PlaySound(gScreenSounds.menuClick);
    switch (item) {
    // The chosen screen runs to its end inside the menu loop, and the menu resumes afterwards.
    case kMenuPlay: RunGame(); break;
    case kMenuInstructions: ShowPicture("ZV_instructions.jpg"); break;
    case kMenuHighScores: ShowHighScores(); break;
    case kMenuCredits: ShowPicture("ZV_Credits.png"); break;
    default: break;
    }
    return true;
}

}  // namespace

int32_t HoveredMenuItem(int32_t cursorX, int32_t cursorY) {
    for (int32_t i = 0; i < kMenuItemCount; ++i) {
        const MenuItem& m = gMenuItems[i];
        // Rectangle i is tested before i + 1, so the lowest-index overlap wins.
        if (CheckRectsOverlap(m.x, m.y, m.width, m.height, cursorX, cursorY, 2, 2)) return i;
    }
    return -1;
}

MenuStep MenuUp(int32_t hovered) {
    // With nothing hovered, Up goes to Play.
    if (hovered < 0) return {0, 0};
    // Up from Play wraps round to Exit.
    if (hovered == 0) return {kMenuExit, kMenuExit};
    // The move targets the item above, but the highlight stays on the old item for this frame.
    return {hovered - 1, hovered};
}

MenuStep MenuDown(int32_t hovered) {
    // Down from Exit, or from nothing hovered, goes to Play.
    if (hovered < 0 || hovered == kMenuExit) return {0, 0};
    return {hovered + 1, hovered};
}

void RunMainMenu() {
    const MenuAssets assets = LoadMenu();
    int32_t volumeTimer = 0;
    bool running = true;
    while (running) {
        // A closed window ends the loop only after this frame has been drawn and handled.
        if (!UpdateFrame()) running = false;
        ToggleMusicOnKey();
        if (IsKeyHit(kKeyEscape)) running = false;
        int32_t x = 0, y = 0;
        MoveCursor(assets.cursor, x, y);
        int32_t hovered = HoveredMenuItem(x, y);
        ApplyArrowKeys(hovered, x, y);
        DrawMenu(assets, hovered, x, y);
        UpdateVolumeOverlay(volumeTimer);
        // Each input is read in its own statement, with the call placed before the ||, so every
        // check runs every frame.
        bool activate = IsMouseButtonReleased(kMouseLeft);
        activate = IsKeyHit(kKeySpace) || activate;
        activate = IsKeyHit(kKeyEnter) || activate;
        activate = IsJoystickButtonReleased(kJoystickButton1, 0) || activate;
        // Activation with no item hovered does nothing. Only the exit item ends the loop here.
        if (activate && hovered >= 0 && !Activate(hovered)) running = false;
        EndFrame();
        if (IsKeyHit(kKeyF12)) SaveScreenshot(PlayerFilePath("sshot"));
        WaitGameFrame();
    }
    // The fonts are kept for the rest of the run.
    FreeMenu(assets);
}
