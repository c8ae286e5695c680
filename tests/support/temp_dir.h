#pragma once
#include <filesystem>
#include <string>

namespace kxtest {

// A fresh directory under the system temporary directory, removed with its contents
// when the object goes away. With `enter` set it is also the working directory for
// its lifetime, so code that writes to the current directory stays inside it.
class TempDir {
public:
    explicit TempDir(bool enter = false);
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
    std::filesystem::path previous_;
    bool entered_ = false;
};

// Path of a file kept under tests/data.
std::string DataFile(const std::string& name);

}  // namespace kxtest
