#pragma once
#include <cstdint>
#include <ctime>

#include "engine/text/kx_string.h"

// Text functions in the manner of a small scripting library. Arguments are never
// changed; every result is a new String.
int32_t StrLength(const String& s);
String StrLeft(const String& s, int32_t n);
String StrRight(const String& s, int32_t n);
String StrMid(const String& s, int32_t start, int32_t count);
// Index of sub in s counted from start, -1 when absent; 0 when the texts are equal.
int32_t StrFind(const String& s, const String& sub, int32_t start);
String StrReplace(const String& s, const String& find, const String& with);
String StrUpper(const String& s);
String StrLower(const String& s);
String StrTrim(const String& s);
String StrPadRight(const String& s, int32_t n);
String StrPadLeft(const String& s, int32_t n);
String StrRepeat(const String& s, int32_t count);
bool StrEquals(const String& a, const String& b);
String CharToStr(uint8_t b);
int32_t CharCode(const String& s);
int32_t StrToInt(const String& s);
String IntToStr(int32_t n);
String UIntToStr(uint32_t n);
String FloatToStr(float x);
String IntToHex(int32_t n);
String IntToBin(int32_t n);
String GetDateString();  // "05 MAR 2005"
String GetTimeString();  // "14:03:59"
// The same two for a given local time.
String FormatDateString(const std::tm& local);
String FormatTimeString(const std::tm& local);
