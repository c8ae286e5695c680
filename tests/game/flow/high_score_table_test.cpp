/*
 * Checks the table logic that involves no files. That covers how QualifiesForHighScores and
 * InsertHighScore place a score, and how a table is encoded and decoded. The encoded file has
 * eight 21-byte entries, each a 16-byte name, a 4-byte little-endian score and one wave byte.
 * Those 168 bytes are followed by their zlib CRC-32 in four little-endian bytes, at offsets 168 to
 * 171.
 */
#include "game/flow/high_score_table.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Names are p0, p1 and so on for the given scores; any places not given keep their default
// entries.
HighScoreTable TableOf(const std::vector<uint32_t>& scores) {
    HighScoreTable table;
    for (size_t i = 0; i < scores.size(); ++i) {
        table.entries[i].name = ("p" + std::to_string(i)).c_str();
        table.entries[i].score = scores[i];
    }
    return table;
}

struct Insertion {
    const char* what;
    std::vector<uint32_t> before;
    uint32_t score;
    // Otherwise, the place where the new entry is expected to land.
    int32_t place;  // -1: the table stays as it was
};

TEST(HighScoreTable, InsertionKeepsTheEightBestAndPutsTiesBelow) {
    const Insertion cases[] = {
        {"zero never enters the default table", {}, 0, -1},
        {"one point tops the default table", {}, 1, 0},
        {"equal to the eighth does not enter", {80, 70, 60, 50, 40, 30, 20, 10}, 10, -1},
        {"one above the eighth replaces it", {80, 70, 60, 50, 40, 30, 20, 10}, 11, 7},
        {"equal to an entry goes below it", {80, 70, 60, 50, 40, 30, 20, 10}, 50, 4},
        {"above the first goes first", {80, 70, 60, 50, 40, 30, 20, 10}, 81, 0},
        {"compared unsigned", {0x80000000u, 5, 4, 3, 2, 1, 1, 1}, 0x90000000u, 0},
    };
    for (const Insertion& c : cases) {
        SCOPED_TRACE(c.what);
        HighScoreTable table = TableOf(c.before);
        const HighScoreTable before = table;
        EXPECT_EQ(QualifiesForHighScores(table, c.score), c.place >= 0);
        EXPECT_EQ(InsertHighScore(table, "new", c.score, 3), c.place);
        // Entries above the place stay where they were, the place holds the new entry, and
        // everything below moves down one, so the old eighth entry drops out.
        for (int32_t i = 0; i < kHighScoreCount; ++i) {
            const HighScoreEntry& e = table.entries[i];
            if (c.place < 0 || i < c.place) {
                EXPECT_EQ(e.score, before.entries[i].score);
                EXPECT_EQ(e.name, before.entries[i].name);
            } else if (i == c.place) {
                EXPECT_EQ(e.score, c.score);
                EXPECT_EQ(e.name, "new");
                EXPECT_EQ(e.wave, 3);
            } else {
                EXPECT_EQ(e.score, before.entries[i - 1].score) << "moved one place down";
                EXPECT_EQ(e.name, before.entries[i - 1].name);
            }
        }
    }
}

TEST(HighScoreTable, WaveIsStoredAsItsLowEightBits) {
    HighScoreTable table;
    InsertHighScore(table, "deep", 100, 257);
    // 257 is 256 + 1, so only the 1 is kept.
    EXPECT_EQ(table.entries[0].wave, 1);
}

TEST(HighScoreTable, DefaultTableIsZerosAndTheirCrc) {
    const HighScoreFileBytes bytes = DefaultHighScoreFile();
    const std::vector<uint8_t> zeros(kHighScoreTableSize, 0);
    EXPECT_TRUE(std::equal(zeros.begin(), zeros.end(), bytes.begin()));
    const uint32_t crc = uint32_t(crc32(0, zeros.data(), kHighScoreTableSize));
    // The top byte is widened to uint32_t before shifting it by 24, so the result stays unsigned.
    EXPECT_EQ(bytes[168] | bytes[169] << 8 | bytes[170] << 16 | uint32_t(bytes[171]) << 24, crc);
    const HighScoreTable table = DecodeHighScoreTable(bytes.data());
    EXPECT_EQ(table.entries[7].name, "");
    EXPECT_EQ(table.entries[7].score, 0u);
    EXPECT_EQ(table.entries[7].wave, 0);
}

TEST(HighScoreTable, FileLayoutAndBothReadingsAgree) {
    HighScoreTable table;
    // A wave of 0x1FF is stored as its low byte, 0xFF.
    InsertHighScore(table, "ends in space ", 0x01020304u, 0x1FF);
    InsertHighScore(table, "a name longer than fifteen", 7, 0);
    const HighScoreFileBytes bytes = EncodeHighScoreTable(table);
    ASSERT_EQ(bytes.size(), 172u);
    // A 14-character name is padded with spaces to 15 and ended with a NUL in the 16-byte field.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data()), 16), std::string("ends in space  \0", 16));
    // The score 0x01020304 is stored low byte first: 0x04 at offset 16 and 0x01 at offset 19. The
    // wave byte is at offset 20.
    EXPECT_EQ(bytes[16], 0x04);
    EXPECT_EQ(bytes[19], 0x01);
    EXPECT_EQ(bytes[20], 0xFF);
    // The second entry starts at offset 21; a longer name is cut to its first 15 characters,
    // followed by a NUL.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data()) + 21, 16), std::string("a name longer t\0", 16));

    const HighScoreTable read = DecodeHighScoreTable(bytes.data());
    EXPECT_EQ(read.entries[0].name, "ends in space  ") << "added spaces stay when read back";
    EXPECT_EQ(read.entries[0].score, 0x01020304u);
    EXPECT_EQ(read.entries[0].wave, 0xFF);
    EXPECT_EQ(read.entries[1].name, "a name longer t");
    // An empty name was written as fifteen spaces, so it reads back as fifteen spaces.
    EXPECT_EQ(read.entries[2].name, "               ");
    EXPECT_EQ(read.entries[2].score, 0u);
}

TEST(HighScoreTable, ScreenReadingStopsANameAtSixteenBytes) {
    uint8_t bytes[kHighScoreTableSize] = {};
    // Sixteen letters with no NUL after them: the decoder stops at the end of the name field
    // instead of reading into the score byte.
    for (int i = 0; i < 16; ++i) bytes[i] = 'x';
    bytes[16] = 9;
    EXPECT_EQ(DecodeHighScoreTable(bytes).entries[0].name, "xxxxxxxxxxxxxxxx");
    EXPECT_EQ(DecodeHighScoreTable(bytes).entries[0].score, 9u);
}

}  // namespace
