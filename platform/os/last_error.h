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

}  // namespace os
