/*
 * Tests how file names are resolved when their letter case differs from the names on disk. Lookup
 * falls back to case-insensitive matching one path component at a time, and the tests also cover
 * the path chosen for new files, the refusal to treat a directory as a file, and the order and
 * completeness of the directory reader. Each test builds its tree inside a fresh temporary
 * directory.
 */
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "platform/os/directory.h"
#include "platform/os/files.h"
#include "tests/support/temp_dir.h"

namespace {

// Writes one byte; if the parent directory is missing, the open fails without any report.
void Touch(const std::filesystem::path& path) { std::ofstream(path) << "x"; }

TEST(FilesCaseFallback, ExactNamesWinAndOtherLettersAreMatchedPerComponent) {
    // The relative paths below resolve inside this directory, as the absolute-path check at the
    // end depends on.
    kxtest::TempDir dir(true);
    std::filesystem::create_directories("Data/Level1");
    Touch("Data/Level1/Map.BIN");
    Touch("Data/readme.txt");
    Touch("Data/README.txt");
    struct Case {
        const char* asked;
        const char* found;
    };
    // Components are corrected one by one: the leading "./" and the ".." are kept, the doubled
    // slash is collapsed, and a missing component anywhere gives an empty string.
    const Case cases[] = {
        {"Data/Level1/Map.BIN", "Data/Level1/Map.BIN"},
        {"data/level1/map.bin", "Data/Level1/Map.BIN"},
        {"DATA/LEVEL1/MAP.BIN", "Data/Level1/Map.BIN"},
        {"./data//level1/map.bin", "./Data/Level1/Map.BIN"},
        {"data/readme.txt", "Data/readme.txt"},  // the exact spelling when it exists
        {"data/Readme.TXT", "Data/README.txt"},  // else the first in byte order
        {"data/", "Data/"},
        {"data/level1/../readme.txt", "Data/Level1/../readme.txt"},
        {"data/missing.bin", ""},
        {"nowhere/map.bin", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(os::FindExistingPath(c.asked), c.found) << c.asked;
    }
    std::string absolute = (dir.path() / "data/level1/map.bin").string();
    EXPECT_EQ(os::FindExistingPath(absolute), (dir.path() / "Data/Level1/Map.BIN").string());
}

TEST(FilesCaseFallback, NewFilesGoIntoTheExistingDirectory) {
    kxtest::TempDir dir(true);
    std::filesystem::create_directory("Saves");
    Touch("Saves/Old.dat");
    // An existing directory or file takes its stored spelling. Names that do not exist keep the
    // spelling asked for, and a trailing slash is dropped.
    EXPECT_EQ(os::PathForCreate("saves/new.dat"), "Saves/new.dat");
    EXPECT_EQ(os::PathForCreate("saves/old.DAT"), "Saves/Old.dat");
    EXPECT_EQ(os::PathForCreate("top.dat"), "top.dat");
    EXPECT_EQ(os::PathForCreate("newdir/"), "newdir");
    EXPECT_EQ(os::PathForCreate("missing/x.dat"), "missing/x.dat");
}

TEST(FilesCaseFallback, OpeningNeverTreatsADirectoryAsAFile) {
    kxtest::TempDir dir(true);
    std::filesystem::create_directory("Folder");
    // Both a read mode and a creating mode must refuse a directory, and the failed delete must
    // leave it in place.
    EXPECT_EQ(os::OpenFile("folder", "rb"), nullptr);
    EXPECT_EQ(os::OpenFile("folder", "wb+"), nullptr);
    EXPECT_EQ(os::GetPathType("FOLDER"), os::PathType::Directory);
    EXPECT_EQ(os::GetPathType("nothing"), os::PathType::None);
    EXPECT_FALSE(os::DeleteFile("folder"));
    EXPECT_TRUE(std::filesystem::is_directory("Folder"));
}

TEST(FilesDirectoryReader, GivesDotsFirstThenEveryEntryOnce) {
    kxtest::TempDir dir;
    // The 255-character name also checks that the reader's name buffer is large enough.
    std::string longName(255, 'L');  // the longest name the file system allows
    for (const std::string& name : {std::string("x"), std::string(".hidden"), longName}) {
        Touch(dir.path() / name);
    }
    os::DirectoryReader reader;
    ASSERT_TRUE(reader.Open(dir.path().string()));
    std::string name;
    ASSERT_TRUE(reader.Next(name));
    EXPECT_EQ(name, ".");
    ASSERT_TRUE(reader.Next(name));
    EXPECT_EQ(name, "..");
    // A multiset, so an entry returned twice would show up as a mismatch.
    std::multiset<std::string> rest;
    while (reader.Next(name)) {
        rest.insert(name);
    }
    EXPECT_EQ(rest, (std::multiset<std::string>{"x", ".hidden", longName}));
    // Once the entries are exhausted, further calls keep returning false.
    EXPECT_FALSE(reader.Next(name));

    os::DirectoryReader missing;
    EXPECT_FALSE(missing.Open((dir.path() / "absent").string()));
    // Next on a reader whose Open failed also returns false.
    EXPECT_FALSE(missing.Next(name));
}

}  // namespace
