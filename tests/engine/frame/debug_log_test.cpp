#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "engine/frame/debug_log.h"
#include "engine/frame/special_folders.h"
#include "platform/os/temp_dir.h"
#include "tests/support/temp_dir.h"

namespace {

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(DebugLog, OneLinePerMessageAndEachRunStartsEmpty) {
    kxtest::TempDir dir(true);
    {
        std::ofstream old("debug.log");
        old << "from an earlier run\n";
    }
    DebugLog("first");
    DebugLog("100%d done %s");  // not a format
    EXPECT_EQ(ReadText("debug.log"), "first\n100%d done %s\n");  // flushed at once
    CloseDebugLog();
    DebugLog("again");
    CloseDebugLog();
    EXPECT_EQ(ReadText("debug.log"), "again\n");
}

TEST(DebugLog, UnwritableLogDropsTheLine) {
    kxtest::TempDir dir(true);
    std::filesystem::create_directory("debug.log");  // cannot be opened as a file
    DebugLog("lost");
    CloseDebugLog();
    EXPECT_TRUE(std::filesystem::is_directory("debug.log"));
}

TEST(GetSpecialFolder, KeywordsAreExact) {
    kxtest::TempDir dir(true);
    String temp = GetSpecialFolder("tempdir");
    EXPECT_EQ(std::string(temp.Text()), os::PrivateTempDir());
    ASSERT_GT(temp.Length(), 1);
    EXPECT_EQ(temp[temp.Length() - 1], '/');
    EXPECT_EQ(std::filesystem::canonical(GetSpecialFolder("appdir").Text()), std::filesystem::canonical(dir.path()));
    for (const char* k : {"appdir", "systemdir", "windowsdir"}) {
        String folder = GetSpecialFolder(k);
        EXPECT_TRUE(std::filesystem::is_directory(folder.Text())) << k;
        EXPECT_NE(folder[folder.Length() - 1], '/') << k;
    }
    for (const char* k : {"TempDir", "APPDIR", "", "homedir"}) EXPECT_EQ(GetSpecialFolder(k), "") << k;
}

}  // namespace
