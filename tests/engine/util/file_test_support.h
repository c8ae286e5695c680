#pragma once
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "engine/frame/engine_state.h"
#include "engine/kestrix.h"
#include "tests/support/temp_dir.h"

namespace utiltest {

inline std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void Spit(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// A fresh file table, with a private working directory for relative names.
class FileTableTest : public ::testing::Test {
protected:
    void SetUp() override {
        FreeFileTable();
        FreeBankList();
        CreateBankList();
        CreateFileTable();
    }
    void TearDown() override {
        FreeFileTable();
        FreeBankList();
    }
    static int Count() { return gEngine.util.files ? gEngine.util.files->count : 0; }

    kxtest::TempDir dir{true};
};

}  // namespace utiltest

// Readable failure messages for the engine's text type.
inline void PrintTo(const String& text, std::ostream* out) { *out << '"' << text.Text() << '"'; }
