/*
 * Implements script-style text functions over String: slicing, searching, replacing, case,
 * trimming, padding, number formatting, and local date and time. The slicing functions clamp their
 * indexes and build results from a byte range through FromBytes. The builders collect bytes in a
 * std::string and convert once at the end. The date and time functions read the clock through
 * LocalNow and pass the broken-down time to the Format functions.
 */
#include "engine/text/string_functions.h"
#include "platform/bytes.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

String FromBytes(const char* bytes, int32_t count) {
    // A count of 0 or less returns "" before bytes is read at all.
    if (count <= 0) return String();
    return String(std::string(bytes, size_t(count)).c_str());
}

int32_t Clamp(int32_t n, int32_t low, int32_t high) { return n < low ? low : n > high ? high : n; }

String Spaces(int32_t n) { return n > 0 ? String(n, ' ') : String(); }

}  // namespace

int32_t StrLength(const String& s) { return s.Length(); }

String StrLeft(const String& s, int32_t n) { return FromBytes(s.Text(), Clamp(n, 0, s.Length())); }

String StrRight(const String& s, int32_t n) {
    int32_t len = s.Length();
    int32_t k = Clamp(n, 0, len);
    return FromBytes(s.Text() + (len - k), k);
}

String StrMid(const String& s, int32_t start, int32_t count) {
    int32_t len = s.Length();
    if (start < 0) start = 0;
    // A start equal to the length gets past this check with k 0, so it gives "". For example,
    // "hello" with start 3 and count 10 gives k = min(10, 2) = 2, which is "lo".
    if (len < start || count <= 0) return String();
    int32_t k = count < len - start ? count : len - start;
    return FromBytes(s.Text() + start, k);
}

int32_t StrFind(const String& s, const String& sub, int32_t start) {
    if (s == sub) return 0;
    int32_t len = s.Length(), subLen = sub.Length();
    if (subLen > len) return -1;
    if (start < 0) start = 0;
    // The result is measured from start: "abcabc" searched for "c" from 3 matches at index 5 and
    // returns 2. An empty sub matches at start whenever start is within the text.
    for (int32_t i = start; i <= len - subLen; ++i)
        if (std::memcmp(s.Text() + i, sub.Text(), size_t(subLen)) == 0) return i - start;
    return -1;
}

String StrReplace(const String& s, const String& find, const String& with) {
    // An empty search text matches nowhere useful; the text comes back as it is.
    int32_t findLen = find.Length();
    if (findLen == 0) return s;
    const char* text = s.Text();
    const char* hit = std::strstr(text, find.Text());
    if (!hit) return s;
    std::string result;
    // Each match is skipped whole, so matches never overlap: "aaa" with "aa" replaced by "b" gives
    // "ba".
    while (hit) {
        result.append(text, size_t(hit - text));
        result.append(with.Text());
        text = hit + findLen;
        hit = std::strstr(text, find.Text());
    }
    result.append(text);
    return String(result.c_str());
}

String StrUpper(const String& s) {
    String r = s;
    for (char* p = r.Data(); *p; ++p) *p = bytes::UpperAscii(*p);
    return r;
}

String StrLower(const String& s) {
    String r = s;
    for (char* p = r.Data(); *p; ++p) *p = bytes::LowerAscii(*p);
    return r;
}

String StrTrim(const String& s) {
    const char* text = s.Text();
    int32_t begin = 0, end = s.Length();
    while (begin < end && text[begin] == ' ') ++begin;
    while (end > begin && text[end - 1] == ' ') --end;
    // Only ' ' is trimmed. "  ab " ends with begin 2 and end 4, giving "ab". A text of only spaces
    // meets at begin == end and gives "".
    return FromBytes(text + begin, end - begin);
}

String StrPadRight(const String& s, int32_t n) {
    if (n <= 0) return String();
    int32_t len = s.Length();
    // "abc" with n 2 gives "ab"; with n 5 it gives "abc  ".
    if (len >= n) return FromBytes(s.Text(), n);
    return s + Spaces(n - len);
}

