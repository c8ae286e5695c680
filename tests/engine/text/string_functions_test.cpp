/*
 * Checks the text helpers from the string_functions header: cutting, padding, trimming, repeating,
 * searching, replacing, case changes, number and character conversion, parsing, comparison, length
 * and date and time formatting. Most results go through ExpectTexts, which takes a table of
 * finished results and checks each entry on its own, so one bad entry is reported by name and the
 * rest still run. Across the tables, counts and offsets that are out of range clamp or give empty
 * text instead of failing.
 */
#include "engine/text/string_functions.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Each actual String is built when the braced list is built, so every call in a table has run
// before the first comparison. The what text labels the failure message.
struct TextCase {
    const char* what;
    String actual;
    const char* expected;
};

// Results compared byte for byte, with the case named in any failure.
void ExpectTexts(const std::vector<TextCase>& cases) {
    for (const TextCase& c : cases) EXPECT_STREQ(c.actual.Text(), c.expected) << c.what;
}

// Counts clamp: zero or negative gives empty text, and a count past the length gives the whole
// text. StrMid's start is zero-based, so start 2 in ENGINE takes indexes 2 to 4. A start equal to
// the length or beyond it gives empty text. Padding both fills and cuts to exactly the width.
// StrPadLeft keeps the rightmost characters, so "1234567" at width 3 keeps "567". StrTrim strips
// only spaces.
TEST(StringFunctions, CuttingAndPadding) {
    String twenty("ABCDEFGHIJKLMNOPQRST");
    ExpectTexts({
        {"left within", StrLeft("ENGINE", 3), "ENG"},
        {"left beyond", StrLeft("ENGINE", 99), "ENGINE"},
        {"left negative", StrLeft("ENGINE", -2), ""},
        {"right within", StrRight("ENGINE", 2), "NE"},
        {"right beyond", StrRight("ENGINE", 10), "ENGINE"},
        {"right negative", StrRight("ENGINE", -1), ""},
        {"mid inside", StrMid("ENGINE", 2, 3), "GIN"},
        {"mid past the end", StrMid("ENGINE", 4, 10), "NE"},
        {"mid start at length", StrMid("ENGINE", 6, 3), ""},
        {"mid start beyond", StrMid("ENGINE", 7, 1), ""},
        {"mid zero count", StrMid("ENGINE", 1, 0), ""},
        {"mid negative count", StrMid("ENGINE", 1, -4), ""},
        {"pad right short", StrPadRight("ANNA", 15), "ANNA           "},
        {"pad right long", StrPadRight(twenty, 15), "ABCDEFGHIJKLMNO"},
        {"pad right zero", StrPadRight("ANNA", 0), ""},
        {"pad left short", StrPadLeft("123", 6), "   123"},
        {"pad left long", StrPadLeft("1234567", 3), "567"},
        {"pad left negative", StrPadLeft("123", -3), ""},
        {"trim both", StrTrim("  a b  "), "a b"},
        {"trim keeps tabs", StrTrim("\t x \t"), "\t x \t"},
        {"trim empty", StrTrim(""), ""},
        {"trim spaces only", StrTrim("     "), ""},
        {"repeat", StrRepeat("ab", 3), "ababab"},
        {"repeat zero", StrRepeat("ab", 0), ""},
        {"repeat negative", StrRepeat("ab", -1), ""},
    });
}

// Only lengths are checked here. Padding 300 characters to 250 cuts them and padding to 400
// extends them. Trimming drops the four added spaces, and joining the text to itself gives 600.
TEST(StringFunctions, LongTextsHaveNoFixedLimit) {
    std::string longText(300, 'x');
    String s(longText.c_str());
    EXPECT_EQ(StrLength(StrPadRight(s, 250)), 250);
    EXPECT_EQ(StrLength(StrPadLeft(s, 400)), 400);
    EXPECT_EQ(StrLength(StrTrim(String(("  " + longText + "  ").c_str()))), 300);
    EXPECT_EQ(StrLength(s + s), 600);
}

// The answer is the offset from start, not from the beginning of the text, and -1 means no match.
// The search is case-sensitive. An empty search text matches at once.
TEST(StringFunctions, Find) {
    struct Case {
        const char* s;
        const char* sub;
        int start;
        int expected;
    } cases[] = {
        {"ZV_Shot.wav", ".wav", 0, 7}, {"x.WAV", ".wav", 0, -1},  // case matters
        {"abc", "abc", 2, 0},                                     // equal texts answer 0 whatever the start
        {"ab", "abc", 0, -1},                                     // longer than the text
        {"abcabc", "bc", 2, 2},                                   // counted from start: found at index 4
        {"abcabc", "bc", 5, -1},       {"abc", "", 0, 0},        {"", "", 0, 0},
    };
    // The message names the text, the search text and the start, so a failing row can be
    // identified.
    for (const Case& c : cases)
        EXPECT_EQ(StrFind(c.s, c.sub, c.start), c.expected) << c.s << " / " << c.sub << " from " << c.start;
}

