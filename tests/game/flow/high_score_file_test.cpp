/*
 * Checks how the high-score table is kept on disk. This covers the start-up check, SaveHighScores,
 * the two readers and the table screen's fatal error, each run in a fresh current directory. Files
 * are written byte by byte and compared with the output of EncodeHighScoreTable or
 * DefaultHighScoreFile. gHighScores is the shared in-memory state: its unsaved flag and its table
 * show what a failed write left behind. A write observer, cleared in TearDown, lets a test stop
 * the writer in a forked child after any numbered step.
 */
#include "game/flow/high_score_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <vector>

#include "game/flow/high_scores.h"
#include "tests/support/temp_dir.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A file that does not exist reads as an empty vector, because the stream fails and the iterator
// starts at its end.
Bytes FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

void PutFile(const std::string& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

Bytes AsBytes(const HighScoreFileBytes& b) { return Bytes(b.begin(), b.end()); }

// Two entries: for example 900 gives "ace" with 900 on wave 4 and "second" with 450 on wave 1.
HighScoreTable SampleTable(uint32_t best) {
    HighScoreTable table;
    InsertHighScore(table, "ace", best, 4);
    InsertHighScore(table, "second", best / 2, 1);
    return table;
}

// Every test runs in a fresh current directory with a fresh in-memory table.
class HighScoreFile : public ::testing::Test {
protected:
    void SetUp() override { gHighScores = HighScoreMemory{}; }
    void TearDown() override { SetHighScoreWriteObserver(nullptr); }

    kxtest::TempDir dir_{true};
    std::string file_ = dir_.file("HISCORES.DAT");
    // The writer's scratch name beside the real file. Every test that checks it expects it to be
    // gone once the writer returns.
    std::string temp_ = dir_.file("HISCORES.DAT.new");
};

TEST_F(HighScoreFile, MissingFileGetsTheDefaultTable) {
    CheckHighScoreFile();
    EXPECT_EQ(FileBytes(file_), AsBytes(DefaultHighScoreFile()));
    EXPECT_FALSE(std::filesystem::exists(temp_));
    // Writing the default table at start-up counts as saved.
    EXPECT_FALSE(gHighScores.unsaved);
}

TEST_F(HighScoreFile, WholeFileIsKept) {
    const Bytes stored = AsBytes(EncodeHighScoreTable(SampleTable(900)));
    PutFile(file_, stored);
    CheckHighScoreFile();
    EXPECT_EQ(FileBytes(file_), stored);
    EXPECT_EQ(gHighScores.table.entries[0].score, 900u);
}

TEST_F(HighScoreFile, DamagedFilesAreReplacedQuietly) {
    const Bytes good = AsBytes(EncodeHighScoreTable(SampleTable(900)));
    Bytes badChecksum = good;
    // Byte 16 is the low byte of the first entry's score, so flipping one bit there breaks the
    // stored checksum without changing the length.
    badChecksum[16] ^= 1;
    Bytes longer = good;
    longer.push_back(0);
    const struct {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"checksum mismatch", badChecksum},
        {"empty", {}},
        {"shorter than a checksum", {1, 2, 3}},
        {"one byte short", Bytes(good.begin(), good.end() - 1)},
        {"one byte long", longer},
        // The checksum of a short table matches, but it is not a table.
        {"short with a matching checksum", Bytes{0, 0, 0, 0}},
    };
    // The last case is four zero bytes. The CRC-32 of zero bytes of data is 0, so the checksum
    // matches and only the length shows that it is not a table.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PutFile(file_, c.bytes);
        ::testing::internal::CaptureStderr();
        CheckHighScoreFile();
        // The damaged file is replaced without printing anything.
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(FileBytes(file_), AsBytes(DefaultHighScoreFile()));
    }
}

