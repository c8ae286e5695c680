#pragma once
#include <cstdint>

/// @file
/// Names for the codes the input operations take: Windows virtual-key codes for the
/// keyboard, bit masks for the mouse buttons and 1-based numbers for joystick buttons.

// --- keys, for IsKeyDown, IsKeyHit and what WaitKey returns ---
constexpr uint32_t kKeyBackspace = 8;         ///< Backspace.
constexpr uint32_t kKeyTab = 9;               ///< Tab.
constexpr uint32_t kKeyEnter = 13;            ///< Enter, either of the two.
constexpr uint32_t kKeyShift = 16;            ///< Shift, either side.
constexpr uint32_t kKeyControl = 17;          ///< Ctrl, either side.
constexpr uint32_t kKeyAlt = 18;              ///< Alt, either side.
constexpr uint32_t kKeyPause = 19;            ///< Pause.
constexpr uint32_t kKeyCapsLock = 20;         ///< Caps Lock.
constexpr uint32_t kKeyEscape = 27;           ///< Escape.
constexpr uint32_t kKeySpace = 32;            ///< Space bar.
constexpr uint32_t kKeyPageUp = 33;           ///< Page Up.
constexpr uint32_t kKeyPageDown = 34;         ///< Page Down.
constexpr uint32_t kKeyEnd = 35;              ///< End.
constexpr uint32_t kKeyHome = 36;             ///< Home.
constexpr uint32_t kKeyLeft = 37;             ///< Left arrow.
constexpr uint32_t kKeyUp = 38;               ///< Up arrow.
constexpr uint32_t kKeyRight = 39;            ///< Right arrow.
constexpr uint32_t kKeyDown = 40;             ///< Down arrow.
constexpr uint32_t kKeyPrintScreen = 44;      ///< Print Screen.
constexpr uint32_t kKeyInsert = 45;           ///< Insert.
constexpr uint32_t kKeyDelete = 46;           ///< Delete.
constexpr uint32_t kKey0 = 48;                ///< Digit 0 of the main keyboard.
constexpr uint32_t kKey1 = 49;                ///< Digit 1 of the main keyboard.
constexpr uint32_t kKey2 = 50;                ///< Digit 2 of the main keyboard.
constexpr uint32_t kKey3 = 51;                ///< Digit 3 of the main keyboard.
constexpr uint32_t kKey4 = 52;                ///< Digit 4 of the main keyboard.
constexpr uint32_t kKey5 = 53;                ///< Digit 5 of the main keyboard.
constexpr uint32_t kKey6 = 54;                ///< Digit 6 of the main keyboard.
constexpr uint32_t kKey7 = 55;                ///< Digit 7 of the main keyboard.
constexpr uint32_t kKey8 = 56;                ///< Digit 8 of the main keyboard.
constexpr uint32_t kKey9 = 57;                ///< Digit 9 of the main keyboard.
constexpr uint32_t kKeyA = 65;                ///< Letter A.
constexpr uint32_t kKeyB = 66;                ///< Letter B.
constexpr uint32_t kKeyC = 67;                ///< Letter C.
constexpr uint32_t kKeyD = 68;                ///< Letter D.
constexpr uint32_t kKeyE = 69;                ///< Letter E.
constexpr uint32_t kKeyF = 70;                ///< Letter F.
constexpr uint32_t kKeyG = 71;                ///< Letter G.
constexpr uint32_t kKeyH = 72;                ///< Letter H.
constexpr uint32_t kKeyI = 73;                ///< Letter I.
constexpr uint32_t kKeyJ = 74;                ///< Letter J.
constexpr uint32_t kKeyK = 75;                ///< Letter K.
constexpr uint32_t kKeyL = 76;                ///< Letter L.
constexpr uint32_t kKeyM = 77;                ///< Letter M.
constexpr uint32_t kKeyN = 78;                ///< Letter N.
constexpr uint32_t kKeyO = 79;                ///< Letter O.
constexpr uint32_t kKeyP = 80;                ///< Letter P.
constexpr uint32_t kKeyQ = 81;                ///< Letter Q.
constexpr uint32_t kKeyR = 82;                ///< Letter R.
constexpr uint32_t kKeyS = 83;                ///< Letter S.
constexpr uint32_t kKeyT = 84;                ///< Letter T.
constexpr uint32_t kKeyU = 85;                ///< Letter U.
constexpr uint32_t kKeyV = 86;                ///< Letter V.
constexpr uint32_t kKeyW = 87;                ///< Letter W.
constexpr uint32_t kKeyX = 88;                ///< Letter X.
constexpr uint32_t kKeyY = 89;                ///< Letter Y.
constexpr uint32_t kKeyZ = 90;                ///< Letter Z.
constexpr uint32_t kKeyLeftWindows = 91;      ///< Left Windows (super) key.
constexpr uint32_t kKeyRightWindows = 92;     ///< Right Windows (super) key.
constexpr uint32_t kKeyMenu = 93;             ///< Context-menu key.
constexpr uint32_t kKeyPad0 = 96;             ///< Numeric-pad 0.
constexpr uint32_t kKeyPad1 = 97;             ///< Numeric-pad 1.
constexpr uint32_t kKeyPad2 = 98;             ///< Numeric-pad 2.
constexpr uint32_t kKeyPad3 = 99;             ///< Numeric-pad 3.
constexpr uint32_t kKeyPad4 = 100;            ///< Numeric-pad 4.
constexpr uint32_t kKeyPad5 = 101;            ///< Numeric-pad 5.
constexpr uint32_t kKeyPad6 = 102;            ///< Numeric-pad 6.
constexpr uint32_t kKeyPad7 = 103;            ///< Numeric-pad 7.
constexpr uint32_t kKeyPad8 = 104;            ///< Numeric-pad 8.
constexpr uint32_t kKeyPad9 = 105;            ///< Numeric-pad 9.
constexpr uint32_t kKeyPadMultiply = 106;     ///< Numeric-pad asterisk.
constexpr uint32_t kKeyPadPlus = 107;         ///< Numeric-pad plus.
constexpr uint32_t kKeyPadMinus = 109;        ///< Numeric-pad minus.
constexpr uint32_t kKeyPadPoint = 110;        ///< Numeric-pad decimal point.
constexpr uint32_t kKeyPadDivide = 111;       ///< Numeric-pad slash.
constexpr uint32_t kKeyF1 = 112;              ///< Function key F1.
constexpr uint32_t kKeyF2 = 113;              ///< Function key F2.
constexpr uint32_t kKeyF3 = 114;              ///< Function key F3.
constexpr uint32_t kKeyF4 = 115;              ///< Function key F4.
constexpr uint32_t kKeyF5 = 116;              ///< Function key F5.
constexpr uint32_t kKeyF6 = 117;              ///< Function key F6.
constexpr uint32_t kKeyF7 = 118;              ///< Function key F7.
constexpr uint32_t kKeyF8 = 119;              ///< Function key F8.
constexpr uint32_t kKeyF9 = 120;              ///< Function key F9.
constexpr uint32_t kKeyF10 = 121;             ///< Function key F10.
constexpr uint32_t kKeyF11 = 122;             ///< Function key F11.
constexpr uint32_t kKeyF12 = 123;             ///< Function key F12.
constexpr uint32_t kKeyNumLock = 144;         ///< Num Lock.
constexpr uint32_t kKeyScrollLock = 145;      ///< Scroll Lock.
constexpr uint32_t kKeySemicolon = 186;       ///< The key right of L (semicolon on a US layout).
constexpr uint32_t kKeyEquals = 187;          ///< The key left of Backspace (equals on a US layout).
constexpr uint32_t kKeyComma = 188;           ///< Comma.
constexpr uint32_t kKeyMinus = 189;           ///< The key right of 0 (minus on a US layout).
constexpr uint32_t kKeyPeriod = 190;          ///< Full stop.
constexpr uint32_t kKeySlash = 191;           ///< The key left of the right Shift (slash on a US layout).
constexpr uint32_t kKeyGrave = 192;           ///< The key left of 1 (grave accent on a US layout).
constexpr uint32_t kKeyLeftBracket = 219;     ///< The key right of P (left bracket on a US layout).
constexpr uint32_t kKeyBackslash = 220;       ///< Backslash.
constexpr uint32_t kKeyRightBracket = 221;    ///< Right bracket.
constexpr uint32_t kKeyApostrophe = 222;      ///< Apostrophe.
constexpr uint32_t kKeyExtraBackslash = 226;  ///< The extra key left of Z on European keyboards.