String StrPadLeft(const String& s, int32_t n) {
    if (n <= 0) return String();
    int32_t len = s.Length();
    if (len >= n) return FromBytes(s.Text() + (len - n), n);
    return Spaces(n - len) + s;
}

String StrRepeat(const String& s, int32_t count) {
    std::string r;
    for (int32_t i = 0; i < count; ++i) r.append(s.Text());
    return String(r.c_str());
}

bool StrEquals(const String& a, const String& b) { return a == b; }

String CharToStr(uint8_t b) {
    char text[2] = {char(b), 0};
    return String(text);
}

// The int8_t cast sign-extends, so byte 0xC8 gives -56, not 200.
int32_t CharCode(const String& s) { return int32_t(int8_t(s.Text()[0])); }

int32_t StrToInt(const String& s) {
    errno = 0;
    // strtoll skips leading white space and stops at the first non-digit. Values outside the int32
    // range are held to its ends, so "3000000000" gives INT32_MAX.
    long long v = std::strtoll(s.Text(), nullptr, 10);
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return int32_t(v);
}

String IntToStr(int32_t n) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", n);
    return String(text);
}

String UIntToStr(uint32_t n) {
    char text[16];
    std::snprintf(text, sizeof text, "%lu", static_cast<unsigned long>(n));
    return String(text);
}

String FloatToStr(float x) {
    // "%f" of a large float runs to dozens of digits: size the buffer from the answer.
    int need = std::snprintf(nullptr, 0, "%f", double(x));
    // With a null buffer, snprintf returns the length without the terminator, hence the +1 below;
    // 1.5f needs 8 bytes for "1.500000". A negative result is an encoding error and gives "".
    if (need < 0) return String();
    std::string text(size_t(need) + 1, '\0');
    std::snprintf(text.data(), text.size(), "%f", double(x));
    return String(text.c_str());
}

String IntToHex(int32_t n) {
    char text[16];
    // The unsigned cast prints the two's-complement pattern: -1 gives "0xFFFFFFFF" and 255 gives
    // "0xFF".
    std::snprintf(text, sizeof text, "0x%X", static_cast<unsigned>(uint32_t(n)));
    return String(text);
}

String IntToBin(int32_t n) {
    uint32_t v = uint32_t(n);
    // 0 is answered first because the search for the highest set bit below needs at least one set
    // bit to stop on.
    if (v == 0) return String("0");
    char text[33];
    int top = 31;
    while (!(v >> top & 1u)) --top;
    int k = 0;
    // 5 gives top 2 and "101". -1 gives 32 ones, which with the terminator fill all 33 bytes.
    for (int bit = top; bit >= 0; --bit) text[k++] = (v >> bit & 1u) ? '1' : '0';
    text[k] = 0;
    return String(text);
}

String FormatDateString(const std::tm& local) {
    static const char* const kMonths[12] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                            "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    // English month names whatever the user's locale, as the game's screens expect.
    char text[80];
    // A month outside 0..11 falls back to index 0 instead of reading outside kMonths. tm_year
    // counts from 1900, so 105 prints 2005.
    int month = local.tm_mon >= 0 && local.tm_mon < 12 ? local.tm_mon : 0;
    std::snprintf(text, sizeof text, "%02d %s %04d", local.tm_mday, kMonths[month], local.tm_year + 1900);
    return StrUpper(String(text));
}

String FormatTimeString(const std::tm& local) {
    char text[80];
    if (std::strftime(text, sizeof text, "%H:%M:%S", &local) == 0) return String();
    return String(text);
}

namespace {
std::tm LocalNow() {
    std::time_t now = std::time(nullptr);
    // localtime_r fills this caller-owned struct. Because it starts zeroed, it stays all zero if
    // the conversion fails.
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}
}  // namespace

// Each function reads the clock on its own, so a date and a time fetched one after the other can
// come from different moments.
String GetDateString() { return FormatDateString(LocalNow()); }
String GetTimeString() { return FormatTimeString(LocalNow()); }
