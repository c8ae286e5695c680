/*
 * Checks the per-process private temporary directory: it is made once under $TMPDIR with
 * owner-only permissions and a trailing slash, removal deletes everything inside it, and unique
 * files in it are empty and carry a KSX prefix. The fixture points TMPDIR at a fresh base for each
 * test and removes the private directory on both sides of the test. Forked children check three
 * more things: a normal exit leaves nothing, and a later run clears a killed run's directory but
 * spares live runs, links and other names. A forked child also gets its own directory.
 */
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "platform/os/temp_dir.h"
#include "tests/support/temp_dir.h"

namespace {

// Points $TMPDIR at a fresh directory for one test and puts everything back afterwards.
class PrivateTempDirTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* old = std::getenv("TMPDIR");
        hadTmpDir_ = old != nullptr;
        // Whether TMPDIR existed is kept apart from its value, so TearDown can unset it rather
        // than set it to an empty string.
        oldTmpDir_ = old ? old : "";
        // PrivateTempDir returns the same path on later calls, so an earlier directory has to go
        // before TMPDIR changes; otherwise the next call would hand back the old location instead
        // of one under base_.
        os::RemovePrivateTempDir();
        setenv("TMPDIR", base_.path().c_str(), 1);
    }
    void TearDown() override {
        // Removing before TMPDIR is restored means the next test cannot inherit this test's
        // directory.
        os::RemovePrivateTempDir();
        if (hadTmpDir_) {
            setenv("TMPDIR", oldTmpDir_.c_str(), 1);
        } else {
            unsetenv("TMPDIR");
        }
    }
    kxtest::TempDir base_;
    bool hadTmpDir_ = false;
    std::string oldTmpDir_;
};

