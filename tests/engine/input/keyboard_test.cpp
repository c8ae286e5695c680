/*
 * Drives the keyboard layer directly through OnKeyDown and OnKeyUp, with no window or pump. It
 * checks the down and hit states, the character queue, and the layout table that TranslateKeyChar
 * applies for Shift and Alt. The tests call free functions that share one key state, so SetUp and
 * TearDown flush it. That way every test starts and ends with empty states and an empty queue.
 */
#include <gtest/gtest.h>

#include "engine/input/input_devices.h"
#include "engine/input/key_char_table.h"
#include "engine/kestrix.h"

namespace {

class Keyboard : public ::testing::Test {
protected:
    void SetUp() override { FlushKeys(); }
    void TearDown() override { FlushKeys(); }
};

TEST_F(Keyboard, HitClearsTheDownStateUntilTheNextKeyDown) {
    OnKeyDown(32);
    EXPECT_EQ(IsKeyDown(32), 1);
    EXPECT_EQ(IsKeyDown(32), 1);
    EXPECT_EQ(IsKeyHit(32), 1);
    EXPECT_EQ(IsKeyHit(32), 0);
    EXPECT_EQ(IsKeyDown(32), 0) << "a hit consumes the down state too";
    OnKeyDown(32);  // auto-repeat
    EXPECT_EQ(IsKeyHit(32), 1);
    OnKeyUp(32);
    EXPECT_EQ(IsKeyDown(32), 0);
    EXPECT_EQ(IsKeyHit(32), 0);
}

TEST_F(Keyboard, KeyCodesAreTakenModulo256) {
    // 256 + 65 lands on the same entry as 65, so reading either code sees the press, and the
    // queued character is the plain translation of 65.
    OnKeyDown(256 + 65);
    EXPECT_EQ(IsKeyDown(65), 1);
    EXPECT_EQ(IsKeyDown(256 + 65), 1);
    EXPECT_EQ(GetKeyChar(), 'a');
}

TEST_F(Keyboard, QueueKeepsOrderAndAutoRepeats) {
    OnKeyDown(72);
    OnKeyDown(73);
    OnKeyDown(73);
    EXPECT_EQ(GetKeyChar(), 'h');
    EXPECT_EQ(GetKeyChar(), 'i');
    EXPECT_EQ(GetKeyChar(), 'i');
    EXPECT_EQ(GetKeyChar(), 0) << "empty queue";
    EXPECT_EQ(GetKeyChar(), 0);
}

TEST_F(Keyboard, TwoHundredFiftySixUnreadKeysLookLikeAnEmptyQueue) {
    // The queue's read and write positions wrap at 256. After 256 writes the write position is
    // back on the read position and the queue reads as empty, so 255 is the most it can hold.
    for (int i = 0; i < 255; ++i) OnKeyDown(65);
    EXPECT_EQ(GetKeyChar(), 'a') << "255 unread keys are still there";
    FlushKeys();
    for (int i = 0; i < 256; ++i) OnKeyDown(65);
    EXPECT_EQ(GetKeyChar(), 0);
}

TEST_F(Keyboard, FlushEmptiesStatesAndQueue) {
    OnKeyDown(16);
    OnKeyDown(65);
    FlushKeys();
    EXPECT_EQ(IsKeyDown(16), 0);
    EXPECT_EQ(IsKeyDown(65), 0);
    EXPECT_EQ(GetKeyChar(), 0);
}

TEST_F(Keyboard, ShiftAndAltComeFromTheKeyStateTable) {
    OnKeyDown(16);  // Shift held
    OnKeyDown(65);
    OnKeyDown(101);  // numeric pad 5: Shift has no entry, the plain rule does
    OnKeyDown(186);  // same with and without Shift
    EXPECT_EQ(GetKeyChar(), 16) << "Shift itself is queued and types its own code";
    EXPECT_EQ(GetKeyChar(), 'A');
    EXPECT_EQ(GetKeyChar(), '5');
    // 186 gives 232 both plain and with Shift, so the held Shift changes nothing for it.
    EXPECT_EQ(GetKeyChar(), 232);
    OnKeyUp(16);
    OnKeyDown(65);
    // Shift was released before this read, so 65 comes out lowercase even though Shift was held
    // during the earlier presses.
    EXPECT_EQ(GetKeyChar(), 'a') << "the modifier is read when the key is taken";
}

// The expected TranslateKeyChar result for one key under each of the four Shift and Alt
// combinations.
struct CharCase {
    int key;
    int plain;
    int shift;
    int alt;
    int shiftAlt;
};

// Every row of the layout table, the letters, digits, numeric pad, space and keys that
// type their own code, with each modifier combination.
const CharCase kCharCases[] = {
    {48, 48, 61, 48, 61},     {49, 49, 33, 49, 33},      {50, 50, 34, 50, 34},      {51, 51, 163, 51, 163},
    {52, 52, 36, 52, 36},     {53, 53, 37, 53, 37},      {54, 54, 38, 54, 38},      {55, 55, 47, 55, 47},
    {56, 56, 40, 56, 40},     {57, 57, 41, 57, 41},      {186, 232, 232, 91, 123},  {187, 43, 42, 93, 125},
    {188, 44, 59, 44, 59},    {189, 45, 95, 45, 95},     {190, 46, 58, 46, 58},     {191, 249, 167, 249, 167},
    {192, 242, 231, 64, 231}, {219, 39, 63, 39, 63},     {220, 92, 124, 92, 124},   {221, 236, 94, 236, 94},
    {222, 224, 176, 35, 176}, {226, 60, 62, 60, 62},     {65, 97, 65, 97, 65},      {90, 122, 90, 122, 90},
    {32, 32, 32, 32, 32},     {96, 48, 48, 48, 48},      {105, 57, 57, 57, 57},     {106, 42, 42, 42, 42},
    {107, 43, 43, 43, 43},    {109, 45, 45, 45, 45},     {110, 46, 46, 46, 46},     {111, 47, 47, 47, 47},
    {13, 13, 13, 13, 13},     {8, 8, 8, 8, 8},           {27, 27, 27, 27, 27},      {37, 37, 37, 37, 37},
    {46, 46, 46, 46, 46},     {108, 108, 108, 108, 108}, {255, 255, 255, 255, 255},
};

// Each row is checked under all four combinations. For example, 192 gives 242 plain, 231 with
// Shift, 64 with Alt and 231 with both. Key 186 gives 232, 232, 91 and 123.
TEST(KeyCharTable, EveryRowAndModifierStep) {
    for (const CharCase& c : kCharCases) {
        // Every key in the table is within 0 to 255, so the narrowing keeps its value.
        uint8_t key = static_cast<uint8_t>(c.key);
        EXPECT_EQ(TranslateKeyChar(key, false, false), c.plain) << "key " << c.key;
        EXPECT_EQ(TranslateKeyChar(key, true, false), c.shift) << "Shift key " << c.key;
        EXPECT_EQ(TranslateKeyChar(key, false, true), c.alt) << "Alt key " << c.key;
        EXPECT_EQ(TranslateKeyChar(key, true, true), c.shiftAlt) << "Shift+Alt key " << c.key;
    }
}

}  // namespace
