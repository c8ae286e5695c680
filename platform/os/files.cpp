/*
 * Resolves paths the way the game expects: each path is tried as written first, and otherwise each
 * component is looked up in its directory ignoring letter case. FindExistingPath does that walk,
 * and PathForCreate extends it to paths whose last component does not exist yet. OpenFile,
 * GetPathType, CopyFileReplacing, DeleteFile and the directory calls each go through one of the
 * two before touching the file system. Only OpenFile calls SetLastError, so other failures leave
 * no reason unless they came through it. The stream helpers use 64-bit offsets through ftello,
 * fseeko and pread.
 */
#include "platform/os/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/bytes.h"
#include "platform/os/last_error.h"

namespace os {
namespace {

// lstat, so a dangling symbolic link still counts as present and is kept as written instead of
// being matched again ignoring case.
bool EntryExists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// An empty dir means the current directory, so the name stands alone. A trailing slash is not
// doubled: Join("/", "usr") gives "/usr".
std::string Join(const std::string& dir, const std::string& name) {
    if (dir.empty()) {
        return name;
    }
    return dir.back() == '/' ? dir + name : dir + "/" + name;
}

// The entry of `dir` whose name equals `name` ignoring case; the first in byte order when
// several do, so the answer does not depend on the directory's internal order.
std::string MatchInDirectory(const std::string& dir, const std::string& name) {
    // An empty dir means the current one; a directory that cannot be opened gives "", the same as
    // no match.
    DIR* d = opendir(dir.empty() ? "." : dir.c_str());
    if (!d) {
        return "";
    }
    std::string best;
    bool found = false;
    while (dirent* entry = readdir(d)) {
        // best > d_name keeps the smallest byte string: with both "Save.dat" and "SAVE.DAT"
        // present, "SAVE.DAT" wins because 'A' (65) sorts before 'a' (97).
        if (bytes::EqualIgnoringAsciiCase(entry->d_name, name) && (!found || best > entry->d_name)) {
            best = entry->d_name;
            found = true;
        }
    }
    closedir(d);
    return best;
}

// write may take fewer bytes than asked, so the loop moves past each partial write and retries
// after EINTR; any other error returns false after an unknown amount was written.
bool WriteAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        ssize_t n = write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data += n;
        size -= std::size_t(n);
    }
    return true;
}

}  // namespace

std::string FindExistingPath(const std::string& path) {
    if (path.empty()) {
        return "";
    }
    // Fast path: a path that exists as written is returned untouched, with no rebuilding.
    if (EntryExists(path)) {
        return path;
    }
    // Rebuilds from "/" or "" one component at a time. Example: "data/Hiscores.dat" with only
    // "DATA/HISCORES.DAT" on disk: "data" is missing and matches "DATA"; "DATA/Hiscores.dat" is
    // missing and matches "HISCORES.DAT".
    std::string result = path[0] == '/' ? "/" : "";
    std::size_t start = 0;
    while (start < path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos) {
            end = path.size();
        }
        std::string part = path.substr(start, end - start);
        start = end + 1;
        // Doubled, leading and trailing slashes give empty parts, which are skipped, so "a//b"
        // resolves as "a/b".
        if (part.empty()) {
            continue;
        }
        std::string exact = Join(result, part);
        // "." and ".." are kept without a check, as is any component that exists with its exact
        // letters.
        if (part == "." || part == ".." || EntryExists(exact)) {
            result = exact;
            continue;
        }
        std::string match = MatchInDirectory(result, part);
        // The first component with no match anywhere makes the whole path unknown.
        if (match.empty()) {
            return "";
        }
        result = Join(result, match);
    }
    if (result.empty()) {
        return "";
    }
    // A trailing slash on the input is kept, so a directory path still reads as one.
    if (path.back() == '/' && result.back() != '/') {
        result += '/';
    }
    return result;
}

