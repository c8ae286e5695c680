#pragma once
#include <cstdint>

#include "engine/kestrix.h"

// The closing credits: the credit lines rolling up over the fire, brightest as they pass
// the middle of the screen, until the blank after the last line reaches the top.
void RunOutro();

constexpr int32_t kCreditSlots = 13;

// The lines on screen: slot i's top is at scrollY + i line heights.
struct CreditRoll {
    float scrollY = 0.0f;
    String slots[kCreditSlots];
    int32_t nextLine = 0;
};

// The roll at its start, the first line at the bottom edge of a screen `height` high.
CreditRoll StartCreditRoll(float height);
// Red and green of a line whose top is at lineY (blue is 0): 255 at the middle of the
// screen, darker toward the edges.
int32_t CreditLineBrightness(float lineY, float height);
// Once the roll is more than a line above the top: every line moves one slot up and the
// next credit line (or the empty text after the last) comes in at the bottom. True when
// it did.
bool ScrollCreditSlots(CreditRoll& roll, int32_t lineHeight);
// The roll ends when its top slot holds the empty text.
bool CreditRollEnded(const CreditRoll& roll);