TEST_F(PrivateTempDirTest, IsMadeOncePrivatelyUnderTmpDir) {
    std::string dir = os::PrivateTempDir();
    ASSERT_FALSE(dir.empty());
    EXPECT_EQ(dir.back(), '/');
    // rfind(prefix, 0) == 0 is a starts-with test; the added slash requires the directory to lie
    // inside base rather than merely share its name prefix.
    EXPECT_EQ(dir.rfind(base_.path().string() + "/", 0), 0u);
    struct stat st;
    ASSERT_EQ(stat(dir.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    // Only the permission bits are compared, and they must be exactly read, write and search for
    // the owner.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(os::PrivateTempDir(), dir);
}

TEST_F(PrivateTempDirTest, RemovalTakesEverythingInsideAndANewOneFollows) {
    std::string dir = os::PrivateTempDir();
    std::filesystem::create_directories(dir + "deep/er");
    std::ofstream(dir + "deep/er/file.bin") << "x";
    // The unique file lives inside the private directory, so the removal below must take it too.
    std::string unique = os::CreateUniqueTempFile();
    os::RemovePrivateTempDir();
    EXPECT_FALSE(std::filesystem::exists(dir));
    EXPECT_FALSE(std::filesystem::exists(unique));
    std::string again = os::PrivateTempDir();
    EXPECT_FALSE(again.empty());
    // The new directory gets a new name instead of reusing the removed one.
    EXPECT_NE(again, dir);
}

TEST_F(PrivateTempDirTest, UniqueFilesAreEmptyAndStartWithKSX) {
    std::string a = os::CreateUniqueTempFile();
    std::string b = os::CreateUniqueTempFile();
    ASSERT_FALSE(a.empty());
    EXPECT_NE(a, b);
    std::string dir = os::PrivateTempDir();
    for (const std::string& path : {a, b}) {
        EXPECT_EQ(path.rfind(dir + "KSX", 0), 0u) << path;
        // Nine characters follow the directory: the three-letter prefix plus six more.
        EXPECT_EQ(path.size(), dir.size() + 9);
        EXPECT_EQ(std::filesystem::file_size(path), 0u);
    }
}

// A child process that makes its private directory with a file in it and sends back the
// directory's path; then it ends as a fatal error ends the program, or waits to be killed.
struct ChildRun {
    // pid stays -1 if the pipe cannot be made, and dir stays empty if the child sent nothing.
    pid_t pid = -1;
    std::string dir;
};
ChildRun StartChild(bool exits) {
    ChildRun run;
    int fds[2];
    if (pipe(fds) != 0) return run;
    run.pid = fork();
    if (run.pid == 0) {
        close(fds[0]);
        std::string dir = os::PrivateTempDir();
        std::ofstream(dir + "left.tmp") << "x";
        os::CreateUniqueTempFile();
        // The path goes out before the child exits or pauses, so the parent learns it even from a
        // child about to be killed.
        ssize_t ignored = write(fds[1], dir.data(), dir.size());
        (void)ignored;
        close(fds[1]);
        // std::exit runs exit handlers, unlike _Exit, and the test expects that path to remove the
        // directory.
        if (exits) std::exit(1);
        pause();  // until killed
        // This is reached only if pause returns; _Exit skips the handlers.
        std::_Exit(0);
    }
    // The parent closes its own write end so that read returns 0, not blocking forever, if the
    // child dies without writing.
    close(fds[1]);
    char buffer[4096];
    // The read happens only after a successful fork; it blocks until the child writes the path or
    // closes the pipe.
    ssize_t n = run.pid > 0 ? read(fds[0], buffer, sizeof buffer) : 0;
    close(fds[0]);
    if (n > 0) run.dir.assign(buffer, std::size_t(n));
    return run;
}

TEST_F(PrivateTempDirTest, AProgramThatExitsLeavesNothingBehind) {
    ChildRun child = StartChild(true);
    ASSERT_GT(child.pid, 0);
    int status = 0;
    ASSERT_EQ(waitpid(child.pid, &status, 0), child.pid);
    ASSERT_FALSE(child.dir.empty());
    EXPECT_FALSE(std::filesystem::exists(child.dir));
    // An empty base shows that the file written inside and the unique file went with the
    // directory.
    EXPECT_TRUE(std::filesystem::is_empty(base_.path()));
}

// A run killed before it could clean up leaves its directory; the next run removes it, but
// not the directory of a run still going, a link, or a name of another kind.
TEST_F(PrivateTempDirTest, DirectoriesOfKilledRunsAreRemovedByTheNext) {
    ChildRun child = StartChild(false);
    ASSERT_GT(child.pid, 0);
    // SIGKILL cannot be handled, so the child's directory and left.tmp stay behind.
    kill(child.pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child.pid, &status, 0), child.pid);
    const std::string killedDir = child.dir;
    ASSERT_TRUE(std::filesystem::exists(killedDir + "left.tmp"));

    const std::filesystem::path base = base_.path();
    const std::string dead = std::to_string(child.pid);
    // This name carries the pid of a process still running (this test's parent), so it must be
    // taken for a live run and kept.
    std::filesystem::create_directory(base / ("kestrix-" + std::to_string(getppid()) + "-alive1"));
    kxtest::TempDir elsewhere;
    std::ofstream(elsewhere.path() / "keep.txt") << "x";
    // The link carries the dead child's pid but points elsewhere; keep.txt surviving shows the
    // sweep did not follow it.
    std::filesystem::create_directory_symlink(elsewhere.path(), base / ("kestrix-" + dead + "-link01"));
    std::filesystem::create_directory(base / "kestrix-other");

    // The sweep is checked only after a fresh directory has been made.
    os::RemovePrivateTempDir();
    std::string fresh = os::PrivateTempDir();
    ASSERT_FALSE(fresh.empty());
    EXPECT_FALSE(std::filesystem::exists(killedDir));
    EXPECT_TRUE(std::filesystem::is_directory(base / ("kestrix-" + std::to_string(getppid()) + "-alive1")));
    EXPECT_TRUE(std::filesystem::exists(elsewhere.path() / "keep.txt"));
    EXPECT_TRUE(std::filesystem::is_directory(base / "kestrix-other"));
    EXPECT_TRUE(std::filesystem::is_directory(fresh));
}

TEST_F(PrivateTempDirTest, AForkedChildLeavesItsParentsDirectoryAlone) {
    std::string dir = os::PrivateTempDir();
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::string own = os::PrivateTempDir();  // a child gets a directory of its own
        // Exit status 2 marks failure; the parent checks WEXITSTATUS for 0.
        std::exit(own != dir && !own.empty() ? 0 : 2);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // The child's exit removed only its own directory.
    EXPECT_TRUE(std::filesystem::is_directory(dir));
}

}  // namespace
