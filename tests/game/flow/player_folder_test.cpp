#include "game/flow/player_folder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "engine/frame/test_run.h"
#include "engine/kestrix.h"
#include "game/flow/game_main.h"
#include "game/flow/high_score_file.h"
#include "game/flow/high_scores.h"
#include "game/flow/pack_location.h"
#include "tests/game/flow/flow_fixture.h"
#include "tests/support/drain.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

TEST(PlayerFolder, ChosenByOptionThenInstallThenXdgRules) {
    struct Case {
        const char* option;
        bool installed;
        const char* xdg;
        const char* home;
        std::optional<std::string> folder;
    };
    const Case cases[] = {
        {"/games/saves", true, "/x", "/h", "/games/saves/"},  // the option wins over everything
        {"saves/", false, nullptr, "/h", "saves/"},
        {"", false, "/x", "/h", ""},  // the build tree: the current directory
        {"", true, "/x/data", "/h", "/x/data/zelvorin/"},
        {"", true, "/x/data/", "/h", "/x/data/zelvorin/"},
        {"", true, nullptr, "/h", "/h/.local/share/zelvorin/"},
        {"", true, "", "/h/", "/h/.local/share/zelvorin/"},       // empty counts as unset
        {"", true, "data", "/h", "/h/.local/share/zelvorin/"},    // relative: ignored
        {"", true, "./data", "/h", "/h/.local/share/zelvorin/"},  // likewise
        {"", true, nullptr, nullptr, std::nullopt},               // nowhere to go
        {"", true, "rel", "also/relative", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChoosePlayerFolder(c.option, c.installed, c.xdg, c.home), c.folder)
            << "option '" << c.option << "' installed " << c.installed << " xdg " << (c.xdg ? c.xdg : "(unset)")
            << " home " << (c.home ? c.home : "(unset)");
}

TEST(PlayerFolder, MadeOnFirstUseOrOneLineSaysWhyNot) {
    kxtest::TempDir dir;
    std::FILE* err = std::tmpfile();
    const std::string nested = dir.file("a/b/zelvorin/");
    EXPECT_TRUE(PreparePlayerFolder(nested, err));
    EXPECT_TRUE(fs::is_directory(nested));
    EXPECT_TRUE(fs::is_empty(nested)) << "the write check leaves nothing behind";
    EXPECT_TRUE(PreparePlayerFolder(nested, err)) << "and it is fine the second time";
    EXPECT_EQ(kxtest::Drain(err), "");

    // A file where the folder should be, a folder that cannot be made, one that cannot be
    // written (even by root).
    std::ofstream(dir.file("taken")) << "a file";
    for (const std::string& folder :
         {dir.file("taken/zelvorin/"), std::string("/proc/zelvorin-test/"), std::string("/proc/self/")}) {
        err = std::tmpfile();
        EXPECT_FALSE(PreparePlayerFolder(folder, err)) << folder;
        const std::string said = kxtest::Drain(err);
        EXPECT_NE(said.find(folder), std::string::npos) << said;
        EXPECT_EQ(said.find('\n'), said.size() - 1) << "one line: " << said;
    }
}

// A whole run with the player's folder chosen: the high scores and an F12 screenshot land
// there, the current directory gets nothing.
TEST(PlayerFolder, HighScoresAndScreenshotsOfAWholeRunGoThere) {
    using namespace flowtest;
    kxtest::TempDir dir(true);
    const fs::path folder = dir.path() / "data.d" / "zelvorin";
    ASSERT_TRUE(PreparePlayerFolder(folder.string(), stderr));
    SetPlayerFolder(folder.string());
    std::vector<ScriptEvent> script;
    Append(script, Tap(5, 'Q'));   // the intro
    Append(script, Tap(10, 'Q'));  // the title picture
    Append(script, Tap(20, 123));  // F12 in the menu
    Append(script, Tap(30, 27));   // Escape: the closing credits
    Append(script, Tap(60, 32));   // and their end
    test::StartScriptedRun(script);
    char name[] = "zelvorin";
    char* argv[] = {name, nullptr};
    const int exitCode = KestrixMain(1, argv, GameMain);
    test::EndScriptedRun();
    SetPlayerFolder("");

    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(fs::file_size(folder / "HISCORES.DAT"), 172u);
    EXPECT_TRUE(fs::is_regular_file(folder / "sshot0000.bmp"));
    EXPECT_FALSE(fs::exists(folder / "HISCORES.DAT.new"));
    std::vector<std::string> inCurrent;
    for (const auto& entry : fs::directory_iterator(dir.path())) inCurrent.push_back(entry.path().filename());
    EXPECT_EQ(inCurrent, std::vector<std::string>{"data.d"});
}

// A folder that cannot be made: the run goes on with its table in memory, as in a
// directory that cannot be written, and writes nothing elsewhere.
TEST(PlayerFolder, UnmadeFolderKeepsTheTableInMemory) {
    kxtest::TempDir dir(true);
    gHighScores = HighScoreMemory{};
    SetPlayerFolder("/proc/zelvorin-test/");
    CheckHighScoreFile();
    SetPlayerFolder("");
    EXPECT_TRUE(gHighScores.unsaved);
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST(PlayerFolder, BuildTreeIsNotAnInstall) {
    EXPECT_FALSE(IsInstalledGame());
    EXPECT_EQ(std::string(InstalledPackPath().Text()),
              fs::path(KX_BIN_DIR).parent_path().string() + "/share/zelvorin/ZV.ZPK");
}

}  // namespace
