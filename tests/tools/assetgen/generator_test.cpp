// zv-assetgen itself: the same bytes on every run, a review sheet on request, and
// clear failures.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

// The test process's environment, passed unchanged to each spawned program.
extern char** environ;

namespace {

namespace fs = std::filesystem;

const std::string Bin = KX_BIN_DIR;

// Runs a program with its output thrown away; returns its exit code (-1 if it did not exit).
int RunProgram(std::vector<std::string> args) {
    // argv points into the strings of `args`, which is held by value and lives until RunProgram
    // returns.
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Descriptors 1 and 2 of the child are reopened on /dev/null, so its stdout and stderr are
    // discarded.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid;
    // posix_spawn does not search PATH, so argv[0] must be a full path such as Bin +
    // "/zv-assetgen".
    int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    // A program killed by a signal gives -1, the same as one that could not be started.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Slurp(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

TEST(AssetGenerator, AnotherRunMakesTheSamePackByteForByteAndTheReviewSheet) {
    kxtest::TempDir dir;
    fs::path out = dir.path() / "assets", pack = dir.path() / "ZV.ZPK", sheet = dir.path() / "sheet.png";
    // One run makes the assets folder, the review sheet and, through the kxpack tool, a pack.
    ASSERT_EQ(RunProgram({Bin + "/zv-assetgen", out.string(), "--sheet", sheet.string(), "--pack", Bin + "/kxpack",
                          pack.string()}),
              0);
    // The pack the build made in the binary directory is the reference that the fresh pack must
    // match byte for byte.
    std::string built = Slurp(Bin + "/ZV.ZPK");
    ASSERT_FALSE(built.empty());
    EXPECT_TRUE(Slurp(pack) == built) << "the pack differs from the build's";
    // The first 8 bytes of any PNG file are its fixed signature.
    EXPECT_EQ(Slurp(sheet).substr(0, 8), std::string("\x89PNG\r\n\x1a\n"));
    for (const auto& e : fs::directory_iterator(out))
        EXPECT_NE(e.path().extension(), ".part") << "a half-written file was left: " << e.path();
}

TEST(AssetGenerator, FailsClearlyOnBadUse) {
    kxtest::TempDir dir;
    std::ofstream(dir.file("plainfile")) << "x";
    // Exit codes expected: 2 for bad usage, 1 when the output folder cannot be made, 0 for --help.
    EXPECT_EQ(RunProgram({Bin + "/zv-assetgen"}), 2);                                  // no folder
    EXPECT_EQ(RunProgram({Bin + "/zv-assetgen", dir.file("a"), "--colour"}), 2);       // unknown option
    // A path under a regular file can never become a directory.
    EXPECT_EQ(RunProgram({Bin + "/zv-assetgen", dir.file("plainfile") + "/sub"}), 1);  // folder cannot be made
    EXPECT_EQ(RunProgram({Bin + "/zv-assetgen", "--help"}), 0);
    // The run with the unknown option must not have created its folder.
    EXPECT_FALSE(fs::exists(dir.file("a")));
}

}  // namespace
