/*
 * Checks that os::VirtualKeyOfScancode turns SDL scancodes, which name physical key positions,
 * into the engine's named key codes. One table pairs single keys with their codes, including keys
 * that share one code, such as the two Enter keys. A second test walks the letter, digit, function
 * and keypad runs in SDL's order, so each member of a run must land on its own name.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdint>

#include "engine/kestrix.h"
#include "platform/os/messages.h"

namespace {

// The named codes are what the keys a player presses report, whatever the keyboard's
// layout: each physical key's code, as the window reports it, against its name.
TEST(InputCodes, EachNamedKeyIsTheCodeItsKeyReports) {
    // The name is only for the failure message, since both key and code are plain numbers there.
    struct Case {
        SDL_Scancode key;
        uint32_t code;
        const char* name;
    };
    // Some physical keys share a code: Return and keypad Enter both give kKeyEnter, and right
    // Shift, left Ctrl and AltGr map to kKeyShift, kKeyControl and kKeyAlt with no side recorded.
    const Case cases[] = {
        {SDL_SCANCODE_BACKSPACE, kKeyBackspace, "Backspace"},
        {SDL_SCANCODE_TAB, kKeyTab, "Tab"},
        {SDL_SCANCODE_RETURN, kKeyEnter, "Enter"},
        {SDL_SCANCODE_KP_ENTER, kKeyEnter, "keypad Enter"},
        {SDL_SCANCODE_RSHIFT, kKeyShift, "right Shift"},
        {SDL_SCANCODE_LCTRL, kKeyControl, "Ctrl"},
        {SDL_SCANCODE_RALT, kKeyAlt, "AltGr"},
        {SDL_SCANCODE_PAUSE, kKeyPause, "Pause"},
        {SDL_SCANCODE_CAPSLOCK, kKeyCapsLock, "Caps Lock"},
        {SDL_SCANCODE_ESCAPE, kKeyEscape, "Escape"},
        {SDL_SCANCODE_SPACE, kKeySpace, "Space"},
        {SDL_SCANCODE_PAGEUP, kKeyPageUp, "Page Up"},
        {SDL_SCANCODE_PAGEDOWN, kKeyPageDown, "Page Down"},
        {SDL_SCANCODE_END, kKeyEnd, "End"},
        {SDL_SCANCODE_HOME, kKeyHome, "Home"},
        {SDL_SCANCODE_LEFT, kKeyLeft, "Left"},
        {SDL_SCANCODE_UP, kKeyUp, "Up"},
        {SDL_SCANCODE_RIGHT, kKeyRight, "Right"},
        {SDL_SCANCODE_DOWN, kKeyDown, "Down"},
        {SDL_SCANCODE_PRINTSCREEN, kKeyPrintScreen, "Print Screen"},
        {SDL_SCANCODE_INSERT, kKeyInsert, "Insert"},
        {SDL_SCANCODE_DELETE, kKeyDelete, "Delete"},
        {SDL_SCANCODE_0, kKey0, "0"},
        {SDL_SCANCODE_1, kKey1, "1"},
        {SDL_SCANCODE_9, kKey9, "9"},
        {SDL_SCANCODE_A, kKeyA, "A"},
        {SDL_SCANCODE_M, kKeyM, "M"},
        {SDL_SCANCODE_P, kKeyP, "P"},
        {SDL_SCANCODE_Z, kKeyZ, "Z"},
        {SDL_SCANCODE_LGUI, kKeyLeftWindows, "left Windows"},
        {SDL_SCANCODE_RGUI, kKeyRightWindows, "right Windows"},
        {SDL_SCANCODE_APPLICATION, kKeyMenu, "Menu"},
        {SDL_SCANCODE_KP_0, kKeyPad0, "keypad 0"},
        {SDL_SCANCODE_KP_5, kKeyPad5, "keypad 5"},
        {SDL_SCANCODE_KP_9, kKeyPad9, "keypad 9"},
        {SDL_SCANCODE_KP_MULTIPLY, kKeyPadMultiply, "keypad *"},
        {SDL_SCANCODE_KP_PLUS, kKeyPadPlus, "keypad +"},
        {SDL_SCANCODE_KP_MINUS, kKeyPadMinus, "keypad -"},
        {SDL_SCANCODE_KP_PERIOD, kKeyPadPoint, "keypad ."},
        {SDL_SCANCODE_KP_DIVIDE, kKeyPadDivide, "keypad /"},
        {SDL_SCANCODE_F1, kKeyF1, "F1"},
        {SDL_SCANCODE_F10, kKeyF10, "F10"},
        {SDL_SCANCODE_F12, kKeyF12, "F12"},
        {SDL_SCANCODE_NUMLOCKCLEAR, kKeyNumLock, "Num Lock"},
        {SDL_SCANCODE_SCROLLLOCK, kKeyScrollLock, "Scroll Lock"},
        {SDL_SCANCODE_SEMICOLON, kKeySemicolon, ";"},
        {SDL_SCANCODE_EQUALS, kKeyEquals, "="},
        {SDL_SCANCODE_COMMA, kKeyComma, ","},
        {SDL_SCANCODE_MINUS, kKeyMinus, "-"},
        {SDL_SCANCODE_PERIOD, kKeyPeriod, "."},
        {SDL_SCANCODE_SLASH, kKeySlash, "/"},
        {SDL_SCANCODE_GRAVE, kKeyGrave, "`"},
        {SDL_SCANCODE_LEFTBRACKET, kKeyLeftBracket, "["},
        {SDL_SCANCODE_BACKSLASH, kKeyBackslash, "\\"},
        {SDL_SCANCODE_RIGHTBRACKET, kKeyRightBracket, "]"},
        {SDL_SCANCODE_APOSTROPHE, kKeyApostrophe, "'"},
        {SDL_SCANCODE_NONUSBACKSLASH, kKeyExtraBackslash, "key left of Z"},
    };
    // Streaming the name into the failure message identifies which row of the table is wrong.
    for (const Case& c : cases) EXPECT_EQ(os::VirtualKeyOfScancode(c.key), c.code) << c.name;
}

// Runs of keys are named in order, so that no name in the middle of a run is off by one.
TEST(InputCodes, LetterDigitFunctionAndKeypadRunsAreInKeyOrder) {
    const uint32_t letters[] = {kKeyA, kKeyB, kKeyC, kKeyD, kKeyE, kKeyF, kKeyG, kKeyH, kKeyI,
                                kKeyJ, kKeyK, kKeyL, kKeyM, kKeyN, kKeyO, kKeyP, kKeyQ, kKeyR,
                                kKeyS, kKeyT, kKeyU, kKeyV, kKeyW, kKeyX, kKeyY, kKeyZ};
    // SDL numbers A to Z consecutively, so SDL_SCANCODE_A + i is the i-th letter and must give
    // letters[i].
    for (int i = 0; i < 26; ++i) EXPECT_EQ(os::VirtualKeyOfScancode(SDL_SCANCODE_A + i), letters[i]) << char('A' + i);
    const uint32_t digits[] = {kKey1, kKey2, kKey3, kKey4, kKey5, kKey6, kKey7, kKey8, kKey9};
    // In SDL the digit row runs 1 to 9 with 0 after 9. That is why 0 is not in this run; the first
    // table checks it.
    for (int i = 0; i < 9; ++i) EXPECT_EQ(os::VirtualKeyOfScancode(SDL_SCANCODE_1 + i), digits[i]) << i + 1;
    const uint32_t functions[] = {kKeyF1, kKeyF2, kKeyF3, kKeyF4,  kKeyF5,  kKeyF6,
                                  kKeyF7, kKeyF8, kKeyF9, kKeyF10, kKeyF11, kKeyF12};
    // F1 to F12 are consecutive in SDL, so F1 + i is the function key numbered i + 1.
    for (int i = 0; i < 12; ++i) EXPECT_EQ(os::VirtualKeyOfScancode(SDL_SCANCODE_F1 + i), functions[i]) << "F" << i + 1;
    const uint32_t keypad[] = {kKeyPad1, kKeyPad2, kKeyPad3, kKeyPad4, kKeyPad5,
                               kKeyPad6, kKeyPad7, kKeyPad8, kKeyPad9};
    // SDL's keypad 1 to 9 are consecutive with keypad 0 after them; keypad 0 is checked in the
    // first table instead.
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(os::VirtualKeyOfScancode(SDL_SCANCODE_KP_1 + i), keypad[i]) << "keypad " << i + 1;
}

}  // namespace