// --- mouse buttons, bits of the mask GetMouseButtons returns and IsMouseButtonDown and
// IsMouseButtonReleased take (combine them with |) ---
constexpr uint32_t kMouseLeft = 1;    ///< Left mouse button.
constexpr uint32_t kMouseRight = 2;   ///< Right mouse button.
constexpr uint32_t kMouseMiddle = 4;  ///< Middle mouse button (the wheel pressed).

// --- joystick buttons, for IsJoystickButtonDown and IsJoystickButtonReleased and what
// GetJoystickButton returns (buttons are numbered 1 to kJoystickButtonCount) ---
constexpr int kJoystickButton1 = 1;        ///< Joystick button 1.
constexpr int kJoystickButton2 = 2;        ///< Joystick button 2.
constexpr int kJoystickButton3 = 3;        ///< Joystick button 3.
constexpr int kJoystickButton4 = 4;        ///< Joystick button 4.
constexpr int kJoystickButton5 = 5;        ///< Joystick button 5.
constexpr int kJoystickButton6 = 6;        ///< Joystick button 6.
constexpr int kJoystickButton7 = 7;        ///< Joystick button 7.
constexpr int kJoystickButton8 = 8;        ///< Joystick button 8.
constexpr int kJoystickButton9 = 9;        ///< Joystick button 9.
constexpr int kJoystickButton10 = 10;      ///< Joystick button 10.
constexpr int kJoystickButton11 = 11;      ///< Joystick button 11.
constexpr int kJoystickButton12 = 12;      ///< Joystick button 12.
constexpr int kJoystickButton13 = 13;      ///< Joystick button 13.
constexpr int kJoystickButton14 = 14;      ///< Joystick button 14.
constexpr int kJoystickButton15 = 15;      ///< Joystick button 15.
constexpr int kJoystickButton16 = 16;      ///< Joystick button 16.
constexpr int kJoystickButtonCount = 128;  ///< The highest button number a joystick reports.
