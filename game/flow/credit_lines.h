#pragma once
#include <cstdint>

// The closing credits, top to bottom. A blank line is one space: the empty text ends the
// roll.
constexpr int32_t kCreditLineCount = 34;
extern const char* const kCreditLines[kCreditLineCount];
