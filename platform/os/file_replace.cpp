#include "platform/os/file_replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "platform/os/files.h"
#include "platform/os/last_error.h"

namespace os {
namespace {

bool SyncPath(const std::string& path, int flags) {
    int fd = open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = fsync(fd) == 0;
    close(fd);
    return ok;
}

std::string DirectoryOf(const std::string& path) {
    std::string dir = std::filesystem::path(path).parent_path().string();
    return dir.empty() ? "." : dir;
}

// A file its owner made read-only keeps its contents: a rename over it would go round that.
// The mode bits decide as well as access(), which answers yes to anything for root.
bool WriteProtected(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return false;  // nothing there yet
    return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || access(path.c_str(), W_OK) != 0;
}

}  // namespace

bool ReplaceFile(const std::string& source, const std::string& destination) {
    std::string from = FindExistingPath(source);
    std::string to = PathForCreate(destination);
    if (from.empty() || to.empty()) {
        SetLastError(std::string("no such file: ") + (from.empty() ? source : destination));
        return false;
    }
    if (WriteProtected(to)) {
        SetLastError(to + " is write-protected");
        return false;
    }
    if (!SyncPath(from, O_RDONLY)) {
        SetLastError(std::strerror(errno));
        return false;
    }
    if (std::rename(from.c_str(), to.c_str()) != 0) {
        SetLastError(std::strerror(errno));
        return false;
    }
    // The rename itself survives a power loss only once the directory is on disk too.
    SyncPath(DirectoryOf(to), O_RDONLY | O_DIRECTORY);
    return true;
}

}  // namespace os
