/*
 * Checks path-level file functions using the file table fixture from file_test_support. These
 * cover CRC-32 of texts, files and banks, file type and length queries, finding existing paths
 * written in other letter case, copying files, making, entering and removing directories, and
 * RunFile. Spit and Slurp write and read whole files without going through the engine, so engine
 * results are compared against what is really on disk. Count gives the number of file-table slots
 * in use. Names are relative, and the copy test expects the current directory to hold only what it
 * made.
 */
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <filesystem>
#include <set>
#include <string>

#include "tests/engine/util/file_test_support.h"

namespace {

using utiltest::Slurp;
using utiltest::Spit;
using FilePaths = utiltest::FileTableTest;

// 0xCBF43926 is the standard CRC-32 check value for the nine digits, and empty input gives 0.
// CrcBankPart covers the first n bytes, clamped to the bank's size. CrcBank covers all 12 bytes,
// including the three zeros after the digits, so it differs from the nine-byte value. Handle 0
// names no bank and gives 0.
TEST_F(FilePaths, ChecksumsAreTheStandardCrc32) {
    EXPECT_EQ(CrcString("123456789"), 0xCBF43926u);
    EXPECT_EQ(CrcString(""), 0u);
    Spit("digits.txt", "123456789");
    EXPECT_EQ(CrcFile("digits.txt"), 0xCBF43926u);
    EXPECT_EQ(CrcFile("missing.txt"), 0u);
    EXPECT_EQ(Count(), 0);  // CrcFile gives its slot back
    int bank = CreateBank(12);
    PokeMemory(bank, 0, "123456789", 9);
    EXPECT_EQ(CrcBankPart(bank, 9), 0xCBF43926u);
    EXPECT_EQ(CrcBankPart(bank, 500), CrcBank(bank));  // limited to the bank's size
    EXPECT_NE(CrcBank(bank), 0xCBF43926u);
    EXPECT_EQ(CrcBank(0), 0u);
}

// GetFileType answers 1 for a file, 2 for a directory and 0 for nothing. GetFileLength is 0 for
// both a directory and a missing path.
TEST_F(FilePaths, TypesAndLengths) {
    Spit("five.bin", "12345");
    std::filesystem::create_directory("folder");
    EXPECT_EQ(GetFileType("five.bin"), 1);
    EXPECT_EQ(GetFileType("folder"), 2);
    EXPECT_EQ(GetFileType("absent"), 0);
    EXPECT_EQ(GetFileLength("five.bin"), 5);
    EXPECT_EQ(GetFileLength("folder"), 0);
    EXPECT_EQ(GetFileLength("absent"), 0);
}

// Each part of a path is matched in any letter case against what exists. WriteString adds a zero
// byte, which is why "new" takes 4 bytes on disk. OpenDir, CrcFile, ChangeDir and RemoveFile all
// accept the other spellings too.
TEST_F(FilePaths, NamesInOtherLetterCaseAreFound) {
    std::filesystem::create_directory("Saves");
    Spit("Saves/HISCORES.DAT", "table");
    EXPECT_EQ(GetFileType("saves/hiscores.dat"), 1);
    EXPECT_EQ(GetFileLength("SAVES/HiScores.Dat"), 5);
    int h = OpenFileUpdate("saves/hiscores.dat");
    ASSERT_NE(h, 0);
    EXPECT_EQ(GetFileName(h), "saves/hiscores.dat");  // the name it was opened with
    CloseFile(h);
    // Rewriting under other letters replaces the one file instead of adding a second.
    h = OpenFileWrite("saves/hiscores.dat");
    WriteString(h, "new");
    CloseFile(h);
    EXPECT_EQ(Slurp("Saves/HISCORES.DAT"), std::string("new\0", 4));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator("Saves"), std::filesystem::directory_iterator()), 1);
    EXPECT_NE(OpenDir("SAVES"), 0);
    int bank = CreateBank(4);
    PokeMemory(bank, 0, "new", 4);
    EXPECT_EQ(CrcFile("saves/HISCORES.dat"), CrcBank(bank));
    EXPECT_TRUE(ChangeDir("saves"));
    EXPECT_EQ(GetFileLength("hiscores.dat"), 4);
    EXPECT_TRUE(ChangeDir(".."));
    RemoveFile("saves/Hiscores.dat");
    EXPECT_FALSE(std::filesystem::exists("Saves/HISCORES.DAT"));
}

