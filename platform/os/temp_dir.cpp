#include "platform/os/temp_dir.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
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

constexpr const char* kPrefix = "kestrix-";

// The process a directory "kestrix-PID-XXXXXX" was made by; 0 for other names.
pid_t OwnerOf(const std::string& name) {
    if (name.rfind(kPrefix, 0) != 0) return 0;
    char* end = nullptr;
    const long pid = std::strtol(name.c_str() + std::char_traits<char>::length(kPrefix), &end, 10);
    return pid > 0 && pid <= 0x7FFFFFFF && end && *end == '-' ? pid_t(pid) : 0;
}

// Removes the directories that runs of ours killed before they could clean up have left
// in base: those of processes that no longer exist, made by this user. Links and anything
// that is not a plain directory are left alone.
void SweepAbandoned(const std::filesystem::path& base) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(base, ec)) {
        const pid_t owner = OwnerOf(entry.path().filename().string());
        if (owner == 0 || owner == getpid()) continue;
        if (kill(owner, 0) == 0 || errno != ESRCH) continue;  // alive, or not ours to ask
        struct stat st;
        if (lstat(entry.path().c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid()) continue;
        std::error_code ignored;
        std::filesystem::remove_all(entry.path(), ignored);
    }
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
    SweepAbandoned(base);
    std::string pattern = (base / (kPrefix + std::to_string(getpid()) + "-XXXXXX")).string();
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
