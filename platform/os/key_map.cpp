/*
 * Translates between SDL scancodes and Windows virtual-key codes in both directions. Four
 * contiguous runs (letters, digits 1-9, F1-F12, keypad 1-9) are computed by offset, and every
 * other key comes from a linear search of kKeys. Digit 0 and keypad 0 sit in the table because SDL
 * numbers each 0 key after its 9.
 */
#include <SDL.h>

#include "platform/os/messages.h"

namespace os {

namespace {

// One table row: a physical key and the code it gives.
struct KeyPair {
    SDL_Scancode scancode;
    uint32_t virtualKey;
};

// Keys by physical position. Where two keys give one code (both Shifts, both Enters),
// the first listed is the one a script's code presses.
constexpr KeyPair kKeys[] = {
    {SDL_SCANCODE_BACKSPACE, 8},     {SDL_SCANCODE_TAB, 9},
    {SDL_SCANCODE_RETURN, 13},       {SDL_SCANCODE_KP_ENTER, 13},
    {SDL_SCANCODE_LSHIFT, 16},       {SDL_SCANCODE_RSHIFT, 16},
    {SDL_SCANCODE_LCTRL, 17},        {SDL_SCANCODE_RCTRL, 17},
    {SDL_SCANCODE_LALT, 18},         {SDL_SCANCODE_RALT, 18},
    {SDL_SCANCODE_PAUSE, 19},        {SDL_SCANCODE_CAPSLOCK, 20},
    {SDL_SCANCODE_ESCAPE, 27},       {SDL_SCANCODE_SPACE, 32},
    {SDL_SCANCODE_PAGEUP, 33},       {SDL_SCANCODE_PAGEDOWN, 34},
    {SDL_SCANCODE_END, 35},          {SDL_SCANCODE_HOME, 36},
    {SDL_SCANCODE_LEFT, 37},         {SDL_SCANCODE_UP, 38},
    {SDL_SCANCODE_RIGHT, 39},        {SDL_SCANCODE_DOWN, 40},
    {SDL_SCANCODE_PRINTSCREEN, 44},  {SDL_SCANCODE_INSERT, 45},
    {SDL_SCANCODE_DELETE, 46},       {SDL_SCANCODE_0, 48},
    {SDL_SCANCODE_LGUI, 91},         {SDL_SCANCODE_RGUI, 92},
    {SDL_SCANCODE_APPLICATION, 93},  {SDL_SCANCODE_KP_0, 96},
    {SDL_SCANCODE_KP_MULTIPLY, 106}, {SDL_SCANCODE_KP_PLUS, 107},
    {SDL_SCANCODE_KP_MINUS, 109},    {SDL_SCANCODE_KP_PERIOD, 110},
    {SDL_SCANCODE_KP_DIVIDE, 111},   {SDL_SCANCODE_NUMLOCKCLEAR, 144},
    {SDL_SCANCODE_SCROLLLOCK, 145},  {SDL_SCANCODE_SEMICOLON, 186},
    {SDL_SCANCODE_EQUALS, 187},      {SDL_SCANCODE_COMMA, 188},
    {SDL_SCANCODE_MINUS, 189},       {SDL_SCANCODE_PERIOD, 190},
    {SDL_SCANCODE_SLASH, 191},       {SDL_SCANCODE_GRAVE, 192},
    {SDL_SCANCODE_LEFTBRACKET, 219}, {SDL_SCANCODE_BACKSLASH, 220},
    {SDL_SCANCODE_NONUSHASH, 220},   {SDL_SCANCODE_RIGHTBRACKET, 221},
    {SDL_SCANCODE_APOSTROPHE, 222},  {SDL_SCANCODE_NONUSBACKSLASH, 226},
};

}  // namespace

// Example: SDL_SCANCODE_C lies two after SDL_SCANCODE_A, giving 65 + 2 = 67, the code of 'C'.
// Every scancode appears at most once in the table.
uint32_t VirtualKeyOfScancode(int scancode) {
    // The runs: letters, digits 1-9, F1-F12, keypad 1-9.
    if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) return 65 + (scancode - SDL_SCANCODE_A);
    if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9) return 49 + (scancode - SDL_SCANCODE_1);
    if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F12) return 112 + (scancode - SDL_SCANCODE_F1);
    if (scancode >= SDL_SCANCODE_KP_1 && scancode <= SDL_SCANCODE_KP_9) return 97 + (scancode - SDL_SCANCODE_KP_1);
    for (const KeyPair& k : kKeys)
        if (k.scancode == scancode) return k.virtualKey;
    // Unmapped keys give 0, which callers take as no key.
    return 0;
}

// The inverse of VirtualKeyOfScancode. For codes given by two keys, the loop returns the first
// listed: left Shift for 16, Return for 13, Backslash for 220.
int ScancodeOfVirtualKey(uint32_t vk) {
    if (vk >= 65 && vk <= 90) return SDL_SCANCODE_A + int(vk - 65);
    if (vk >= 49 && vk <= 57) return SDL_SCANCODE_1 + int(vk - 49);
    if (vk >= 112 && vk <= 123) return SDL_SCANCODE_F1 + int(vk - 112);
    if (vk >= 97 && vk <= 105) return SDL_SCANCODE_KP_1 + int(vk - 97);
    for (const KeyPair& k : kKeys)
        if (k.virtualKey == vk) return k.scancode;
    // 0 is SDL_SCANCODE_UNKNOWN.
    return 0;
}

}  // namespace os
