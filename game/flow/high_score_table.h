#pragma once
#include <array>
#include <cstdint>

#include "engine/kestrix.h"

// The eight best results, best first, as "HISCORES.DAT" holds them: eight records of a
// 16-byte name field (15 characters and a 0 byte), a 4-byte score and a 1-byte wave, then
// the CRC-32 of those 168 bytes, all little-endian.
constexpr int32_t kHighScoreCount = 8;
constexpr int32_t kHighScoreNameLength = 15;
constexpr int32_t kHighScoreRecordSize = 21;
constexpr int32_t kHighScoreTableSize = kHighScoreCount * kHighScoreRecordSize;  // 168
constexpr int32_t kHighScoreFileSize = kHighScoreTableSize + 4;                  // 172

struct HighScoreEntry {
    String name;
    uint32_t score = 0;
    uint8_t wave = 0;  // the game's 0-based wave number, low 8 bits; shown as wave + 1
};

struct HighScoreTable {
    std::array<HighScoreEntry, kHighScoreCount> entries;
};

using HighScoreFileBytes = std::array<uint8_t, kHighScoreFileSize>;

// True when score beats the eighth entry (so 0 never does, and neither does a tie).
bool QualifiesForHighScores(const HighScoreTable& table, uint32_t score);

// Puts the result at the first place whose score is smaller (an equal score goes below
// the one already there); the eighth entry drops out. The place taken, or -1 when the
// score does not qualify.
int32_t InsertHighScore(HighScoreTable& table, const String& name, uint32_t score, int32_t waveNumber);

// The file's bytes for a table: names cut or filled with spaces to 15 characters.
HighScoreFileBytes EncodeHighScoreTable(const HighScoreTable& table);

// The default table's bytes: 168 zero bytes (eight empty names, scores 0, waves 0) and
// their CRC.
HighScoreFileBytes DefaultHighScoreFile();

// Reads a table from the file's bytes the way the table screen does: each name is its
// field's bytes up to the first 0, at most 16.
HighScoreTable DecodeHighScoreTable(const uint8_t* bytes);
