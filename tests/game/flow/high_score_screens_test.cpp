/*
 * Runs the name-entry screen and the table screen on the engine fixture, with scripted key presses
 * standing in for a player. SetUp loads the two fonts and the draw state that earlier screens
 * would have left. Enter restarts the fixture's frame count for each call, so a script's frame
 * numbers are counted from that entry's own first frame. Enter returns how many frames the screen
 * ran, and 0 means it never appeared. The results are checked in the bytes of HISCORES.DAT, in
 * gHighScores, or in back-buffer pictures compared with stored images.
 */
#include "game/flow/high_score_entry.h"
#include "game/flow/high_scores.h"

#include <fstream>
#include <iterator>

#include "tests/game/flow/flow_fixture.h"

namespace {

using namespace flowtest;

constexpr int kEnter = 13, kEscape = 27, kShift = 16;

class HighScoreScreens : public FlowScreens {
protected:
    void SetUp() override {
        FlowScreens::SetUp();
        // As the menu and the game-over screen leave them.
        gFonts.impact = LoadFont("Impact", ScaleY(10), 1, 0, 0);
        gFonts.verdana = LoadFont("Verdana", ScaleY(10), 1, 0, 0);
        SetDrawColor(255, 255, 255, 255);
        SelectFont(gFonts.verdana);
    }
    std::string StoredBytes() {
        std::ifstream in(dir_.file("HISCORES.DAT"), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Runs the name entry on the script; the frames it ran.
    uint64_t Enter(uint32_t score, int32_t wave, std::vector<ScriptEvent> script) {
        // Several Enter calls can run in one test, so the script offset is reset before each one.
        start_ = os::FrameNumber();
        Script(std::move(script));
        const uint64_t before = Frame();
        EnterHighScoreFor(score, wave);
        return Frame() - before;
    }
};

// Taps one letter every two frames, then the end key. For "NEW" from frame 2 that is N at 2, E at
// 4, W at 6 and the end key at 8, each let go one frame after it is pressed.
std::vector<ScriptEvent> TypeThenEnd(const char* letters, int endKey, uint64_t frame = 2) {
    std::vector<ScriptEvent> script;
    for (const char* c = letters; *c; ++c, frame += 2) Append(script, Tap(frame, *c));
    Append(script, Tap(frame, endKey));
    return script;
}

TEST_F(HighScoreScreens, TypedNameIsStoredInItsPlace) {
    CheckHighScoreFile();
    HighScoreTable table;
    InsertHighScore(table, "first", 1000, 0);
    InsertHighScore(table, "third", 300, 0);
    ASSERT_TRUE(SaveHighScores(table));

    // The typed capitals are stored in lower case, padded to fifteen characters, and the score of
    // 300 ties with "third", so it goes below it into place 2.
    EXPECT_GT(Enter(300, 12, TypeThenEnd("NEW", kEnter)), 0u);
    HighScoreTable stored;
    ASSERT_TRUE(ReadHighScoresForScreen(stored));
    EXPECT_EQ(stored.entries[0].name, "first          ");
    EXPECT_EQ(stored.entries[1].name, "third          ") << "an equal score goes below";
    EXPECT_EQ(stored.entries[2].name, "new            ");
    EXPECT_EQ(stored.entries[2].score, 300u);
    EXPECT_EQ(stored.entries[2].wave, 12);
    // The file is 172 bytes: eight entries of 21 bytes, which is 168, plus a four-byte checksum.
    EXPECT_EQ(StoredBytes().size(), 172u);
}

TEST_F(HighScoreScreens, ScoresThatDoNotQualifyAskForNothing) {
    CheckHighScoreFile();
    const std::string before = StoredBytes();
    EXPECT_EQ(Enter(0, 3, TypeThenEnd("X", kEnter)), 0u) << "zero never enters";

    HighScoreTable full;
    for (uint32_t s = 10; s <= 80; s += 10) InsertHighScore(full, "p", s, 0);
    ASSERT_TRUE(SaveHighScores(full));
    const std::string fullBytes = StoredBytes();
    // The table holds 80 down to 10, so a score of 10 only equals the eighth entry. The screen
    // runs zero frames and the file is not rewritten.
    EXPECT_EQ(Enter(10, 3, TypeThenEnd("X", kEnter)), 0u) << "equal to the eighth";
    EXPECT_EQ(StoredBytes(), fullBytes);
}

// Escape ends the entry the same way Enter does; a name is dropped only when nothing was typed.
TEST_F(HighScoreScreens, EscapeKeepsATypedNameButAnEmptyNameIsNotStored) {
    CheckHighScoreFile();
    const std::string empty = StoredBytes();
    Enter(50, 0, TypeThenEnd("", kEscape));
    EXPECT_EQ(StoredBytes(), empty);
    Enter(50, 0, TypeThenEnd("", kEnter));
    EXPECT_EQ(StoredBytes(), empty);
    Enter(50, 0, TypeThenEnd("ZED", kEscape));
    HighScoreTable stored;
    ASSERT_TRUE(ReadHighScoresForEntry(stored));
    EXPECT_EQ(stored.entries[0].name, "zed            ");
}

TEST_F(HighScoreScreens, UnsavedTableIsTheOneTheNextEntryAndTheScreenUse) {
    // Every write fails from here on, so both entries live only in the in-memory table.
    std::filesystem::remove(dir_.path());  // nothing can be written here
    ::testing::internal::CaptureStderr();
    CheckHighScoreFile();
    Enter(40, 0, TypeThenEnd("A", kEnter));
    Enter(90, 1, TypeThenEnd("B", kEnter));
    ::testing::internal::GetCapturedStderr();
    // The later score of 90 sorts above the earlier 40.
    EXPECT_STREQ(gHighScores.table.entries[0].name.Text(), "b");
    EXPECT_STREQ(gHighScores.table.entries[1].name.Text(), "a");
    start_ = os::FrameNumber();
    Script(Tap(3, kEscape));
    // With no file on disk, the screen uses the unsaved in-memory table. The Escape at frame 3
    // closes it.
    ShowHighScores();  // not the fatal missing-file error
    EXPECT_EQ(Frame(), 3u);
}

TEST_F(HighScoreScreens, TableScreen) {
    HighScoreTable table;
    // The largest 32-bit score and wave 255 show the widest values the table can hold.
    InsertHighScore(table, "Zelvorin", 4294967295u, 255);
    InsertHighScore(table, "trailing  ", 1200, 0);
    // This score ties with "trailing  ", so it is placed below it.
    InsertHighScore(table, "fifteen letters", 1200, 9);
    ASSERT_TRUE(SaveHighScores(table));
    SelectFont(gFonts.impact);
    kxtest::Picture shown;
    OnFrame([&shown](uint64_t frame) {
        // The picture is taken at frame 3, one frame before the Enter at frame 4 closes the
        // screen.
        if (frame == 3) shown = kxtest::BackBufferPicture(90, 150, 640, 420);
    });
    Script(Tap(4, kEnter));
    ShowHighScores();
    EXPECT_EQ(Frame(), 4u);
    EXPECT_TRUE(kxtest::MatchesGolden(shown, "game/flow/high_score_table.png"));
}

TEST_F(HighScoreScreens, NameEntryScreen) {
    CheckHighScoreFile();
    gBackground.image = LoadPackImage("ZV_Background0.jpg");
    SetImageSize(gBackground.image, 800, 600);
    kxtest::Picture shown;
    OnFrame([&shown](uint64_t frame) {
        // By frame 9 all three letters have been typed (at 3, 5 and 7), and the Enter at frame 10
        // has not happened yet.
        if (frame == 9) shown = kxtest::BackBufferPicture(150, 150, 500, 320);
    });
    // Shift is held only while A is tapped.
    std::vector<ScriptEvent> script = {{2, EventKind::KeyDown, kShift}};
    Append(script, Tap(3, 'A'));
    script.push_back({4, EventKind::KeyUp, kShift});
    Append(script, Tap(5, 'C'));
    Append(script, Tap(7, 'E'));
    Append(script, Tap(10, kEnter));
    Enter(500, 0, script);
    EXPECT_TRUE(kxtest::MatchesGolden(shown, "game/flow/name_entry.png"));
}

}  // namespace
