#include "engine/kestrix.h"
#include "game/flow/high_score_file.h"
#include "game/flow/high_scores.h"
#include "game/flow/player_folder.h"

namespace {

// The file's table when it is whole: exactly 172 bytes whose last 4 are the CRC-32 of the
// others. Anything else counts as damaged.
bool ReadValidTable(HighScoreTable& table) {
    int file = OpenFileRead(PlayerFilePath(kHighScoreFileName));
    if (!file) return false;
    bool whole = GetOpenFileSize(file) == kHighScoreFileSize;
    uint32_t stored = 0;
    int bank = CreateBank(kHighScoreTableSize);
    if (whole) {
        ReadBank(bank, file, 0, kHighScoreTableSize);
        stored = static_cast<uint32_t>(ReadInt(file));
    }
    CloseFile(file);
    bool valid = whole && CrcBank(bank) == stored;
    if (valid) table = DecodeHighScoreTable(static_cast<const uint8_t*>(GetBankAddress(bank)));
    FreeBank(bank);
    return valid;
}

}  // namespace

void CheckHighScoreFile() {
    HighScoreTable table;
    if (ReadValidTable(table)) {
        gHighScores.table = table;
        gHighScores.unsaved = false;
        return;
    }
    // Missing or damaged: an empty table, without a message.
    SaveDefaultHighScores();
}
