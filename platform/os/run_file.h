#pragma once
#include <string>

namespace os {

// Replaces the running program with the one at `path` (no shell is involved), giving it the
// path as its only argument. Open streams are flushed and the private temporary directory
// is removed first, since the running program ends without its exit handlers. Returns
// false, with nothing changed, when the path is not a program this system can start.
bool ReplaceProcess(const std::string& path);

}  // namespace os
