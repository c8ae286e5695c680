/*
 * Reads the /proc/self/exe link to give the running program's directory with a trailing '/', or ""
 * with the failure reason recorded.
 */
#include "platform/os/program_path.h"

#include <filesystem>

#include "platform/os/last_error.h"

namespace os {

std::string ProgramDirectory() {
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec || exe.empty()) {
        SetLastError("cannot read /proc/self/exe: " + ec.message());
        return "";
    }
    std::string dir = exe.parent_path().string();
    return dir.empty() || dir.back() != '/' ? dir + "/" : dir;
}

}  // namespace os
