#include "tests/support/temp_dir.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <utility>
#include <vector>

namespace kxtest {

namespace {

// Directories not yet removed, with the process that made them: a test that ends its
// process on purpose (a fatal error under test) never runs the destructors, so they go at
// exit instead, and only in the process that made them.
std::vector<std::pair<pid_t, std::filesystem::path>>& Live() {
    static auto* live = new std::vector<std::pair<pid_t, std::filesystem::path>>;  // outlives the exit handlers
    return *live;
}

void RemoveLeftAtExit() {
    for (const auto& [owner, path] : Live()) {
        std::error_code ec;
        if (owner == getpid()) std::filesystem::remove_all(path, ec);
    }
}

}  // namespace

TempDir::TempDir(bool enter) {
    std::string pattern = (std::filesystem::temp_directory_path() / "kxtest-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        throw std::runtime_error("mkdtemp failed");
    }
    path_ = pattern;
    static const bool registered = std::atexit(RemoveLeftAtExit) == 0;
    (void)registered;
    Live().emplace_back(getpid(), path_);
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
    auto& live = Live();
    live.erase(std::remove_if(live.begin(), live.end(), [&](const auto& entry) { return entry.second == path_; }),
               live.end());
}

std::string DataFile(const std::string& name) { return std::string(KX_TEST_DATA_DIR) + "/" + name; }

}  // namespace kxtest
