#pragma once
#include <cstdint>
#include <ctime>

#include "engine/text/kx_string.h"

/// @file
/// Text functions in the manner of a small scripting library. Arguments are never
/// changed; every result is a new String. Indexes count bytes from 0.

/// Number of bytes of s.
int32_t StrLength(const String& s);
/// The first n bytes of s (n held to 0..length).
String StrLeft(const String& s, int32_t n);
/// The last n bytes of s (n held to 0..length).
String StrRight(const String& s, int32_t n);
/// At most count bytes of s from index start; "" when start lies past the end or count < 1.
String StrMid(const String& s, int32_t start, int32_t count);
/// Index of sub in s counted from start, -1 when absent; 0 when the texts are equal.
int32_t StrFind(const String& s, const String& sub, int32_t start);
/// s with every occurrence of find, from the left and without overlap, replaced by with.
String StrReplace(const String& s, const String& find, const String& with);
/// s with the ASCII letters a-z made capitals.
String StrUpper(const String& s);
/// s with the ASCII letters A-Z made small.
String StrLower(const String& s);
/// s without its leading and trailing spaces (tabs stay).
String StrTrim(const String& s);
/// Exactly n bytes: the first n of s, padded with spaces on the right ("" for n < 1).
String StrPadRight(const String& s, int32_t n);
/// Exactly n bytes: the last n of s, padded with spaces on the left ("" for n < 1).
String StrPadLeft(const String& s, int32_t n);
/// s count times over ("" for count < 1).
String StrRepeat(const String& s, int32_t count);
/// Whether the texts are equal byte for byte.
bool StrEquals(const String& a, const String& b);
/// A one-byte text of b.
String CharToStr(uint8_t b);
/// The first byte of s as a signed 8-bit value; 0 for "".
int32_t CharCode(const String& s);
/// The decimal integer at the start of s (after white space, with an optional sign); 0 when
/// there is none.
int32_t StrToInt(const String& s);
/// n in decimal.
String IntToStr(int32_t n);
/// n in decimal, unsigned.
String UIntToStr(uint32_t n);
/// x with six decimals and no exponent ("%f").
String FloatToStr(float x);
/// "0x" and n's 32-bit pattern in capital hexadecimal digits without leading zeros.
String IntToHex(int32_t n);
/// n's 32-bit pattern in binary digits from its highest set bit down.
String IntToBin(int32_t n);
/// Today's local date, as "05 MAR 2005".
String GetDateString();
/// The local time now, as "14:03:59".
String GetTimeString();
/// The date of a given local time, as GetDateString writes it.
String FormatDateString(const std::tm& local);
/// The time of a given local time, as GetTimeString writes it.
String FormatTimeString(const std::tm& local);