// Only the directory part is resolved ignoring case; the last component keeps its letters, so
// "saves/Slot1.sav" with directory "SAVES" gives "SAVES/Slot1.sav". When even the directory is not
// found, the trimmed path is returned as written, and the create then fails in the system call
// itself.
std::string PathForCreate(const std::string& path) {
    std::string found = FindExistingPath(path);
    if (!found.empty()) {
        return found;
    }
    std::string trimmed = path;
    // Trailing slashes go, but a lone "/" stays.
    while (trimmed.size() > 1 && trimmed.back() == '/') {
        trimmed.pop_back();
    }
    std::size_t slash = trimmed.rfind('/');
    if (slash == std::string::npos) {
        return trimmed;
    }
    std::string dir = trimmed.substr(0, slash + 1);
    std::string name = trimmed.substr(slash + 1);
    std::string dirFound = FindExistingPath(dir);
    return dirFound.empty() ? trimmed : Join(dirFound, name);
}

std::FILE* OpenFile(const std::string& path, const char* mode) {
    if (!mode || !*mode) {
        return nullptr;
    }
    // Every mode starting with 'r', "r+" included, needs an existing file; other modes may create
    // one.
    std::string target = mode[0] == 'r' ? FindExistingPath(path) : PathForCreate(path);
    if (target.empty()) {
        SetLastError((mode[0] == 'r' ? "no such file: " : "no such directory for ") + path);
        return nullptr;
    }
    struct stat st;
    // Refuses a directory before fopen so it fails with its own reason. A stat failure, as for a
    // file not yet created, lets the open go ahead.
    if (stat(target.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        SetLastError(target + " is a directory");
        return nullptr;
    }
    std::string m = mode;
    // 'e' is glibc's fopen flag for O_CLOEXEC, appended after any 'b' or '+'.
    m += 'e';  // close-on-exec
    std::FILE* file = std::fopen(target.c_str(), m.c_str());
    if (!file) {
        SetLastError(target + ": " + std::strerror(errno));
    }
    return file;
}

PathType GetPathType(const std::string& path) {
    std::string found = FindExistingPath(path);
    struct stat st;
    // stat, not lstat: a link reports what it points at, and a dangling link is None.
    if (found.empty() || stat(found.c_str(), &st) != 0) {
        return PathType::None;
    }
    return S_ISDIR(st.st_mode) ? PathType::Directory : PathType::File;
}

// The copy goes to a mkostemp file beside the destination, so it is on the same file system. It is
// renamed over the destination only after every byte is written, the mode is set and the file is
// closed. Any failure unlinks the temporary and leaves the destination untouched.
bool CopyFileReplacing(const std::string& source, const std::string& destination) {
    std::string from = FindExistingPath(source);
    struct stat st;
    if (from.empty() || stat(from.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return false;
    }
    std::string to = PathForCreate(destination);
    struct stat dst;
    if (to.empty() || (stat(to.c_str(), &dst) == 0 && S_ISDIR(dst.st_mode))) {
        return false;
    }
    int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        return false;
    }
    std::string dir = std::filesystem::path(to).parent_path().string();
    std::string temp = Join(dir.empty() ? "." : dir, ".kxcopy-XXXXXX");
    // mkostemp fills in XXXXXX in place, so temp then holds the real name used by rename and
    // unlink.
    int out = mkostemp(temp.data(), O_CLOEXEC);
    if (out < 0) {
        close(in);
        return false;
    }
    bool ok = true;
    char buffer[65536];
    for (;;) {
        ssize_t n = read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 || (n > 0 && !WriteAll(out, buffer, std::size_t(n)))) {
            ok = false;
        }
        // A read of 0 is end of file; a read error or a failed write clears ok. Either one ends
        // the loop.
        if (n <= 0 || !ok) {
            break;
        }
    }
    close(in);
    // 07777 carries the permission bits plus setuid, setgid and sticky from the source.
    ok = ok && fchmod(out, st.st_mode & 07777) == 0;
    // close runs even after an earlier failure so the descriptor is released, and its own failure
    // also fails the copy.
    ok = (close(out) == 0) && ok;
    ok = ok && rename(temp.c_str(), to.c_str()) == 0;
    if (!ok) {
        unlink(temp.c_str());
    }
    return ok;
}

