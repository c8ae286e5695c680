/*
 * Runs the name entry after a game. It takes the current table and checks whether the score
 * qualifies. Each tick it draws a frame and calls EditTextLine until the editor gives a result or
 * the frame loop ends. A non-empty name is then inserted and saved.
 */
#include "game/flow/high_score_entry.h"

#include "engine/kestrix.h"
#include "game/flow/high_score_file.h"
#include "game/flow/high_scores.h"
#include "game/flow/text_editor.h"
#include "game/play/background.h"
#include "game/play/frame_pacing.h"
#include "game/play/game_state.h"

namespace {

// The table a new result goes into: the file's, unless it could not be saved this run.
HighScoreTable CurrentTable() {
    HighScoreTable table = gHighScores.table;
    // After a failed save the memory copy is the only good one. Otherwise the file overwrites it,
    // and a file that cannot be opened leaves the memory copy.
    if (!gHighScores.unsaved) ReadHighScoresForEntry(table);
    return table;
}

void DrawEntryFrame() {
    ClearScreen();
    SetTextureFilter(1);
    DrawBackground();
    gBackground.scrollOffset += 1.0f;
    SetTextureFilter(0);
    const int32_t w = static_cast<int32_t>(GetScreenWidth());
    const int32_t h = static_cast<int32_t>(GetScreenHeight());
    DrawText(w / 2, h / 2 - ScaleY(50), "Congratulations! You've Entered Top 8", 1, 1);
    DrawText(w / 2, h / 2, "Please Enter your name: ", 1, 1);
}

}  // namespace

void EnterHighScoreFor(uint32_t score, int32_t waveNumber) {
    String name;
    HighScoreTable table = CurrentTable();
    // Flushing before the check keeps keys pressed during play from being typed into the name.
    FlushKeys();
    FlushMouseButtons();
    if (!QualifiesForHighScores(table, score)) return;

    PlaySound(gAssets.hiscoreSound);
    const int32_t w = static_cast<int32_t>(GetScreenWidth());
    const int32_t h = static_cast<int32_t>(GetScreenHeight());
    EditTextLine(w / 2 - GetTextWidth(name) / 2, h / 2 + ScaleY(50), name, kHighScoreNameLength, true);
    int32_t result = -1;
    while (result == -1 && UpdateFrame()) {
        DrawEntryFrame();
        // The x position is recomputed from the name's width each frame, so the text stays centred
        // as it grows.
        result = EditTextLine(w / 2 - GetTextWidth(name) / 2, h / 2 + ScaleY(50), name, kHighScoreNameLength, false);
        EndFrame();
        WaitGameFrame();
    }

    // Escape and Enter both keep a typed name; an empty one is never stored.
    if (StrLength(name) == 0) return;
    InsertHighScore(table, name, score, waveNumber);
    SaveHighScores(table);
}

void EnterHighScore() { EnterHighScoreFor(gGame.score, gGame.waveNumber); }