// The source is found in any letter case, and the copy takes the source's permission bits (0640).
// Copying a file onto itself must keep its contents. Each failure returns false and leaves an
// existing destination as it was: a missing source, a missing target directory, a directory as
// target and a directory as source.
TEST_F(FilePaths, CopyReplacesTheDestinationOnlyWhenItSucceeds) {
    Spit("a.txt", "alpha");
    Spit("b.txt", "bravo-old");
    chmod("a.txt", 0640);
    EXPECT_TRUE(CopyFileTo("a.txt", "b.txt"));
    EXPECT_EQ(Slurp("b.txt"), "alpha");
    EXPECT_TRUE(CopyFileTo("A.TXT", "c.txt"));
    EXPECT_EQ(Slurp("c.txt"), "alpha");
    struct stat st;
    ASSERT_EQ(stat("c.txt", &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_TRUE(CopyFileTo("a.txt", "a.txt"));
    EXPECT_EQ(Slurp("a.txt"), "alpha");

    EXPECT_FALSE(CopyFileTo("missing.txt", "b.txt"));
    EXPECT_EQ(Slurp("b.txt"), "alpha");
    EXPECT_FALSE(CopyFileTo("a.txt", "nodir/b.txt"));
    std::filesystem::create_directory("d");
    EXPECT_FALSE(CopyFileTo("a.txt", "d"));
    EXPECT_FALSE(CopyFileTo("d", "e.txt"));
    // Nothing half-made is left lying about.
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(".")) {
        names.insert(entry.path().filename().string());
    }
    EXPECT_EQ(names, (std::set<std::string>{"a.txt", "b.txt", "c.txt", "d"}));
}

// GetCurrentDir matches std::filesystem::current_path. MakeDir refuses a name that exists in any
// letter case. Entering "Level" shows the stored spelling "level" in the current path. RemoveDir
// fails on a non-empty or missing directory, and a failed ChangeDir leaves the current directory
// unchanged.
TEST_F(FilePaths, DirectoriesAreMadeEnteredAndRemoved) {
    std::string start = GetCurrentDir().Text();
    EXPECT_EQ(start, std::filesystem::current_path().string());
    EXPECT_TRUE(MakeDir("level"));
    EXPECT_FALSE(MakeDir("level"));
    EXPECT_FALSE(MakeDir("LEVEL"));  // the same directory under other letters
    EXPECT_TRUE(ChangeDir("Level"));
    EXPECT_EQ(std::string(GetCurrentDir().Text()), start + "/level");
    Spit("inside.txt", "x");
    EXPECT_TRUE(ChangeDir(".."));
    EXPECT_FALSE(RemoveDir("level"));  // not empty
    RemoveFile("level/inside.txt");
    EXPECT_TRUE(RemoveDir("level"));
    EXPECT_FALSE(RemoveDir("level"));
    EXPECT_FALSE(ChangeDir("level"));
    EXPECT_EQ(std::string(GetCurrentDir().Text()), start);
}

// Each path fails to start in a different way: missing, not executable, no interpreter line, a
// missing interpreter, or a directory. Each time RunFile returns 0, and the handle opened before
// still works afterwards.
TEST_F(FilePaths, RunFileReturnsWhenTheProgramCannotStart) {
    Spit("plain.txt", "not a program");
    Spit("noexec.sh", "#!/bin/sh\n");
    Spit("badscript", "echo no interpreter line\n");
    Spit("badinterp", "#!/nonexistent/shell\n");
    chmod("badscript", 0755);
    chmod("badinterp", 0755);
    int h = OpenFileWrite("kept.txt");
    for (const char* path : {"missing", "plain.txt", "noexec.sh", "badscript", "badinterp", "."}) {
        EXPECT_EQ(RunFile(path), 0) << path;
    }
    WriteString(h, "still here");  // the caller goes on with its open files
    CloseFile(h);
    EXPECT_EQ(Slurp("kept.txt"), std::string("still here\0", 11));
}

TEST_F(FilePaths, RunFileReplacesTheProgramWithThePathAsItsOnlyArgument) {
    std::string marker = dir.file("ran.txt");
    Spit("Runner.sh", "#!/bin/sh\nprintf '%s|%s' \"$0\" \"$#\" > '" + marker + "'\n");
    chmod("Runner.sh", 0755);
    // RunFile runs in a forked child because a successful start replaces the calling process, and
    // the parent must survive to check the outcome.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        int h = OpenFileWrite("pending.txt");
        WriteString(h, "flushed");  // buffered data reaches the file before the switch
        RunFile("./runner.sh");
        _exit(3);  // only reached when the start failed
    }
    int status = 0;
    // WIFEXITED rules out death by a signal. Exit status 0 comes from the script, while the
    // child's own _exit would give 3.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // The script records $0 and $#, so the marker shows the stored spelling of the path and a
    // count of zero extra arguments.
    EXPECT_EQ(Slurp(marker), "./Runner.sh|0");  // found in other letters, no arguments
    EXPECT_EQ(Slurp("pending.txt"), std::string("flushed\0", 8));
}

}  // namespace
