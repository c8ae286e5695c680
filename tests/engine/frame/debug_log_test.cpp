/*
 * Checks that DebugLog writes each message as its own line to debug.log and flushes it at once.
 * Each run of the log starts from an empty file. A path that cannot be opened loses the message
 * without error.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "engine/frame/debug_log.h"
#include "tests/support/temp_dir.h"

namespace {

// Reads the whole file as bytes, so line endings are compared exactly as written.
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
    DebugLog("100%d done %s");                                   // not a format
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

}  // namespace
