// Replays: the text format, refusing damaged files, recording input through the engine,
// playing it back to the same game, the frame trace, and the recorded games kept in
// tests/data/game.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "game/play/enemies.h"
#include "game/play/game_state.h"
#include "game/play/replay.h"
#include "game/play/shots.h"
#include "game/play/trace.h"
#include "tests/game/play/play_fixture.h"
#include "tests/support/temp_dir.h"

using namespace playtest;

namespace {

// Reads the whole file in binary mode, so line endings stay as written.
std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteText(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// What a finished game is judged by.
struct Outcome {
    // The fields compared after a game: score, lives, wave, charge, enemy counts, the four kill
    // counts and the last pass number seen.
    uint32_t score;
    int32_t lives, waveNumber, charge, enemyCount, enemiesKilled;
    uint32_t kills[4];
    uint32_t passes;

    // The defaulted comparison lets EXPECT_EQ compare whole outcomes field by field.
    bool operator==(const Outcome&) const = default;
};

// Prints an outcome in the same brace order as the table of kept games, so a failing value can be
// copied into it.
std::ostream& operator<<(std::ostream& o, const Outcome& r) {
    return o << "{" << r.score << ", " << r.lives << ", " << r.waveNumber << ", " << r.charge << ", " << r.enemyCount
             << ", " << r.enemiesKilled << ", {" << r.kills[0] << ", " << r.kills[1] << ", " << r.kills[2] << ", "
             << r.kills[3] << "}, " << r.passes << "}";
}

// A snapshot of gGame at the moment of the call, tagged with the pass count the caller kept.
Outcome OutcomeNow(uint32_t passes) {
    const GameState& g = gGame;
    return Outcome{g.score,
                   g.lives,
                   g.waveNumber,
                   g.charge,
                   g.enemyCount,
                   g.enemiesKilled,
                   {g.killCounts[0], g.killCounts[1], g.killCounts[2], g.killCounts[3]},
                   passes};
}

class Replays : public PlayFixture {
protected:
    // Plays the replay's input from this point with its seed; the outcome at the end.
    Outcome PlayBack(const Replay& replay) {
        // The seed is set before the events are queued and the loop starts, so the game draws the
        // same numbers as when it was recorded.
        SeedRandom(replay.seed);
        ScheduleInputEvents(replay.events);
        uint32_t passes = 0;
        // No pass limit is given, so the game runs until the replay's own input ends it.
        PlayGame([&](uint32_t pass) { passes = pass; });
        return OutcomeNow(passes);
    }
};

// A player that keeps under the nearest enemy, fires whenever it can and steps away from
// enemy shots about to land. Its keys go in as scripted input, so a recording of them is
// a replay of its game.
class Bot {
public:
    // quitAtWave: Escape once that wave is reached (-1 never); dodging off makes a short game.
    Bot(int32_t quitAtWave, bool dodging) : quitAtWave_(quitAtWave), dodging_(dodging) {}

    // Every key is scheduled for the next engine frame, after the pass that decided it.
    void Pass(uint32_t pass) {
        const uint64_t next = GetEngineFrame() + 1;
        const Player& p = gGame.player;
        // Escape is scheduled once, twenty frames ahead; from then on, and whenever the cannon is
        // not alive, the bot only releases its movement key.
        if (quitAtWave_ >= 0 && gGame.waveNumber >= quitAtWave_ && !quitting_) {
            quitting_ = true;
            Key(next + 20, kKeyEscape, true);
            return;
        }
        if (quitting_ || p.state != kPlayerAlive) {
            Steer(next, 0);
            return;
        }
        Steer(next, dodging_ ? Dodge(p, Chase(p)) : Chase(p));
        // Space goes down on one pass and up on the next, so each shot is a one-frame tap, and a
        // new tap needs charge and an enemy in line.
        if (fireDown_) {
            Key(next, kKeySpace, false);
            fireDown_ = false;
        } else if (gGame.charge > 0 && Lined(p)) {
            Key(next, kKeySpace, true);
            fireDown_ = true;
        }
    }

private:
    // Schedules one key event at a given engine frame.
    static void Key(uint64_t frame, uint32_t key, bool down) {
        ScheduleAt(frame, down ? os::test::EventKind::KeyDown : os::test::EventKind::KeyUp, int(key));
    }

    // -1 left, 1 right, 0 stay.
    void Steer(uint64_t frame, int32_t want) {
        // Sends nothing when the wanted direction is already held; otherwise it releases the held
        // key before pressing the new one.
        if (want == held_) return;
        if (held_) Key(frame, held_ < 0 ? kKeyLeft : kKeyRight, false);
        if (want) Key(frame, want < 0 ? kKeyLeft : kKeyRight, true);
        held_ = want;
    }

    // Whether the cannon, moving `dir` for the coming frames, meets an enemy shot.
    static bool Threatened(const Player& p, int32_t dir) {
        // Looks ahead 24 frames: the cannon moves 25 pixels a frame in dir, kept within 25 to 775,
        // and each active enemy shot moves by its dx and dy; a gap under 42 across and 38 down
        // counts as a hit.
        for (const Shot& s : gShots) {
            if (!s.active || s.owner != kEnemyShot) continue;
            int32_t x = p.x;
            for (int32_t t = 1; t <= 24; ++t) {
                x = std::clamp(x + 25 * dir, 25, 775);
                const int32_t sx = s.x + s.dx * t, sy = s.y + s.dy * t;
                if (std::abs(sx - x) < 42 && std::abs(sy - p.y) < 38) return true;
            }
        }
        return false;
    }

    // A way out of the shots' path, preferring `wanted`; 2 when every way is threatened.
    static int32_t Dodge(const Player& p, int32_t wanted) {
        // Row wanted + 1 is the order tried: for -1 left, stay, right; for 0 stay, left, right;
        // for 1 right, stay, left. When all three are threatened, wanted is returned.
        const int32_t order[3][3] = {{-1, 0, 1}, {0, -1, 1}, {1, 0, -1}};
        for (int32_t dir : order[wanted + 1])
            if (!Threatened(p, dir)) return dir;
        return wanted;
    }

    static int32_t AimX(const Enemy& e) {
        if (e.mode != kModeMarching) return e.x;
        // A marching enemy is aimed at where it will be when a shot arriving 8 pixels a frame
        // reaches it from y 538; at y 138 that is 50 frames, so speed 2 with direction 0 leads x
        // by 100.
        const int32_t flight = (538 - e.y) / 8;
        return e.x + (e.direction == 0 ? 1 : -1) * e.speed * flight;
    }

    static int32_t Chase(const Player& p) {
        // Picks the living enemy whose aim point is nearest the cannon's x; within 15 pixels, or
        // with none alive, the cannon stays.
        int32_t best = -1, bestDistance = 1 << 30;
        for (int32_t i = 0; i < gGame.enemyCount; ++i) {
            const Enemy& e = gEnemies[i];
            if (e.state != kEnemyAlive) continue;
            const int32_t d = std::abs(AimX(e) - p.x);
            if (d < bestDistance) {
                bestDistance = d;
                best = i;
            }
        }
        if (best < 0 || bestDistance < 15) return 0;
        return AimX(gEnemies[best]) > p.x ? 1 : -1;
    }

    // An enemy counts as lined up when its aim point is within 30 pixels of the cannon.
    static bool Lined(const Player& p) {
        for (int32_t i = 0; i < gGame.enemyCount; ++i) {
            const Enemy& e = gEnemies[i];
            if (e.state == kEnemyAlive && std::abs(AimX(e) - p.x) < 30) return true;
        }
        return false;
    }

    int32_t quitAtWave_;
    bool dodging_;
    int32_t held_ = 0;
    bool fireDown_ = false;
    bool quitting_ = false;
};

}  // namespace

// The text mixes CRLF and LF line endings, a blank line, comments and padded fields, and a seed
// that fits only unsigned 32 bits.
TEST(ReplayFormat, ReadsEveryRecordKindCommentsAndBlankLines) {
    Replay r;
    std::string error;
    ASSERT_TRUE(
        ParseReplay("# made by hand\r\nseed 4000000000\n\n"
                    "10 down 32\n11 up 32\n12 move 400 300\n13 press 1\n14 release 3\n"
                    "15 wheel -2\n  16   close  \n# done\n",
                    r, error))
        << error;
    EXPECT_EQ(r.seed, 4000000000u);
    ASSERT_EQ(r.events.size(), 7u);
    EXPECT_EQ(r.events[0].frame, 10u);
    EXPECT_EQ(r.events[0].kind, InputEventKind::KeyDown);
    EXPECT_EQ(r.events[0].a, 32);
    EXPECT_EQ(r.events[2].kind, InputEventKind::PointerMove);
    EXPECT_EQ(r.events[2].b, 300);
    EXPECT_EQ(r.events[4].kind, InputEventKind::ButtonRelease);
    EXPECT_EQ(r.events[5].a, -2);
    EXPECT_EQ(r.events[6].kind, InputEventKind::Close);
    // Each parsed event is formatted alone and parsed back, and every field must survive the round
    // trip.
    for (const InputEvent& e : r.events) {
        Replay again;
        ASSERT_TRUE(ParseReplay("seed 1\n" + FormatReplayEvent(e) + "\n", again, error)) << error;
        ASSERT_EQ(again.events.size(), 1u);
        EXPECT_EQ(again.events[0].frame, e.frame);
        EXPECT_EQ(again.events[0].kind, e.kind);
        EXPECT_EQ(again.events[0].a, e.a);
        EXPECT_EQ(again.events[0].b, e.b);
    }
}

// Each damaged text must be refused with its line number in the error, or, without any seed line,
// with the phrase about the missing seed.
TEST(ReplayFormat, RefusesDamagedFilesNamingTheLine) {
    struct Case {
        const char* text;
        const char* where;
    } cases[] = {
        {"", "no \"seed S\""},
        {"# only a comment\n", "no \"seed S\""},
        {"10 down 32\n", "line 1"},
        {"seed\n", "line 1"},
        {"seed -1\n", "line 1"},
        {"seed 4294967296\n", "line 1"},
        {"seed 12x\n", "line 1"},
        {"seed 1\n10 down 256\n", "line 2"},
        {"seed 1\n10 down\n", "line 2"},
        {"seed 1\n10 down 32 7\n", "line 2"},
        {"seed 1\n0 down 32\n", "line 2"},
        {"seed 1\nx down 32\n", "line 2"},
        {"seed 1\n10 jump\n", "line 2"},
        {"seed 1\n10 press 4\n", "line 2"},
        {"seed 1\n10 move 5\n", "line 2"},
        {"seed 1\n10 move -5 5\n", "line 2"},
        {"seed 1\n10\n", "line 2"},
        {"seed 1\n10 close\n12 mo", "line 3"},  // cut off while being written
        {"seed 1\n99999999999999999999999 close\n", "line 2"},
    };
    // Covered: seeds missing, negative, over 32 bits or with trailing junk; key 256; too few or
    // too many fields; frame 0; an unknown word; button 4; negative coordinates; a frame number
    // too large.
    for (const Case& c : cases) {
        Replay r;
        std::string error;
        EXPECT_FALSE(ParseReplay(c.text, r, error)) << c.text;
        EXPECT_NE(error.find(c.where), std::string::npos) << c.text << " -> " << error;
    }
}

TEST(ReplayFormat, UnreadableAndBinaryFilesAreRefused) {
    kxtest::TempDir dir;
    Replay r;
    std::string error;
    EXPECT_FALSE(ReadReplayFile(dir.file("missing.zvr"), r, error));
    EXPECT_NE(error.find("cannot open"), std::string::npos);
    // Seven text bytes then a NUL and two control bytes, ten bytes in all; the explicit length
    // keeps the NUL in the string.
    WriteText(dir.file("binary.zvr"), std::string("seed 1\n\0\x01\x02", 10));
    EXPECT_FALSE(ReadReplayFile(dir.file("binary.zvr"), r, error));
    EXPECT_NE(error.find("not a text file"), std::string::npos);
}

TEST(ReplayStart, ADamagedReplayIsRefusedAndLeavesANormalStart) {
    kxtest::TempDir dir;
    WriteText(dir.file("bad.zvr"), "seed 5\n10 fly 3\n");
    std::string error;
    // The three names follow the order used below: recording, replay to play, trace. A refused
    // replay names its path and line in the error.
    EXPECT_FALSE(PrepareRunFiles({"", dir.file("bad.zvr"), ""}, error));
    EXPECT_NE(error.find(dir.file("bad.zvr") + ": line 2"), std::string::npos) << error;
    // After the refusal nothing is replayed: the given seed comes back unchanged and no input
    // events are queued.
    EXPECT_EQ(BeginReplayOrRecording(777), 777u);
    EndReplayOrRecording();
    EXPECT_EQ(os::test::PendingScriptEvents(), 0u);
}

// A plain test with no fixture, so it sets the globals it needs and restores the enemy and shot it
// changed at the end.
TEST(ReplayTrace, OneLineHasTheFieldsInOrder) {
    gGame = GameState{};
    gGame.score = 77;
    gGame.player.x = 400;
    gEnemies[24].x = -3;
    gShots[29] = Shot{};
    gShots[29].active = 1;
    gShots[29].y = 123;
    char line[4096];
    FormatTraceLine(5, 9, line, sizeof line);
    std::istringstream in(line);
    std::vector<long long> v;
    for (long long n; in >> n;) v.push_back(n);
    // 10 game fields, 6 player fields, 4 more, 4 for each of 25 enemies, 3 more and 4 for each of
    // 30 shots: 243 numbers.
    ASSERT_EQ(v.size(), 10u + 6u + 4u + 25u * 4u + 3u + 30u * 4u);
    EXPECT_EQ(v[0], 5);
    EXPECT_EQ(v[1], 9);
    EXPECT_EQ(v[2], 77);
    EXPECT_EQ(v[3], 3);
    EXPECT_EQ(v[10], 400);
    // Enemy 24's block begins after the first 20 numbers and 24 blocks of 4; its third number
    // holds the x set above.
    EXPECT_EQ(v[20 + 24 * 4 + 2], -3);
    EXPECT_EQ(v.back(), 123);
    // No double space anywhere, so single spaces alone separate the fields.
    EXPECT_EQ(std::string(line).find("  "), std::string::npos);
    gEnemies[24] = Enemy{};
    gShots[29] = Shot{};
}

TEST_F(Replays, ARecordedGamePlaysBackToTheSameGameAndTheSameTrace) {
    kxtest::TempDir dir;
    const std::string recording = dir.file("game.zvr"), trace1 = dir.file("one.trace"), trace2 = dir.file("two.trace");
    const uint64_t startFrame = GetEngineFrame();

    std::string error;
    // Records the bot's input and writes a trace of the first run.
    ASSERT_TRUE(PrepareRunFiles({recording, "", trace1}, error));
    SeedRandom(BeginReplayOrRecording(4242));
    Bot bot(-1, true);
    uint32_t passes = 0;
    PlayGame(
        [&](uint32_t pass) {
            bot.Pass(pass);
            passes = pass;
        },
        600);
    const Outcome recorded = OutcomeNow(passes);
    EndReplayOrRecording();
    EXPECT_GT(recorded.score, 0u);

    // A second engine run from the same frame number, fed from the file.
    TearDown();
    SetUp();
    ASSERT_EQ(GetEngineFrame(), startFrame);
    ASSERT_TRUE(PrepareRunFiles({"", recording, trace2}, error)) << error;
    // The seed passed is 1, but playing back is expected to return the recorded seed, which the
    // equal outcomes rely on.
    SeedRandom(BeginReplayOrRecording(1));
    passes = 0;
    PlayGame([&](uint32_t pass) { passes = pass; }, 600);
    EndReplayOrRecording();
    // Empty names stop any recording, replay or trace before the next test.
    ASSERT_TRUE(PrepareRunFiles({}, error));
    EXPECT_EQ(OutcomeNow(passes), recorded);
    const std::string one = ReadText(trace1), two = ReadText(trace2);
    // The trace starts with the seed line, then one line for each pass.
    EXPECT_EQ(one.substr(0, one.find('\n')), "4242");
    EXPECT_EQ(std::count(one.begin(), one.end(), '\n'), 1 + int(recorded.passes));
    EXPECT_TRUE(one == two);
}

// The recorded games kept with the tests, and how each must end.
struct RecordedGame {
    const char* file;
    Outcome outcome;
};

class RecordedGames : public Replays, public testing::WithParamInterface<RecordedGame> {};

// Each kept file is played back from a fresh fixture, and its outcome must equal the table's.
TEST_P(RecordedGames, PlayBackToTheirRecordedEnd) {
    Replay replay;
    std::string error;
    ASSERT_TRUE(ReadReplayFile(kxtest::DataFile(std::string("game/") + GetParam().file), replay, error)) << error;
    EXPECT_EQ(PlayBack(replay), GetParam().outcome);
}

INSTANTIATE_TEST_SUITE_P(Kept, RecordedGames,
                         // Game over in wave 2 after 1139 passes; Escape on reaching wave 4 with every life left.
                         testing::Values(RecordedGame{"game_over.zvr", {827, 0, 1, 100, 10, 4, {0, 7, 6, 9}, 1139}},
                                         RecordedGame{"wave4.zvr", {1569, 3, 3, 100, 17, 0, {1, 7, 10, 14}, 1169}}),
                         [](const testing::TestParamInfo<RecordedGame>& info) {
                             // The test name is the file name up to its first dot.
                             std::string name = info.param.file;
                             return name.substr(0, name.find('.'));
                         });

// Makes the kept recordings again (run with --gtest_also_run_disabled_tests) and prints the
// outcome to put in the table above.
TEST_F(Replays, DISABLED_RecordKeptGames) {
    // Each job records one kept file with its seed, the wave to quit at and whether the bot
    // dodges.
    struct Job {
        const char* file;
        uint32_t seed;
        int32_t quitAtWave;
        bool dodging;
    } jobs[] = {{"game_over.zvr", 2026, -1, false}, {"wave4.zvr", 1313, 3, true}};
    for (const Job& job : jobs) {
        const std::string path = std::string(KX_TEST_DATA_DIR) + "/game/" + job.file;
        std::string error;
        // Errors are not checked here; the printed outcome is what gets read.
        PrepareRunFiles({path, "", ""}, error);
        SeedRandom(BeginReplayOrRecording(job.seed));
        Bot bot(job.quitAtWave, job.dodging);
        uint32_t passes = 0;
        PlayGame([&](uint32_t pass) {
            bot.Pass(pass);
            passes = pass;
        });
        EndReplayOrRecording();
        PrepareRunFiles({}, error);
        std::printf("%s: %s\n", job.file, (std::ostringstream() << OutcomeNow(passes)).str().c_str());
        // The engine is restarted between jobs so each recording starts from the same frame
        // number.
        TearDown();
        SetUp();
    }
}
