/*
 * Draws the heads-up display each frame after the play area: life icons, the centred score, the
 * charge meter and four kill counts, all at fixed scaled positions along the lower edge. It
 * borrows the small font for the counts and selects the game's font again afterwards.
 */
#include "game/play/hud.h"

#include "engine/kestrix.h"
#include "game/play/game_state.h"

namespace {

void DrawLives() {
    const int32_t iconW = GetImageWidth(gAssets.lifeIcon), iconH = GetImageHeight(gAssets.lifeIcon);
    // Icons sit side by side from ScaleX(210), one icon width apart, flush with the screen bottom.
    for (int32_t i = 0; i < gGame.lives; ++i)
        DrawImage(gAssets.lifeIcon, ScaleX(210) + i * iconW, SignedScreenHeight() - iconH, 0);
}

void DrawChargeMeter() {
    const int32_t x = ScaleX(265), y = ScaleY(229);
    SetDrawColor(255, 0, 0, 255);
    DrawRectangle(x, y, ScaleX(50), ScaleY(10), 1);
    if (gGame.charge >= 0) {
        SetDrawColor(0, 255, 0, 255);
        // The green width is half the charge: 100 fills ScaleX(50), the whole red bar, and 40
        // fills ScaleX(20).
        DrawRectangle(x, y, ScaleX(gGame.charge / 2), ScaleY(10), 1);
        SetDrawColor(0, 0, 0, 255);
        DrawText(ScaleX(290), ScaleY(233), IntToStr(gGame.charge), 1, 1);
    } else {
        SetDrawColor(255, 255, 0, 255);
        DrawText(ScaleX(290), ScaleY(233), "CHRG", 1, 1);
    }
}

void DrawKillCounts() {
    struct Count {
        uint32_t sheet;
        int32_t frame;
        int32_t iconX, countX;
    };
    // The order matches the killCounts indices: mothership, then enemy types 1 to 3 at their sheet
    // frames.
    const Count counts[4] = {
        {gAssets.motherSheet, 0, ScaleX(10), ScaleX(20)},
        {gAssets.enemySheet, 1, ScaleX(40), ScaleX(50)},
        {gAssets.enemySheet, 9, ScaleX(70), ScaleX(80)},
        {gAssets.enemySheet, 18, ScaleX(100), ScaleX(110)},
    };
    const int32_t y = ScaleY(229);
    for (int32_t i = 0; i < 4; ++i) {
        DrawImage(counts[i].sheet, counts[i].iconX, y, counts[i].frame);
        DrawText(counts[i].countX, y, UIntToStr(gGame.killCounts[i]), 0, 1);
    }
}

}  // namespace

void DrawHud() {
    SetDrawColor(0, 255, 0, 255);
    SetTextureFilter(1);
    DrawLives();
    SetTextureFilter(0);
    DrawText(SignedScreenWidth() / 2, ScaleY(229), String("Score: ") + UIntToStr(gGame.score), 1, 0);
    DrawChargeMeter();
    SetTextureFilter(1);
    SetDrawColor(0, 255, 0, 255);
    SelectFont(gFonts.verdanaSmall);
    DrawKillCounts();
    SelectFont(gFonts.verdana);
    SetTextureFilter(0);
}