TEST_F(HighScoreFile, SaveWritesExactlyTheTableAndLeavesNothingBeside) {
    CheckHighScoreFile();
    const HighScoreTable table = SampleTable(5000);
    EXPECT_TRUE(SaveHighScores(table));
    EXPECT_EQ(FileBytes(file_), AsBytes(EncodeHighScoreTable(table)));
    EXPECT_FALSE(std::filesystem::exists(temp_));

    // Both readers return the same entries. Names read back padded with spaces to fifteen
    // characters, so "ace" comes back with twelve trailing spaces.
    HighScoreTable entryView, screenView;
    ASSERT_TRUE(ReadHighScoresForEntry(entryView));
    ASSERT_TRUE(ReadHighScoresForScreen(screenView));
    for (int i = 0; i < kHighScoreCount; ++i) {
        EXPECT_EQ(entryView.entries[i].name, screenView.entries[i].name);
        EXPECT_EQ(entryView.entries[i].score, screenView.entries[i].score);
        EXPECT_EQ(entryView.entries[i].wave, screenView.entries[i].wave);
    }
    EXPECT_EQ(screenView.entries[0].name, "ace            ");
}

// Only a lower-case file exists, so the save replaces it in place and does not create an
// upper-case one beside it.
TEST_F(HighScoreFile, ExistingNameInOtherLetterCaseIsTheFileReplaced) {
    const std::string lower = dir_.file("hiscores.dat");
    PutFile(lower, AsBytes(DefaultHighScoreFile()));
    EXPECT_TRUE(SaveHighScores(SampleTable(70)));
    EXPECT_EQ(FileBytes(lower), AsBytes(EncodeHighScoreTable(SampleTable(70))));
    EXPECT_FALSE(std::filesystem::exists(file_));
    HighScoreTable screenView;
    ASSERT_TRUE(ReadHighScoresForScreen(screenView));
    EXPECT_EQ(screenView.entries[0].score, 70u);
}

// The writer killed after each of its steps (its buffered writes lost, as in a crash):
// the file is the old table until the rename, the new one after it, never anything else.
TEST_F(HighScoreFile, WriterKilledAtAnyStepLeavesOldOrNewTable) {
    const Bytes oldTable = AsBytes(EncodeHighScoreTable(SampleTable(100)));
    const HighScoreTable newTable = SampleTable(777);
    const Bytes newBytes = AsBytes(EncodeHighScoreTable(newTable));
    // Step 6 is the rename; steps 1 to 5 all happen before the real file changes.
    constexpr int kRenameStep = 6;
    for (int step = 1; step <= kRenameStep; ++step) {
        SCOPED_TRACE("killed after step " + std::to_string(step));
        PutFile(file_, oldTable);
        // Flushing before fork stops the child from writing out a second copy of the parent's
        // buffered output.
        std::fflush(nullptr);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Static so that the lambda can read it without capturing anything.
            static int killAt;
            killAt = step;
            SetHighScoreWriteObserver([](int32_t done) {
                if (done == killAt) raise(SIGKILL);
            });
            SaveHighScores(newTable);
            // _exit skips the exit handlers. If this line is reached, the observer never saw step
            // killAt, and the WIFSIGNALED check fails.
            _exit(3);  // the writer never got to that step
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "every step was reached";
        // For example, killed after step 3 the file still holds oldTable; killed after step 6 it
        // holds newBytes.
        EXPECT_EQ(FileBytes(file_), step < kRenameStep ? oldTable : newBytes);

        // The next run's check finds a whole table and the next save still works.
        CheckHighScoreFile();
        EXPECT_EQ(FileBytes(file_), step < kRenameStep ? oldTable : newBytes);
        EXPECT_TRUE(SaveHighScores(newTable));
        // A scratch file left by the killed writer must not get in the way of the next save, and
        // it must be gone afterwards.
        EXPECT_FALSE(std::filesystem::exists(temp_));
    }
}

TEST_F(HighScoreFile, FailedWriteKeepsTheOldFileAndTheNewTableInMemory) {
    const Bytes oldTable = AsBytes(EncodeHighScoreTable(SampleTable(100)));
    PutFile(file_, oldTable);
    // A directory already sits at the scratch name, so the writer cannot create its new file
    // there.
    std::filesystem::create_directory(temp_);  // the new file cannot be made
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(SaveHighScores(SampleTable(555)));
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("cannot write HISCORES.DAT"), std::string::npos) << err;
    // The failure is reported as a single line.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_EQ(FileBytes(file_), oldTable);
    // The new table stays in memory, marked unsaved, so it can still be saved later.
    EXPECT_TRUE(gHighScores.unsaved);
    EXPECT_EQ(gHighScores.table.entries[0].score, 555u);
}

