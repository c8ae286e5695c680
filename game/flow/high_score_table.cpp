/*
 * Converts between the in-memory table and the file's 172 bytes, and keeps the table's order.
 * InsertHighScore places a new result. EncodeHighScoreTable lays out the eight 21-byte records and
 * has AppendChecksum add the CRC after them. DecodeHighScoreTable reads records back from a buffer
 * that holds at least the 168 table bytes.
 */
#include "game/flow/high_score_table.h"

#include <cstring>

namespace {

// The checksum comes from a bank, the way the file's own check computes it.
void AppendChecksum(HighScoreFileBytes& bytes) {
    // The 168 table bytes go into a temporary bank so that CrcBank covers exactly them. The bank
    // is freed before the CRC is stored.
    int bank = CreateBank(kHighScoreTableSize);
    PokeMemory(bank, 0, bytes.data(), kHighScoreTableSize);
    uint32_t crc = CrcBank(bank);
    FreeBank(bank);
    // Least significant byte first, at offsets 168 to 171.
    for (int32_t b = 0; b < 4; ++b) bytes[kHighScoreTableSize + b] = static_cast<uint8_t>(crc >> (8 * b));
}

}  // namespace

bool QualifiesForHighScores(const HighScoreTable& table, uint32_t score) {
    return score > table.entries[kHighScoreCount - 1].score;
}

int32_t InsertHighScore(HighScoreTable& table, const String& name, uint32_t score, int32_t waveNumber) {
    auto& e = table.entries;
    for (int32_t p = 0; p < kHighScoreCount; ++p) {
        // Equal scores are skipped, so a tie lands below. For example, with scores 500, 400, 400,
        // 300, a new 400 goes to index 3.
        if (e[p].score >= score) continue;
        // Shifts from the bottom up so that no entry is overwritten before it moves; the old
        // eighth entry is lost.
        for (int32_t i = kHighScoreCount - 1; i > p; --i) e[i] = e[i - 1];
        e[p].name = name;
        e[p].score = score;
        // Only the low 8 bits are kept: wave number 300 is stored as 44.
        e[p].wave = static_cast<uint8_t>(waveNumber & 0xFF);
        return p;
    }
    return -1;
}

HighScoreFileBytes EncodeHighScoreTable(const HighScoreTable& table) {
    HighScoreFileBytes bytes{};
    for (int32_t i = 0; i < kHighScoreCount; ++i) {
        const HighScoreEntry& entry = table.entries[i];
        uint8_t* record = bytes.data() + i * kHighScoreRecordSize;
        // Padded or cut to 15 characters. Exactly 15 bytes are copied, and byte 15 of the field is
        // the terminating 0.
        String name = StrPadRight(entry.name, kHighScoreNameLength);
        std::memcpy(record, name.Text(), kHighScoreNameLength);
        record[kHighScoreNameLength] = 0;
        // Score in bytes 16 to 19, little-endian; the wave follows at byte 20.
        for (int32_t b = 0; b < 4; ++b) record[16 + b] = static_cast<uint8_t>(entry.score >> (8 * b));
        record[20] = entry.wave;
    }
    AppendChecksum(bytes);
    return bytes;
}

HighScoreFileBytes DefaultHighScoreFile() {
    HighScoreFileBytes bytes{};
    AppendChecksum(bytes);
    return bytes;
}

HighScoreTable DecodeHighScoreTable(const uint8_t* bytes) {
    HighScoreTable table;
    for (int32_t i = 0; i < kHighScoreCount; ++i) {
        const uint8_t* record = bytes + i * kHighScoreRecordSize;
        // One byte more than the 16-byte field, all zero, so the name ends even when the field
        // holds no 0 byte.
        char name[17] = {};
        std::memcpy(name, record, 16);
        HighScoreEntry& entry = table.entries[i];
        entry.name = name;
        entry.score =
            uint32_t(record[16]) | uint32_t(record[17]) << 8 | uint32_t(record[18]) << 16 | uint32_t(record[19]) << 24;
        entry.wave = record[20];
    }
    return table;
}
