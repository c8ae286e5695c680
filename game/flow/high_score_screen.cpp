/*
 * Shows the high-score table over a full-screen picture until the player leaves. The table comes
 * from gHighScores when the last save failed, and otherwise from the file, read the screen's way.
 * A table that cannot be had ends the run with a runtime error. Each frame redraws the picture and
 * all eight rows, and F12 saves a screenshot into the player's folder.
 */
#include "engine/kestrix.h"
#include "game/flow/high_score_file.h"
#include "game/flow/high_scores.h"
#include "game/flow/player_folder.h"

namespace {

// The table the screen shows: the file's, or this run's when it could not be saved.
bool TableToShow(HighScoreTable& table) {
    if (gHighScores.unsaved) {
        table = gHighScores.table;
        return true;
    }
    return ReadHighScoresForScreen(table);
}

void DrawTable(const HighScoreTable& table) {
    for (int32_t q = 0; q < kHighScoreCount; ++q) {
        const HighScoreEntry& entry = table.entries[q];
        // Green drops by 16 per row, so row 0 is yellow (255, 255, 0) and row 7 is orange (255,
        // 143, 0).
        SetDrawColor(255, 255 - 16 * q, 0, 255);
        const int32_t y = ScaleY(64 + 20 * q);
        DrawText(ScaleX(40), y, IntToStr(q + 1) + ". " + entry.name, 0, 0);
        // The wave is stored 0-based, so stored 0 shows as "Wave 1".
        DrawText(ScaleX(160), y, "Wave " + IntToStr(entry.wave + 1), 0, 0);
        const String score = UIntToStr(entry.score);
        // Right-aligned: the text ends at x 284 whatever its width.
        DrawText(ScaleX(284) - GetTextWidth(score), y, score, 0, 0);
    }
}

}  // namespace

void ShowHighScores() {
    HighScoreTable table;
    if (!TableToShow(table)) RuntimeError("Unable to find highscores");

    uint32_t picture = LoadPackImage("ZV_hiscore.jpg");
    SetImageSize(picture, GetScreenWidth(), GetScreenHeight());
    while (UpdateFrame()) {
        if (IsKeyHit(kKeyEscape) || IsKeyHit(kKeyEnter) || IsMouseButtonReleased(1) || IsJoystickButtonReleased(1, 0)) {
            break;
        }
        if (IsKeyHit(kKeyF12)) SaveScreenshot(PlayerFilePath("sshot"));
        ClearScreen();
        DrawImage(picture, 0, 0, 0);
        DrawTable(table);
        EndFrame();
    }
    FlushKeys();
    FreeImage(picture);
}