bool DeleteFile(const std::string& path) {
    std::string found = FindExistingPath(path);
    struct stat st;
    if (found.empty() || (stat(found.c_str(), &st) == 0 && S_ISDIR(st.st_mode))) {
        return false;
    }
    return unlink(found.c_str()) == 0;
}

bool MakeDirectory(const std::string& path) {
    std::string target = PathForCreate(path);
    // 0777 is reduced by the process umask.
    return !target.empty() && mkdir(target.c_str(), 0777) == 0;
}

bool RemoveDirectory(const std::string& path) {
    std::string found = FindExistingPath(path);
    return !found.empty() && rmdir(found.c_str()) == 0;
}

bool ChangeDirectory(const std::string& path) {
    std::string found = FindExistingPath(path);
    return !found.empty() && chdir(found.c_str()) == 0;
}

std::string CurrentDirectory() {
    std::error_code ec;
    std::filesystem::path cwd = std::filesystem::current_path(ec);
    // The error_code overload, so a removed working directory gives "" instead of throwing.
    return ec ? std::string() : cwd.string();
}

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes, size_t maxBytes) {
    // Cleared here and again on any failure, so false always leaves bytes empty.
    bytes.clear();
    std::FILE* f = OpenFile(path, "rb");
    if (!f) {
        return false;
    }
    int64_t length = StreamLength(f);
    bool ok = true;
    // Reserves only when the length fits maxBytes, so an oversized file cannot force a large
    // allocation before the limit check.
    if (length > 0 && uint64_t(length) <= maxBytes) {
        bytes.reserve(size_t(length));  // a hint only: the file may still grow or shrink
    }
    uint8_t block[65536];
    size_t n;
    while (ok && (n = std::fread(block, 1, sizeof block, f)) > 0) {
        // bytes never exceeds maxBytes, so the subtraction cannot wrap. With maxBytes 100000, the
        // first 65536-byte block fits; the second finds room for only 34464 and fails.
        ok = n <= maxBytes - bytes.size();
        if (ok) {
            bytes.insert(bytes.end(), block, block + n);
        }
    }
    // ferror tells a read error apart from end of file; both stop fread with 0.
    ok = ok && !std::ferror(f);
    std::fclose(f);
    if (!ok) {
        bytes.clear();
    }
    return ok;
}

int64_t StreamTell(std::FILE* stream) {
    off_t at = ftello(stream);
    return at < 0 ? -1 : int64_t(at);
}

bool StreamSeek(std::FILE* stream, int64_t position) { return fseeko(stream, off_t(position), SEEK_SET) == 0; }

// Finds the length by seeking to the end and reading the position there, then seeks back.
int64_t StreamLength(std::FILE* stream) {
    off_t here = ftello(stream);
    if (here < 0 || fseeko(stream, 0, SEEK_END) != 0) {
        return -1;
    }
    off_t end = ftello(stream);
    fseeko(stream, here, SEEK_SET);
    return end < 0 ? -1 : int64_t(end);
}

bool ReadAt(std::FILE* stream, uint64_t offset, void* destination, size_t length) {
    auto* out = static_cast<uint8_t*>(destination);
    while (length > 0) {
        // pread on the descriptor leaves the stream's position untouched and bypasses its buffer.
        // A short read continues at the advanced offset; 0 (end of file) or an error returns
        // false, possibly with part of destination filled.
        ssize_t n = pread(fileno(stream), out, length, off_t(offset));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        out += n;
        offset += uint64_t(n);
        length -= size_t(n);
    }
    return true;
}

}  // namespace os
