/*
 * Walks a directory with opendir and readdir, handing out "." and ".." itself before the system's
 * entries and skipping the system's own copies. Open resolves the path, with empty meaning the
 * current directory. Close also resets the dot counter, so a reopened walk starts over.
 */
#include "platform/os/directory.h"

#include <dirent.h>
#include <cstring>

#include "platform/os/files.h"

namespace os {

DirectoryReader::~DirectoryReader() { Close(); }

bool DirectoryReader::Open(const std::string& path) {
    Close();
    std::string found = FindExistingPath(path.empty() ? std::string(".") : path);
    if (found.empty()) {
        return false;
    }
    dir_ = opendir(found.c_str());
    return dir_ != nullptr;
}

bool DirectoryReader::Next(std::string& name) {
    DIR* dir = static_cast<DIR*>(dir_);
    if (!dir) {
        return false;
    }
    // The first two calls give the dots without reading the directory.
    if (dotsGiven_ < 2) {
        name = dotsGiven_ == 0 ? "." : "..";
        ++dotsGiven_;
        return true;
    }
    while (dirent* entry = readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) {
            continue;  // already given first
        }
        name = entry->d_name;
        return true;
    }
    return false;
}

void DirectoryReader::Close() {
    if (dir_) {
        closedir(static_cast<DIR*>(dir_));
        dir_ = nullptr;
    }
    dotsGiven_ = 0;
}

}  // namespace os
