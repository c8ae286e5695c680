#include "engine/frame/debug_log.h"

#include <cstdio>

namespace {

std::FILE* gLogFile = nullptr;

}  // namespace

void DebugLog(const String& message) {
    if (!gLogFile) gLogFile = std::fopen("debug.log", "w");
    if (!gLogFile) return;  // nowhere to write: the line is dropped
    // Written as text, never used as a format.
    std::fputs(message.Text(), gLogFile);
    std::fputc('\n', gLogFile);
    std::fflush(gLogFile);
}

void CloseDebugLog() {
    if (gLogFile) {
        std::fclose(gLogFile);
        gLogFile = nullptr;
    }
}
