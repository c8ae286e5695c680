#include "platform/os/last_error.h"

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

}  // namespace os