// Made read-only with chmod a-w, in a writable folder: neither a new score nor the start-up
// check of a damaged file may replace it, even for root, whom the permission bits do not stop.
TEST_F(HighScoreFile, WriteProtectedTableStaysAsItIs) {
    namespace fs = std::filesystem;
    const Bytes good = AsBytes(EncodeHighScoreTable(SampleTable(100)));
    Bytes damaged = good;
    // Byte 3 lies in the first name, so the checksum no longer matches and the start-up check
    // tries to write the default table over the file.
    damaged[3] ^= 1;
    const struct {
        const char* what;
        Bytes stored;
        std::function<bool()> write;
        uint32_t bestInMemory;
    } cases[] = {
        {"a new score", good, [] { return SaveHighScores(SampleTable(555)); }, 555},
        {"a damaged table at start-up",
         damaged,
         [] {
             CheckHighScoreFile();
             // CheckHighScoreFile returns nothing, so success is read from the unsaved flag.
             return !gHighScores.unsaved;
         },
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(file_);
        PutFile(file_, c.stored);
        fs::permissions(file_, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                        fs::perm_options::remove);
        const fs::perms before = fs::status(file_).permissions();
        ::testing::internal::CaptureStderr();
        EXPECT_FALSE(c.write());
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("cannot write HISCORES.DAT"), std::string::npos) << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_EQ(FileBytes(file_), c.stored);
        // A failed write must not change the file's permission bits either.
        EXPECT_EQ(fs::status(file_).permissions(), before);
        EXPECT_FALSE(fs::exists(temp_));
        EXPECT_TRUE(gHighScores.unsaved);
        EXPECT_EQ(gHighScores.table.entries[0].score, c.bestInMemory);
    }
    // Writable again, it is replaced as usual.
    fs::permissions(file_, fs::perms::owner_write, fs::perm_options::add);
    EXPECT_TRUE(SaveHighScores(SampleTable(900)));
    EXPECT_EQ(FileBytes(file_), AsBytes(EncodeHighScoreTable(SampleTable(900))));
}

// A folder holding both spellings: every reader and the writer use the same one.
TEST_F(HighScoreFile, OneFileServesStartUpEntrySavingAndTheTableScreen) {
    const std::string other = dir_.file("hiscores.dat");
    const Bytes otherBytes = AsBytes(EncodeHighScoreTable(SampleTable(3)));
    PutFile(other, otherBytes);
    PutFile(file_, AsBytes(EncodeHighScoreTable(SampleTable(100))));
    CheckHighScoreFile();
    // When both spellings exist, the upper-case HISCORES.DAT is read (best score 100, not 3), and
    // the lower-case file is never touched.
    EXPECT_EQ(gHighScores.table.entries[0].score, 100u);
    ASSERT_TRUE(SaveHighScores(SampleTable(4242)));
    HighScoreTable entryView, screenView;
    ASSERT_TRUE(ReadHighScoresForEntry(entryView));
    ASSERT_TRUE(ReadHighScoresForScreen(screenView));
    EXPECT_EQ(entryView.entries[0].score, 4242u);
    EXPECT_EQ(screenView.entries[0].score, 4242u);
    EXPECT_EQ(FileBytes(other), otherBytes);
}

TEST_F(HighScoreFile, UnwritableDirectoryRunsOnTheTableInMemory) {
    // With the current directory removed, the check reports that the table is kept in memory only
    // and marks it unsaved with the default table.
    std::filesystem::remove(dir_.path());  // the current directory is gone: nothing can be made in it
    ::testing::internal::CaptureStderr();
    CheckHighScoreFile();
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("kept in memory only"), std::string::npos);
    EXPECT_TRUE(gHighScores.unsaved);
    EXPECT_EQ(gHighScores.table.entries[0].score, 0u);
}

TEST_F(HighScoreFile, TableScreenWithoutAnyTableIsFatal) {
    // In the threadsafe style the death test's child runs the test again from the start in a new
    // process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // No check or save has run in this fresh directory, so there is no table on disk and none in
    // memory, and the screen exits with status 1.
    EXPECT_EXIT(ShowHighScores(), ::testing::ExitedWithCode(1), "Unable to find highscores");
}

}  // namespace
