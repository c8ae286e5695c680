/*
 * Checks how the launcher handles command lines. ParseCommandLine is tested directly for how it
 * reads values. PrepareLaunch runs through the fixture's Run, which passes two temporary streams
 * and turns what was written to them into text; its status is either an exit code or nullopt when
 * the game should start. The fixture keeps the variables the launcher reads or writes, and its
 * teardown clears the prepared run files and the player folder. Tests that prepare a replay or
 * recording then call BeginReplayOrRecording and EndReplayOrRecording to see which file was
 * actually chosen.
 */
#include "game/flow/command_line.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "engine/kestrix.h"
#include "game/flow/launch.h"
#include "game/flow/player_folder.h"
#include "game/play/replay.h"
#include "tests/support/drain.h"
#include "tests/support/saved_env.h"
#include "tests/support/temp_dir.h"

namespace {

// What a command line printed and how the program would end.
struct Outcome {
    std::optional<int> status;  // nullopt: the game would run
    std::string out, err;
};

class Launch : public ::testing::Test {
protected:
    // Prepares run files from an empty command line and empties the player folder, so a recording
    // or replay prepared by one test is not left for the next; the message that call reports is
    // dropped.
    void TearDown() override {
        std::string ignored;
        PrepareRunFiles({}, ignored);
        SetPlayerFolder("");
    }
    Outcome Run(const std::vector<std::string>& args) {
        std::FILE* out = std::tmpfile();
        std::FILE* err = std::tmpfile();
        Outcome o;
        // PrepareLaunch writes only to these two streams, so their contents are exactly what a
        // user would see on standard output and standard error.
        o.status = PrepareLaunch(args, out, err);
        o.out = kxtest::Drain(out);
        o.err = kxtest::Drain(err);
        return o;
    }
    // One per variable that these tests set or that the launcher changes: KESTRIX_WINDOWED is
    // rewritten by --window and --fullscreen.
    kxtest::SavedEnv windowed_{"KESTRIX_WINDOWED"}, record_{"ZELVORIN_RECORD"}, replay_{"ZELVORIN_REPLAY"},
        trace_{"ZELVORIN_TRACE"};
    kxtest::TempDir dir_{true};
};

TEST_F(Launch, EachCommandLineEndsWithItsStatusAndItsWordsInTheirPlace) {
    // A replay named by this variable is checked even when no option names one, so leaving it set
    // could turn the cases expecting nullopt into refusals.
    unsetenv("ZELVORIN_REPLAY");
    struct Case {
        std::vector<std::string> args;
        std::optional<int> status;
        const char* out;  // a text expected on standard output ("" for none at all)
        const char* err;  // likewise on standard error
    };
    // Every argument is checked before help or version is printed. That is why "--help --nonsense"
    // prints nothing on standard output and ends with 2. "--replay=" counts as a missing value,
    // the same as "--record" with no following word.
    const Case cases[] = {
        {{}, std::nullopt, "", ""},
        {{"--window", "--record", "r.txt", "--trace=t.txt", "--data-dir", "saves"}, std::nullopt, "", ""},
        {{"--help"}, 0, "Usage: zelvorin", ""},
        {{"-h"}, 0, "ZELVORIN_REPLAY", ""},
        {{"--version"}, 0, "zelvorin " ZELVORIN_TEST_VERSION "\n", ""},
        {{"--frobnicate"}, 2, "", "unknown option '--frobnicate'"},
        {{"-x"}, 2, "", "unknown option '-x'"},
        {{"save.dat"}, 2, "", "unexpected argument 'save.dat'"},
        {{"--record"}, 2, "", "'--record' needs a FILE"},
        {{"--replay="}, 2, "", "'--replay' needs a FILE"},
        {{"--window", "--data-dir"}, 2, "", "'--data-dir' needs a DIR"},
        {{"--window", "--fullscreen"}, 2, "", "cannot be given together"},
        {{"--help", "--nonsense"}, 2, "", "unknown option '--nonsense'"},
    };
    for (const Case& c : cases) {
        std::string line;
        // Only used in failure messages: for example {"--record", "r.txt"} becomes "--record r.txt
        // ".
        for (const std::string& a : c.args) line += a + " ";
        const Outcome o = Run(c.args);
        EXPECT_EQ(o.status, c.status) << line;
        // A case with expected text only needs that text to appear somewhere in the output; a case
        // with no characters expected needs the stream to be completely empty.
        if (*c.out)
            EXPECT_NE(o.out.find(c.out), std::string::npos) << line << "\n" << o.out;
        else
            EXPECT_EQ(o.out, "") << line;
        if (*c.err) {
            EXPECT_NE(o.err.find(c.err), std::string::npos) << line << "\n" << o.err;
            // Every refusal with status 2 also prints the usage text on standard error, after the
            // reason.
            EXPECT_NE(o.err.find("Usage: zelvorin"), std::string::npos) << "the usage follows a refusal: " << line;
        } else {
            EXPECT_EQ(o.err, "") << line;
        }
    }
}

// The parser only builds a CommandLine; nothing here reads or changes the environment. Given
// --record twice, "a.txt" is replaced by "b.txt". --replay takes the next word even though it
// begins with "--", and --trace stays empty because it was never given.
TEST(CommandLine, ValuesAreTakenInEitherFormAndTheLastOneHolds) {
    const CommandLine line = ParseCommandLine(
        {"--record=a.txt", "--record", "b.txt", "--replay", "--odd-name", "--data-dir=/x", "--fullscreen"});
    EXPECT_EQ(line.action, CommandLine::Action::Play);
    EXPECT_EQ(line.recordFile, "b.txt");
    EXPECT_EQ(line.replayFile, "--odd-name") << "the word after an option is its value";
    EXPECT_EQ(line.dataDir, "/x");
    EXPECT_EQ(line.traceFile, "");
    EXPECT_EQ(line.startMode, StartMode::FullScreen);
}

// The start-mode options overwrite the variable even when it was already "1": --fullscreen writes
// "0" and --window writes "1".
TEST_F(Launch, StartModeOptionsWinOverTheVariable) {
    setenv("KESTRIX_WINDOWED", "1", 1);
    ASSERT_EQ(Run({"--fullscreen"}).status, std::nullopt);
    EXPECT_STREQ(std::getenv("KESTRIX_WINDOWED"), "0");
    ASSERT_EQ(Run({"--window"}).status, std::nullopt);
    EXPECT_STREQ(std::getenv("KESTRIX_WINDOWED"), "1");
    unsetenv("KESTRIX_WINDOWED");
    ASSERT_EQ(Run({}).status, std::nullopt);
    EXPECT_EQ(std::getenv("KESTRIX_WINDOWED"), nullptr) << "no option leaves the variable alone";
}

// Help shows each variable's current value in a "[now: ...]" note. A variable that is not set gets
// no note.
TEST_F(Launch, HelpShowsTheSettingsInForce) {
    setenv("ZELVORIN_TRACE", "frames.txt", 1);
    const Outcome o = Run({"--help"});
    EXPECT_NE(o.out.find("ZELVORIN_TRACE     FILE: as --trace [now: frames.txt]\n"), std::string::npos) << o.out;
    EXPECT_NE(o.out.find("ZELVORIN_RECORD    FILE: as --record\n"), std::string::npos) << "unset: no value";
}

// --record replaces ZELVORIN_RECORD, but ZELVORIN_TRACE still takes effect because no --trace was
// given.
TEST_F(Launch, RecordingGoesToTheOptionsFileNotTheVariables) {
    setenv("ZELVORIN_RECORD", dir_.file("from-variable.txt").c_str(), 1);
    setenv("ZELVORIN_TRACE", dir_.file("trace.txt").c_str(), 1);
    ASSERT_EQ(Run({"--record", dir_.file("from-option.txt")}).status, std::nullopt);
    // When recording, the seed that is passed in comes back unchanged and is written as the file's
    // first line, "seed 77".
    EXPECT_EQ(BeginReplayOrRecording(77), 77u);
    EndReplayOrRecording();
    std::ifstream recorded(dir_.file("from-option.txt"));
    std::string first;
    std::getline(recorded, first);
    EXPECT_EQ(first, "seed 77");
    EXPECT_FALSE(std::filesystem::exists(dir_.file("from-variable.txt")));
    EXPECT_TRUE(std::filesystem::exists(dir_.file("trace.txt"))) << "a variable without its option still counts";
}

TEST_F(Launch, ABadReplayIsRefusedNamingTheFileAndLine) {
    std::ofstream(dir_.file("bad.txt")) << "# a recording\nseed 5\n3 down 32\n4 jump 1\n";
    std::ofstream(dir_.file("good.txt")) << "seed 9\n3 down 32\n";
    const std::string missing = dir_.file("missing.txt");

    Outcome o = Run({"--replay", dir_.file("bad.txt")});
    EXPECT_EQ(o.status, 2);
    EXPECT_NE(o.err.find(dir_.file("bad.txt") + ": line 4: unknown event \"jump\""), std::string::npos) << o.err;
    EXPECT_EQ(o.out, "");

    o = Run({"--replay", missing});
    EXPECT_EQ(o.status, 2);
    EXPECT_NE(o.err.find(missing + ": cannot open it"), std::string::npos) << o.err;

    setenv("ZELVORIN_REPLAY", dir_.file("bad.txt").c_str(), 1);
    // With no options at all, the variable's replay is still read and refused.
    EXPECT_EQ(Run({}).status, 2) << "the variable's replay is checked as well";
    o = Run({"--replay", dir_.file("good.txt")});
    ASSERT_EQ(o.status, std::nullopt) << o.err;
    // The replay's own seed, 9 from good.txt, replaces the 1 that was passed in. The variable's
    // bad.txt, with seed 5, is not used.
    EXPECT_EQ(BeginReplayOrRecording(1), 9u) << "the option's replay, not the variable's";
    EndReplayOrRecording();
    CancelScheduledInput();
}

}  // namespace
