#pragma once
#include <cstddef>

/// @file
/// The engine's text value, taken and returned by every operation that handles text.

/// The engine's text value: one owning pointer to a zero-terminated single-byte buffer
/// (Windows-1252 in practice). Never null: an empty String holds a one-byte buffer.
/// No length is stored; it is found by scanning for the terminator.
class String {
public:
    /// The empty text "".
    String();
    /// A copy of the zero-terminated bytes (null gives "").
    String(const char* text);
    /// count copies of fill (count below 1 counts as 1).
    String(int count, char fill);
    /// A copy of other's text.
    String(const String& other);
    /// Takes other's buffer; other is left holding "".
    String(String&& other) noexcept;
    /// Replaces the text with a copy of other's.
    String& operator=(const String& other);
    /// Takes other's buffer; other is left holding "".
    String& operator=(String&& other) noexcept;
    /// Replaces the text with a copy of the zero-terminated bytes (null gives "").
    String& operator=(const char* text);
    /// Frees the buffer.
    ~String();

    /// The zero-terminated bytes; valid until the String changes.
    const char* Text() const { return buffer_; }
    /// The buffer itself, for changing bytes in place (not its length).
    char* Data() { return buffer_; }
    /// The text from byte index on; index must lie within the text.
    const char* From(int index) const { return buffer_ + index; }
    /// The byte at index, which must lie within the text or be its terminator.
    char& operator[](int index) { return buffer_[index]; }
    /// The byte at index, which must lie within the text or be its terminator.
    char operator[](int index) const { return buffer_[index]; }
    /// Number of bytes before the terminator.
    int Length() const;

    /// Whether the texts are equal byte for byte.
    bool operator==(const String& other) const;
    /// Whether the text equals the zero-terminated bytes (null counts as "").
    bool operator==(const char* other) const;
    /// Whether the texts differ.
    bool operator!=(const String& other) const { return !(*this == other); }
    /// Whether the text differs from the zero-terminated bytes.
    bool operator!=(const char* other) const { return !(*this == other); }

    /// The two texts joined.
    String operator+(const String& other) const;
    /// The text and the zero-terminated bytes joined.
    String operator+(const char* other) const;
    /// Appends other's text.
    String& operator+=(const String& other);
    /// Appends the zero-terminated bytes.
    String& operator+=(const char* other);

private:
    static char* Copy(const char* text, std::size_t length);
    char* buffer_;
};

/// The zero-terminated bytes and the text joined.
String operator+(const char* left, const String& right);
