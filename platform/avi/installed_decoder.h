#pragma once
#include <string>
#include <vector>

namespace avi {

// The decoder program where an installed engine keeps it, absolute paths in the order to
// try: the libexec/kestrix/ of the prefix the engine was configured for, then of /usr, where
// the engine's Debian package puts it. A game built against an installed engine may live
// anywhere, so its own folder does not lead there.
std::vector<std::string> InstalledDecoderPrograms();

}  // namespace avi
