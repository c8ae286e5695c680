#include "platform/os/run_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstdio>
#include <cstring>

#include "platform/os/files.h"
#include "platform/os/temp_dir.h"

namespace os {
namespace {

bool IsExecutableFile(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

// execv fails late for files the kernel cannot run; those are found before anything is
// torn down: an ELF image, or a script whose interpreter is itself runnable.
bool KernelCanStart(const std::string& path) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    char head[256] = {};
    ssize_t got = read(fd, head, sizeof head - 1);
    close(fd);
    if (got >= 4 && std::memcmp(head,
                                "\x7f"
                                "ELF",
                                4) == 0) {
        return true;
    }
    if (got < 2 || head[0] != '#' || head[1] != '!') {
        return false;
    }
    const char* p = head + 2;
    while (*p == ' ' || *p == '\t') {
        ++p;
    }
    std::size_t n = std::strcspn(p, " \t\r\n");
    std::string interpreter(p, n);
    return !interpreter.empty() && interpreter[0] == '/' && IsExecutableFile(interpreter);
}

}  // namespace

bool ReplaceProcess(const std::string& path) {
    std::string found = FindExistingPath(path);
    if (found.empty() || !IsExecutableFile(found) || !KernelCanStart(found)) {
        return false;
    }
    std::fflush(nullptr);
    RemovePrivateTempDir();
    std::string arg0 = path;
    char* argv[] = {arg0.data(), nullptr};
    execv(found.c_str(), argv);
    return false;
}

}  // namespace os
