/*
 * Checks the closing-credits text and its roll: brightness by height, line shifts as the roll
 * climbs, and when the roll ends. It also checks that the outro screen ends on its own at the same
 * frame the roll's arithmetic predicts, or earlier on a held mouse button or a key.
 */
#include "game/flow/outro.h"

#include <cstring>

#include "game/flow/credit_lines.h"
#include "tests/game/flow/flow_fixture.h"

namespace {

using namespace flowtest;

TEST(CreditLines, ThirtyFourLinesNoneEmpty) {
    int blanks = 0;
    bool namesLinux = false;
    for (const char* line : kCreditLines) {
        ASSERT_NE(line, nullptr);
        EXPECT_GT(std::strlen(line), 0u) << "an empty line would end the roll";
        // Counts lines that are just one space; these are the roll's blank lines.
        blanks += std::strcmp(line, " ") == 0;
        namesLinux = namesLinux || std::strstr(line, "Linux") != nullptr;
    }
    EXPECT_EQ(blanks, 15);
    EXPECT_TRUE(namesLinux);
    EXPECT_STREQ(kCreditLines[0], "[PROGRAMMING]");
    EXPECT_STREQ(kCreditLines[28], "THANKS FOR PLAYING!");
    EXPECT_STREQ(kCreditLines[33], " ");
}

TEST(CreditRoll, BrightestAtTheMiddleDarkerTowardTheEdges) {
    // 300 is the middle of a 600-pixel screen, where the shade peaks.
    EXPECT_EQ(CreditLineBrightness(300.0f, 600.0f), 255);
    EXPECT_EQ(CreditLineBrightness(150.0f, 600.0f), 128);  // shade 127.5 truncated
    EXPECT_EQ(CreditLineBrightness(600.0f, 600.0f), 0);
    EXPECT_EQ(CreditLineBrightness(0.0f, 600.0f), 0);
    // Beyond the edges the low 8 bits of the shade wrap around.
    EXPECT_EQ(CreditLineBrightness(-51.0f, 600.0f), 255 - (298 & 0xFF));
}

// The roll as the screen runs it: 2 pixels a frame; the lines move up one slot once the
// top line is more than a line height (50) above the screen.
TEST(CreditRoll, EndsWhenTheBlankAfterTheLastLineReachesTheTop) {
    CreditRoll roll = StartCreditRoll(600.0f);
    EXPECT_EQ(roll.scrollY, 600.0f);
    EXPECT_EQ(roll.slots[12], kCreditLines[12]);
    int frames = 0, shifts = 0, firstShift = 0;
    while (true) {
        ++frames;
        // ScrollCreditSlots runs once per slot each frame; at most one of those calls moves the
        // lines, and it resets scrollY to -1.
        for (int i = 0; i < kCreditSlots; ++i) {
            if (ScrollCreditSlots(roll, 50)) {
                ++shifts;
                if (shifts == 1) firstShift = frames;
                EXPECT_EQ(roll.scrollY, -1.0f);
            }
        }
        // After a shift at -1, the next one comes at -51, 25 frames later.
        roll.scrollY -= 2.0f;
        if (CreditRollEnded(roll)) break;
        ASSERT_LT(frames, 5000);
    }
    EXPECT_EQ(firstShift, 327) << "at scrollY -52, the first even value below -50";
    EXPECT_EQ(shifts, 34) << "one shift for each line";
    // The first shift comes at frame 327 and the other 33 follow every 25 frames; the roll ends
    // right after the 34th.
    EXPECT_EQ(frames, 327 + 33 * 25);
}

class Outro : public FlowScreens {};

TEST_F(Outro, RollsToTheEndOnItsOwn) {
    Script({});
    RunOutro();
    // The screen ends at the same frame the plain roll above predicts.
    EXPECT_EQ(Frame(), uint64_t(327 + 33 * 25));
}

TEST_F(Outro, HeldMouseButtonEndsItEarly) {
    Script({{40, EventKind::MouseDown, 1}});
    RunOutro();
    EXPECT_EQ(Frame(), 40u);
}

TEST_F(Outro, KeysEndIt) {
    // Space, Escape and Enter each end the roll.
    for (int key : {32, 27, 13}) {
        SCOPED_TRACE(key);
        Script(Tap(5, key));
        RunOutro();
        EXPECT_EQ(Frame(), 5u);
        // Resets the start so the next key's run counts its frames from zero.
        start_ = os::FrameNumber();
    }
}

}  // namespace
