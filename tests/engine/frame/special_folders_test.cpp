/*
 * Checks GetSpecialFolder. "tempdir" gives the private temp directory ending in '/', while
 * "appdir", "systemdir" and "windowsdir" give existing directories without one, "appdir" being the
 * test's temporary directory. Keywords are matched case-sensitively, and empty or unknown ones
 * yield "".
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/frame/special_folders.h"
#include "platform/os/temp_dir.h"
#include "tests/support/temp_dir.h"

namespace {

TEST(GetSpecialFolder, KeywordsAreExact) {
    kxtest::TempDir dir(true);
    String temp = GetSpecialFolder("tempdir");
    EXPECT_EQ(std::string(temp.Text()), os::PrivateTempDir());
    ASSERT_GT(temp.Length(), 1);
    EXPECT_EQ(temp[temp.Length() - 1], '/');
    // Both sides are made canonical so that links or relative parts in either path do not affect
    // the comparison.
    EXPECT_EQ(std::filesystem::canonical(GetSpecialFolder("appdir").Text()), std::filesystem::canonical(dir.path()));
    for (const char* k : {"appdir", "systemdir", "windowsdir"}) {
        String folder = GetSpecialFolder(k);
        EXPECT_TRUE(std::filesystem::is_directory(folder.Text())) << k;
        EXPECT_NE(folder[folder.Length() - 1], '/') << k;
    }
    for (const char* k : {"TempDir", "APPDIR", "", "homedir"}) EXPECT_EQ(GetSpecialFolder(k), "") << k;
}

}  // namespace
