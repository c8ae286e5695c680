/*
 * Turns a queued virtual-key code into a character byte by trying fixed rules in order. For some
 * punctuation and digit keys, a small table holds the plain, Shift and Alt results. Shift rules
 * run before Alt rules, and both run before the plain rules, so an earlier match wins.
 */
#include "engine/input/key_char_table.h"

namespace {

// The punctuation and digit keys of the keyboard layout the game was made for; 0 marks
// no entry, which falls through to the next rule.
struct KeyChars {
    uint8_t key;
    uint8_t plain;
    uint8_t shift;
    uint8_t alt;
};

constexpr KeyChars kKeyCharTable[] = {
    {48, 48, 61, 0},     {49, 49, 33, 0},     {50, 50, 34, 0},  {51, 51, 163, 0},  {52, 52, 36, 0},
    {53, 53, 37, 0},     {54, 54, 38, 0},     {55, 55, 47, 0},  {56, 56, 40, 0},   {57, 57, 41, 0},
    {186, 232, 232, 91}, {187, 43, 42, 93},   {188, 44, 59, 0}, {189, 45, 95, 0},  {190, 46, 58, 0},
    {191, 249, 167, 0},  {192, 242, 231, 64}, {219, 39, 63, 0}, {220, 92, 124, 0}, {221, 236, 94, 0},
    {222, 224, 176, 35}, {226, 60, 62, 0},
};

// A linear search over the table; a code with no row gives null.
const KeyChars* Find(uint8_t key) {
    for (const KeyChars& row : kKeyCharTable) {
        if (row.key == key) return &row;
    }
    return nullptr;
}

}  // namespace

uint8_t TranslateKeyChar(uint8_t key, bool shift, bool alt) {
    if (key == 32) return 32;
    const KeyChars* row = Find(key);
    // Two keys have fixed results for Shift with Alt, which are checked before any other rule.
    if (shift && alt) {
        if (key == 186) return 123;
        if (key == 187) return 125;
    }
    if (shift) {
        // Shifted letters keep their code, for example 65 stays 65; the table is consulted for
        // other keys only.
        if (key >= 65 && key <= 90) return key;
        if (row && row->shift) return row->shift;
    }
    if (alt) {
        // An Alt entry of 0 falls through to the plain rules, so for example Alt with 188 gives
        // that key's plain value.
        if (row && row->alt) return row->alt;
    }
    // Letters without Shift move up by 32, for example 65 becomes 97; digits are returned before
    // the table, so the table's digit rows matter only under Shift.
    if (key >= 65 && key <= 90) return static_cast<uint8_t>(key + 32);
    if (key >= 48 && key <= 57) return key;
    if (row && row->plain) return row->plain;
    // Numeric-pad keys 96 to 105 move down by 48 onto 48 to 57, and any code with no rule comes
    // back unchanged.
    if (key >= 96 && key <= 105) return static_cast<uint8_t>(key - 48);
    switch (key) {
    case 106: return 42;
    case 107: return 43;
    case 109: return 45;
    case 110: return 46;
    case 111: return 47;
    default: return key;
    }
}
