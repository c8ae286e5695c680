#pragma once
#include <cstdlib>
#include <string>

namespace kxtest {

// An environment variable as it was when this object was made, put back (or removed
// again) when it goes away, so a test may set it freely.
class SavedEnv {
public:
    explicit SavedEnv(const char* name) : name_(name) {
        const char* v = std::getenv(name);
        had_ = v != nullptr;
        value_ = v ? v : "";
    }
    ~SavedEnv() {
        if (had_)
            setenv(name_.c_str(), value_.c_str(), 1);
        else
            unsetenv(name_.c_str());
    }
    SavedEnv(const SavedEnv&) = delete;
    SavedEnv& operator=(const SavedEnv&) = delete;

private:
    std::string name_, value_;
    bool had_ = false;
};

}  // namespace kxtest
