#pragma once

#include "engine/text/kx_string.h"

// Appends one line to "debug.log" in the current directory. The file is emptied when the
// first line of a run (or the first after CloseDebugLog) opens it, and flushed every line.
void DebugLog(const String& message);
// Closes the log; the next DebugLog line starts the file afresh.
void CloseDebugLog();
