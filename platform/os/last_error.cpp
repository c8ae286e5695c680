/*
 * Keeps the reason in a thread_local string, so one thread's SetLastError never overwrites
 * another's. LastError's reference stays valid until that thread's next Set or Clear.
 */
#include "platform/os/last_error.h"

#include <cstdarg>
#include <cstdio>

namespace os {

namespace {
thread_local std::string tLastError;
}

void SetLastError(std::string reason) { tLastError = std::move(reason); }

const std::string& LastError() { return tLastError; }

void ClearLastError() { tLastError.clear(); }

std::string WithLastError(const std::string& text) {
    if (tLastError.empty()) return text;
    return text + " (" + tLastError + ")";
}

void Warn(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list sizing;
    va_copy(sizing, args);
    // A copy of the arguments measures the text, because a va_list cannot be used again once
    // consumed.
    int length = std::vsnprintf(nullptr, 0, format, sizing);
    va_end(sizing);
    std::string text(size_t(length > 0 ? length : 0), '\0');
    if (length > 0) std::vsnprintf(text.data(), text.size() + 1, format, args);
    va_end(args);
    // One write, so warnings from two threads never interleave within a line.
    std::fprintf(stderr, "kestrix: %s\n", text.c_str());
}

}  // namespace os