// Replacement scans left to right and carries on after each inserted text. Matches therefore never
// overlap ("aaaa" gives "bb"), and a replacement that contains the search text is not searched
// again ("aXa" gives "aaXaa"). Case changes leave digits, punctuation and bytes above 127
// unchanged.
TEST(StringFunctions, ReplaceAndCase) {
    ExpectTexts({
        {"every hyphen", StrReplace("a-b-c", "-", "+"), "a+b+c"},
        {"no occurrence", StrReplace("abc", "x", "y"), "abc"},
        {"no overlap", StrReplace("aaaa", "aa", "b"), "bb"},
        {"longer replacement", StrReplace("ab", "b", "xyz"), "axyz"},
        {"removed", StrReplace("a--b", "-", ""), "ab"},
        {"replacement holds the search", StrReplace("aXa", "a", "aa"), "aaXaa"},
        {"empty search ends", StrReplace("abc", "", "x"), "abc"},
        {"upper", StrUpper("Hello, w\xE8rld 1"), "HELLO, W\xE8RLD 1"},
        {"lower", StrLower("HeLLO \xC8"), "hello \xC8"},
    });
}

// Hex output has a 0x prefix, upper-case digits and no leading zeros. Negative values show their
// 32-bit two's complement pattern, so -2 in binary is 31 ones and a final zero. FloatToStr always
// prints six decimals and never an exponent.
TEST(StringFunctions, NumbersAndCharacters) {
    ExpectTexts({
        {"int negative", IntToStr(-1), "-1"},
        {"int min", IntToStr(INT32_MIN), "-2147483648"},
        {"uint of -1", UIntToStr(uint32_t(-1)), "4294967295"},
        {"hex", IntToHex(255), "0xFF"},
        {"hex zero", IntToHex(0), "0x0"},
        {"hex negative", IntToHex(-1), "0xFFFFFFFF"},
        {"bin", IntToBin(5), "101"},
        {"bin zero", IntToBin(0), "0"},
        {"bin negative", IntToBin(-2), "11111111111111111111111111111110"},
        {"float half", FloatToStr(0.5f), "0.500000"},
        {"float negative", FloatToStr(-2.25f), "-2.250000"},
        {"float huge", FloatToStr(1267650600228229401496703205376.0f), "1267650600228229401496703205376.000000"},
        {"char", CharToStr('A'), "A"},
        {"char high", CharToStr(232), "\xE8"},
    });
    // CharCode reads the first byte as signed: 0xE8 is 232, and 232 - 256 = -24. Empty text gives
    // 0.
    EXPECT_EQ(CharCode("\xE8xyz"), -24);
    EXPECT_EQ(CharCode("A"), 65);
    EXPECT_EQ(CharCode(""), 0);

    // StrToInt skips leading spaces, takes one sign and stops at the first non-digit. It gives 0
    // when no digits come first and clamps to the int32 range on overflow.
    struct {
        const char* text;
        int expected;
    } numbers[] = {{"42", 42},
                   {"  -17xyz", -17},
                   {"+8", 8},
                   {"abc", 0},
                   {"", 0},
                   {"99999999999", INT32_MAX},
                   {"-99999999999", INT32_MIN}};
    for (const auto& n : numbers) EXPECT_EQ(StrToInt(n.text), n.expected) << n.text;
}

// Equality is exact in both letter case and length. StrLength counts bytes, including those above
// 127.
TEST(StringFunctions, EqualsAndLength) {
    EXPECT_TRUE(StrEquals("abc", "abc"));
    EXPECT_FALSE(StrEquals("abc", "ABC"));
    EXPECT_FALSE(StrEquals("abc", "abcd"));
    EXPECT_EQ(StrLength(""), 0);
    EXPECT_EQ(StrLength("\xFF\x01"), 2);
}

// tm_year counts from 1900 and tm_mon from zero, so 2 selects the third month. The date format is
// a two-digit day, an upper-case three-letter month and a four-digit year. The time is zero-padded
// hours, minutes and seconds.
TEST(StringFunctions, DateAndTime) {
    std::tm day{};
    day.tm_year = 2005 - 1900;
    day.tm_mon = 2;
    day.tm_mday = 5;
    day.tm_hour = 7;
    day.tm_min = 4;
    day.tm_sec = 9;
    EXPECT_STREQ(FormatDateString(day).Text(), "05 MAR 2005");
    EXPECT_STREQ(FormatTimeString(day).Text(), "07:04:09");

    // Today's date has the same shape: two digits, a month, four digits.
    String today = GetDateString();
    // The ASSERT stops the test before the other checks if the shape is wrong. Comparing with
    // StrUpper checks that the month comes out already in capitals, since digits and spaces are
    // unchanged by it.
    ASSERT_EQ(StrLength(today), 11);
    EXPECT_EQ(StrUpper(today), today);
    EXPECT_EQ(StrLength(GetTimeString()), 8);
}

}  // namespace
