#pragma once
#include <string>

namespace os {

// Walks the entries of one directory in the order the system reports them, with "." and
// ".." given first (as a Windows directory search does), so every entry appears once.
class DirectoryReader {
public:
    DirectoryReader() = default;
    ~DirectoryReader();
    DirectoryReader(const DirectoryReader&) = delete;
    DirectoryReader& operator=(const DirectoryReader&) = delete;

    // Starts the walk; false (and every Next gives false) when the directory cannot be read.
    // The path is matched without regard to letter case when it does not exist as written.
    bool Open(const std::string& path);
    // The next entry's name, whole; false when there are no more.
    bool Next(std::string& name);
    void Close();

private:
    void* dir_ = nullptr;  // DIR*
    int dotsGiven_ = 0;
};

}  // namespace os
