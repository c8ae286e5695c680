#pragma once
#include <string>

namespace os {

// Puts the file at `source` in the place of `destination` in one step, so that a reader (or
// the next run after a crash or power loss) finds either the old destination or the whole
// new file, never a mixture. The data is forced to disk before the rename. Both must lie
// in one file system, so callers write `source` beside the destination. The destination is
// found without regard to letter case, like every other path. A destination that cannot be
// written (no write permission bit, or not writable by this user) is left as it is. False,
// with the reason kept (os::LastError), when it could not be done; the source then stays
// where it was.
bool ReplaceFile(const std::string& source, const std::string& destination);

}  // namespace os
