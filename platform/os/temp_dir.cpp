#include "platform/os/temp_dir.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstdlib>
#include <filesystem>

namespace os {
namespace {

std::string gTempDir;  // with trailing '/', "" when not made yet
pid_t gTempDirOwner = 0;
bool gAtExitRegistered = false;

void RemoveAtExit() { RemovePrivateTempDir(); }

std::string TempBase() {
    const char* env = std::getenv("TMPDIR");
    if (env && *env) {
        struct stat st;
        if (stat(env, &st) == 0 && S_ISDIR(st.st_mode)) {
            return env;
        }
    }
    return "/tmp";
}

}  // namespace

const std::string& PrivateTempDir() {
    if (!gTempDir.empty() && gTempDirOwner == getpid()) {
        return gTempDir;
    }
    // A forked child never shares (or later deletes) its parent's directory.
    gTempDir.clear();
    std::error_code ec;
    std::filesystem::path base = std::filesystem::absolute(TempBase(), ec);
    if (ec) {
        return gTempDir;
    }
    std::string pattern = (base / "kestrix-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {  // mkdtemp makes it with mode 0700
        return gTempDir;
    }
    gTempDir = pattern + "/";
    gTempDirOwner = getpid();
    if (!gAtExitRegistered) {
        gAtExitRegistered = std::atexit(RemoveAtExit) == 0;
    }
    return gTempDir;
}

void RemovePrivateTempDir() {
    if (gTempDir.empty()) {
        return;
    }
    if (gTempDirOwner == getpid()) {
        std::error_code ec;
        std::filesystem::remove_all(gTempDir, ec);
    }
    gTempDir.clear();
}

std::string CreateUniqueTempFile() {
    const std::string& dir = PrivateTempDir();
    if (dir.empty()) {
        return "";
    }
    std::string pattern = dir + "KSXXXXXXX";  // "KSX" and six characters mkstemp fills in
    int fd = mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) {
        return "";
    }
    close(fd);
    return pattern;
}

}  // namespace os
