#pragma once

#include "engine/text/kx_string.h"

/// @file
/// The debug log: "debug.log" in the current directory.

/// Appends one line to "debug.log" in the current directory. The file is emptied when the
/// first line of a run (or the first after CloseDebugLog) opens it, and flushed every line;
/// a log that cannot be opened loses the line silently.
void DebugLog(const String& message);
/// Closes the log; the next DebugLog line starts the file afresh.
void CloseDebugLog();
