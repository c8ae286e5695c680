#pragma once
#include <string>

namespace os {

// Keeps "what: SDL's own reason" as the last failure reason (platform code only).
void SetLastSdlError(const std::string& what);

}  // namespace os
