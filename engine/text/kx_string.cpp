/*
 * Implements the owning text value. Every path keeps buffer_ pointing at a terminated heap buffer:
 * moves hand the old buffer over and give the source a new empty one.
 */
#include "engine/text/kx_string.h"

#include <cstring>

// Allocates length + 1 bytes and writes the terminator itself, so text need not be terminated at
// length.
char* String::Copy(const char* text, std::size_t length) {
    char* buffer = new char[length + 1];
    std::memcpy(buffer, text, length);
    buffer[length] = '\0';
    return buffer;
}

String::String() : buffer_(Copy("", 0)) {}

String::String(const char* text) {
    if (!text) text = "";
    buffer_ = Copy(text, std::strlen(text));
}

String::String(int count, char fill) {
    // A count of 0 or less still gives one fill byte; String(0, 'x') is "x".
    if (count < 1) count = 1;
    buffer_ = new char[static_cast<std::size_t>(count) + 1];
    std::memset(buffer_, fill, static_cast<std::size_t>(count));
    buffer_[count] = '\0';
}

String::String(const String& other) : buffer_(Copy(other.buffer_, std::strlen(other.buffer_))) {}

// The source gets a fresh empty buffer, so it still holds text after the move.
String::String(String&& other) noexcept : buffer_(other.buffer_) { other.buffer_ = Copy("", 0); }

String& String::operator=(const String& other) {
    if (this != &other) {
        // The copy is made before the old buffer is freed, so a failed allocation leaves the text
        // unchanged.
        char* copy = Copy(other.buffer_, std::strlen(other.buffer_));
        delete[] buffer_;
        buffer_ = copy;
    }
    return *this;
}

String& String::operator=(String&& other) noexcept {
    if (this != &other) {
        delete[] buffer_;
        buffer_ = other.buffer_;
        other.buffer_ = Copy("", 0);
    }
    return *this;
}

String& String::operator=(const char* text) {
    if (!text) text = "";
    // Copying before freeing keeps this working when text points into this String's own buffer.
    char* copy = Copy(text, std::strlen(text));
    delete[] buffer_;
    buffer_ = copy;
    return *this;
}

String::~String() { delete[] buffer_; }

int String::Length() const { return static_cast<int>(std::strlen(buffer_)); }

bool String::operator==(const String& other) const { return std::strcmp(buffer_, other.buffer_) == 0; }
bool String::operator==(const char* other) const { return std::strcmp(buffer_, other ? other : "") == 0; }

String String::operator+(const char* other) const {
    if (!other) other = "";
    std::size_t a = std::strlen(buffer_), b = std::strlen(other);
    String result;
    // The empty buffer of result is swapped for one of exactly a + b + 1 bytes.
    delete[] result.buffer_;
    result.buffer_ = new char[a + b + 1];
    std::memcpy(result.buffer_, buffer_, a);
    // Copying b + 1 bytes brings the other text's terminator along.
    std::memcpy(result.buffer_ + a, other, b + 1);
    return result;
}

String String::operator+(const String& other) const { return *this + other.buffer_; }

String& String::operator+=(const char* other) {
    *this = *this + other;
    return *this;
}

String& String::operator+=(const String& other) { return *this += other.buffer_; }

String operator+(const char* left, const String& right) { return String(left) + right; }
