/*
 * Edits one line of text, one call per frame. gCursor and gBlink keep their values between calls,
 * and passing reset at the start of an edit zeroes them. Each call reads one key character. Escape
 * ends the edit with 0 and Enter with 1, drawing the text without the caret. Editing keys move the
 * cursor or delete. Other characters are inserted at the cursor while the text is under maxLength.
 * The call then draws the text with a blinking caret and returns -1.
 */
#include "game/flow/text_editor.h"

namespace {

int32_t gCursor = 0;
int32_t gBlink = 0;

constexpr int32_t kCaretWidth = 2;

// Flushing the keys stops the key that ended the edit from reaching the next screen; the last draw
// shows no caret.
int32_t EndEditing(int32_t x, int32_t y, const String& text, int32_t result) {
    gBlink = 0;
    FlushKeys();
    DrawText(x, y, text, 0, 0);
    return result;
}

void InsertAtCursor(String& text, uint8_t ch) {
    // For example, "abd" with the cursor at 2 and 'c' typed becomes "abcd", with the cursor at 3.
    text = StrLeft(text, gCursor) + CharToStr(ch) + String(text.From(gCursor));
    ++gCursor;
}

void RemoveAt(String& text, int32_t index) { text = StrLeft(text, index) + String(text.From(index + 1)); }

// The editing keys arrive as their key codes; so do "%", "'", "$", "#" and ".", which
// therefore edit too. True when the key was one of them and acted.
bool ApplyEditingKey(String& text, uint8_t ch, int32_t len) {
    switch (ch) {
    case kKeyLeft:
        // At either end nothing acts, so false is returned and the keys are not flushed.
        if (gCursor <= 0) return false;
        --gCursor;
        return true;
    case kKeyRight:
        if (gCursor >= len) return false;
        ++gCursor;
        return true;
    case kKeyHome: gCursor = 0; return true;
    case kKeyEnd: gCursor = len; return true;
    case kKeyDelete:
        if (gCursor >= len) return false;
        RemoveAt(text, gCursor);
        return true;
    case kKeyBackspace:
        if (gCursor <= 0) return false;
        RemoveAt(text, gCursor - 1);
        --gCursor;
        return true;
    default: return false;
    }
}

bool IsEditingKey(uint8_t ch) {
    return ch == kKeyLeft || ch == kKeyRight || ch == kKeyHome || ch == kKeyEnd || ch == kKeyDelete ||
           ch == kKeyBackspace;
}

void TypeCharacter(String& text, uint8_t ch, bool shift) {
    // Without Shift the codes 65 to 91 are raised by 32, so "[" typed alone is stored as "{".
    if (!shift && ch >= 65 && ch <= 91) ch = static_cast<uint8_t>(ch + 32);
    // Space and codes 65 to 126 are inserted. Codes 48 to 58 are inserted only without Shift;
    // everything else is dropped.
    if (ch == 32 || (ch >= 65 && ch <= 126))
        InsertAtCursor(text, ch);
    else if (!shift && ch >= 48 && ch <= 58)
        InsertAtCursor(text, ch);
}

}  // namespace

int32_t EditTextLine(int32_t x, int32_t y, String& text, int32_t maxLength, bool reset) {
    if (reset) {
        gBlink = 0;
        gCursor = 0;
    }
    const int32_t len = StrLength(text);
    if (gCursor > len) gCursor = len;  // a shorter text than the last call's
    const bool shift = IsKeyDown(kKeyShift) != 0;
    const uint8_t ch = GetKeyChar();
    // The caret is measured before this frame's key acts, so for one frame it shows at the old
    // position.
    const int32_t caretX = GetTextWidth(StrLeft(text, gCursor));
    const int32_t caretHeight = GetFontHeight();

    // Escape is checked first, so Escape and Enter in the same frame end the edit with 0.
    if (IsKeyHit(kKeyEscape)) return EndEditing(x, y, text, 0);
    if (IsKeyHit(kKeyEnter)) return EndEditing(x, y, text, 1);

    if (IsEditingKey(ch)) {
        if (ApplyEditingKey(text, ch, len)) FlushKeys();
    } else if (ch != 0 && len < maxLength) {
        TypeCharacter(text, ch, shift);
    }

    DrawText(x, y, text, 0, 0);
    ++gBlink;
    // gBlink runs from 1 to 20, and the caret shows on counts 10 to 19 of each 20 calls.
    if (gBlink >= 10 && gBlink <= 19) DrawRectangle(x + caretX, y, kCaretWidth, caretHeight, 1);
    if (gBlink == 20) gBlink = 0;
    return -1;
}
