#include "tests/support/temp_dir.h"

#include <unistd.h>
#include <cstdlib>
#include <stdexcept>

namespace kxtest {

TempDir::TempDir(bool enter) {
    std::string pattern = (std::filesystem::temp_directory_path() / "kxtest-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        throw std::runtime_error("mkdtemp failed");
    }
    path_ = pattern;
    if (enter) {
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(path_);
        entered_ = true;
    }
}

TempDir::~TempDir() {
    std::error_code ec;
    if (entered_) {
        std::filesystem::current_path(previous_, ec);
    }
    std::filesystem::remove_all(path_, ec);
}

std::string DataFile(const std::string& name) { return std::string(KX_TEST_DATA_DIR) + "/" + name; }

}  // namespace kxtest
