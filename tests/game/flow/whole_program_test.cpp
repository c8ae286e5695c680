#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/frame/test_run.h"
#include "engine/kestrix.h"
#include "game/flow/game_main.h"
#include "game/flow/high_score_table.h"
#include "game/flow/pack_location.h"
#include "game/play/game_state.h"
#include "tests/game/flow/flow_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace flowtest;

constexpr int kUp = 38, kDown = 40, kEnter = 13, kEscape = 27, kSpace = 32;

std::string FileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// From the intro to the closing credits, every screen opened and closed once, a game
// started and left, through the program entry as the real program runs it.
TEST(WholeProgram, FromIntroToCredits) {
    kxtest::TempDir dir(true);
    std::vector<ScriptEvent> script;
    Append(script, Tap(5, 'Q'));   // ends the intro video (or the title, without a video)
    Append(script, Tap(10, 'Q'));  // ends the title picture (or does nothing in the menu)
    script.push_back({12, EventKind::MouseMove, 10, 10});
    Append(script, Tap(15, kDown));   // play
    Append(script, Tap(17, kEnter));  // the game: 64 frames of wave intro, then play
    Append(script, Tap(100, kEscape));
    Append(script, Tap(105, kDown));  // instructions
    Append(script, Tap(108, kEnter));
    Append(script, Tap(112, kEscape));
    Append(script, Tap(115, kDown));  // high scores
    Append(script, Tap(118, kEnter));
    Append(script, Tap(122, kEnter));
    Append(script, Tap(125, kDown));  // credits
    Append(script, Tap(128, kSpace));
    Append(script, Tap(132, kEscape));
    Append(script, Tap(135, kUp));  // back to high scores, then exit by wrapping down twice
    Append(script, Tap(138, kDown));
    Append(script, Tap(141, kDown));
    Append(script, Tap(144, kEnter));  // exit: the closing credits roll
    Append(script, Tap(200, kSpace));  // and end
    test::StartScriptedRun(script);
    uint64_t lastFrame = 0;
    test::SetFrameHook([&lastFrame](uint64_t frame) { lastFrame = frame; });
    char name[] = "zelvorin";
    char* argv[] = {name, nullptr};
    const int exitCode = KestrixMain(1, argv, GameMain);
    test::SetFrameHook(nullptr);
    test::EndScriptedRun();

    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(lastFrame, 200u) << "each key closed the screen it was meant for";
    const HighScoreFileBytes table = DefaultHighScoreFile();
    EXPECT_EQ(FileText(dir.file("HISCORES.DAT")), std::string(table.begin(), table.end()));
    EXPECT_EQ(gScreenSounds.music, 0) << "freed";
    EXPECT_FALSE(IsPackMounted());
}

TEST(WholeProgram, PackIsFoundInTheCurrentDirectoryThenBesideTheProgram) {
    kxtest::TempDir dir(true);
    EXPECT_EQ(std::string(FindGamePack().Text()), std::string(KX_BIN_DIR) + "/ZV.ZPK");
    std::ofstream(dir.file("zv.zpk")) << "a pack";
    EXPECT_EQ(std::string(FindGamePack().Text()), "ZV.ZPK") << "found without regard to letter case";
}

// The real program copied where no pack lies ends with a message naming the file and the
// three places it looked.
TEST(WholeProgram, WithoutAPackTheProgramSaysWhereItLooked) {
    kxtest::TempDir dir;
    const std::filesystem::path program = dir.path() / "bin" / "zelvorin";
    std::filesystem::create_directories(program.parent_path());
    std::filesystem::copy_file(std::string(KX_BIN_DIR) + "/zelvorin", program);
    const std::string command = "cd '" + dir.path().string() + "' && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy '" +
                                program.string() + "' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    std::array<char, 512> buffer;
    while (size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe)) output.append(buffer.data(), n);
    const int status = pclose(pipe);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_NE(output.find("ZV.ZPK"), std::string::npos) << output;
    EXPECT_NE(output.find(dir.path().string() + " "), std::string::npos) << output;
    EXPECT_NE(output.find(program.parent_path().string() + "/"), std::string::npos) << output;
    EXPECT_NE(output.find((dir.path() / "share" / "zelvorin").string()), std::string::npos) << output;
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "HISCORES.DAT"));
}

}  // namespace
