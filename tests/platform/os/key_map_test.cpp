/*
 * Checks the mapping between USB keyboard usage scancodes and PC virtual-key codes in both
 * directions. The first test walks a table of physical keys. The second checks round trips over
 * codes 1 to 255, codes that must map, and scancodes 0 and 9999, which have no key.
 */
#include <gtest/gtest.h>

#include "platform/os/messages.h"

namespace {

// Scancodes are the USB keyboard usage numbers, i.e. physical key positions.
TEST(KeyMap, EveryPcKeyByPhysicalPosition) {
    // Each row is a physical key's scancode, the virtual-key code expected for it, and a name
    // printed when the row fails.
    struct Key {
        int scancode;
        uint32_t vk;
        const char* name;
    } keys[] = {
        {4, 65, "A"},
        {29, 90, "Z"},
        {30, 49, "1"},
        {38, 57, "9"},
        {39, 48, "0"},
        {44, 32, "Space"},
        {40, 13, "Enter"},
        {88, 13, "keypad Enter"},
        {41, 27, "Escape"},
        {42, 8, "Backspace"},
        {43, 9, "Tab"},
        {225, 16, "left Shift"},
        {229, 16, "right Shift"},
        {224, 17, "left Ctrl"},
        {228, 17, "right Ctrl"},
        {226, 18, "left Alt"},
        {230, 18, "right Alt"},
        {80, 37, "Left"},
        {82, 38, "Up"},
        {79, 39, "Right"},
        {81, 40, "Down"},
        {74, 36, "Home"},
        {77, 35, "End"},
        {73, 45, "Insert"},
        {76, 46, "Delete"},
        {75, 33, "Page Up"},
        {78, 34, "Page Down"},
        {58, 112, "F1"},
        {69, 123, "F12"},
        {98, 96, "keypad 0"},
        {89, 97, "keypad 1"},
        {97, 105, "keypad 9"},
        {85, 106, "keypad *"},
        {87, 107, "keypad +"},
        {86, 109, "keypad -"},
        {99, 110, "keypad ."},
        {84, 111, "keypad /"},
        {51, 186, ";"},
        {46, 187, "="},
        {54, 188, ","},
        {45, 189, "-"},
        {55, 190, "."},
        {56, 191, "/"},
        {53, 192, "`"},
        {47, 219, "["},
        {49, 220, "\\"},
        {48, 221, "]"},
        {52, 222, "'"},
        {100, 226, "ISO extra key"},
    };
    for (const Key& k : keys) EXPECT_EQ(os::VirtualKeyOfScancode(k.scancode), k.vk) << k.name;
}

TEST(KeyMap, EveryCodeAScriptUsesComesBack) {
    // Only the direction from virtual key to scancode and back is checked, because several
    // scancodes share one code: 40 and 88 both give 13, and 225 and 229 both give 16.
    for (uint32_t vk = 1; vk < 256; ++vk) {
        int sc = os::ScancodeOfVirtualKey(vk);
        if (sc) EXPECT_EQ(os::VirtualKeyOfScancode(sc), vk) << vk;
    }
    // These are codes that must have some scancode; a zero result would mean the key cannot be
    // sent.
    for (uint32_t vk : {8u, 9u, 13u, 16u, 17u, 18u, 27u, 32u, 65u, 90u, 48u, 57u, 96u, 111u, 123u, 186u, 226u})
        EXPECT_NE(os::ScancodeOfVirtualKey(vk), 0) << vk;
    // Scancode 0 and an out-of-range scancode both give 0.
    EXPECT_EQ(os::VirtualKeyOfScancode(0), 0u);
    EXPECT_EQ(os::VirtualKeyOfScancode(9999), 0u);
}

}  // namespace
