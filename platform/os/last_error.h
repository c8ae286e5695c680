#pragma once
#include <string>

// The reason of the platform layer's last failure, kept so that the engine's error texts
// and standard-error lines can say why (the window system's, a codec's or a library's
// own words). Each thread keeps its own.
namespace os {

void SetLastError(std::string reason);
const std::string& LastError();
void ClearLastError();

// "text" alone when no reason is known, else "text (reason)".
std::string WithLastError(const std::string& text);

// The one way the engine warns: "kestrix: " and the printf-formatted text as one line on
// standard error, for what the game goes on from but its maker should hear of (a file that
// cannot be read, a setting out of range). Platform code never warns; it records why with
// SetLastError and leaves the warning to its engine caller.
void Warn(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace os
