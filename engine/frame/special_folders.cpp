#include "engine/frame/special_folders.h"

#include "engine/util/file_paths.h"
#include "platform/os/temp_dir.h"

String GetSpecialFolder(const String& keyword) {
    if (keyword == "tempdir") return String(os::PrivateTempDir().c_str());
    if (keyword == "appdir") return GetCurrentDir();
    // Linux has no system or Windows directory; these are where the shared system
    // libraries and the installed system live.
    if (keyword == "systemdir") return String("/usr/lib");
    if (keyword == "windowsdir") return String("/usr");
    return String();
}
