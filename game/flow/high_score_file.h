#pragma once
#include <cstdint>

#include "game/flow/high_score_table.h"

// "HISCORES.DAT" in the player's folder (game/flow/player_folder.h), and the table this run keeps in memory.
// The file is always replaced whole (a new file beside it, renamed over it), so a crash
// or a full disk part-way leaves the previous table. A table the player made read-only is
// never replaced. When the file or its directory cannot be written the run goes on with the
// table in memory: gHighScores, then the one the screens use.
extern const char* const kHighScoreFileName;
// The name the new table is written under before it replaces the file.
extern const char* const kHighScoreTempFileName;

struct HighScoreMemory {
    HighScoreTable table;
    bool unsaved = false;  // the last write failed: the table here is newer than the file
};
extern HighScoreMemory gHighScores;

// Reads the eight entries the way the name entry does: each name up to its 0 byte, then
// 4 score bytes and 1 wave byte. False when the file cannot be opened.
bool ReadHighScoresForEntry(HighScoreTable& table);
// Reads the 168 table bytes the way the table screen does. False when the file cannot be
// opened.
bool ReadHighScoresForScreen(HighScoreTable& table);

// Writes the table to the file; false (one line on standard error) when it could not be
// written, and the table is then kept in gHighScores as unsaved. Either way gHighScores
// holds the table afterwards.
bool SaveHighScores(const HighScoreTable& table);
// The same for the default table (all 168 table bytes 0).
bool SaveDefaultHighScores();

// For tests that stop the writer part-way: called after each step of a rewrite with the
// step's number from 1 (nullptr for none).
using HighScoreWriteObserver = void (*)(int32_t step);
void SetHighScoreWriteObserver(HighScoreWriteObserver observer);
