#pragma once
#include <cstddef>

// The engine's text value: one owning pointer to a zero-terminated single-byte buffer
// (Windows-1252 in practice). Never null: an empty String holds a one-byte buffer.
// No length is stored; it is found by scanning for the terminator.
class String {
public:
    String();
    String(const char* text);      // copy of the zero-terminated bytes (null gives "")
    String(int count, char fill);  // count copies of fill (count below 1 counts as 1)
    String(const String& other);
    String(String&& other) noexcept;
    String& operator=(const String& other);
    String& operator=(String&& other) noexcept;
    String& operator=(const char* text);
    ~String();

    const char* Text() const { return buffer_; }
    char* Data() { return buffer_; }
    const char* From(int index) const { return buffer_ + index; }
    char& operator[](int index) { return buffer_[index]; }
    char operator[](int index) const { return buffer_[index]; }
    int Length() const;

    bool operator==(const String& other) const;
    bool operator==(const char* other) const;
    bool operator!=(const String& other) const { return !(*this == other); }
    bool operator!=(const char* other) const { return !(*this == other); }

    String operator+(const String& other) const;
    String operator+(const char* other) const;
    String& operator+=(const String& other);
    String& operator+=(const char* other);

private:
    static char* Copy(const char* text, std::size_t length);
    char* buffer_;
};

String operator+(const char* left, const String& right);
