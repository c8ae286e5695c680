/*
 * Tests file and in-memory gzip helpers. GzipFile packs `name` into `name.gz` and removes the
 * source. GunzipFile reverses it, and it accepts either the plain or the ".gz" name. A failure
 * returns 0, keeps the input and creates no output. The memory functions return a heap buffer and
 * its length, or null on failure, with an optional cap on decoded size. The file tests run inside
 * a throwaway directory from kxtest::TempDir.
 */
#include "engine/pack/gzip_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/os/temp_dir.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Reads the whole file in binary so embedded bytes are kept as they are.
std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The temporary stream is flushed and closed at the end of the statement, before the next line
// reads the file.
void Spit(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// 3000 bytes cycling through 23 letters: repetitive enough that the gzip output is smaller than
// the input.
std::string Sample() {
    std::string s;
    for (int i = 0; i < 3000; ++i) s += char('a' + i % 23);
    return s;
}

// Returns an empty string when compression fails, so callers can test with empty().
std::string Gzipped(const std::string& plain) {
    std::size_t produced = 0;
    auto packed = GzipMemory(reinterpret_cast<const std::uint8_t*>(plain.data()), plain.size(), produced);
    return packed ? std::string(reinterpret_cast<char*>(packed.get()), produced) : "";
}

// The default SIZE_MAX limit places no cap on the decoded size.
std::unique_ptr<std::uint8_t[]> Gunzip(const std::string& packed, std::size_t& produced, std::size_t limit = SIZE_MAX) {
    return GunzipMemory(reinterpret_cast<const std::uint8_t*>(packed.data()), packed.size(), produced, limit);
}

TEST(GzipFiles, FileRoundTripReplacesEachSideWithTheOther) {
    kxtest::TempDir dir;
    std::string plain = dir.file("data.bin");
    Spit(plain, Sample());
    // "wb9" is a zlib-style write mode: binary, compression level 9.
    ASSERT_EQ(GzipFile(plain.c_str(), "wb9"), 1);
    EXPECT_FALSE(fs::exists(plain));
    std::string packed = Slurp(plain + ".gz");
    ASSERT_GE(packed.size(), 2u);
    // Every gzip stream starts with the magic bytes 0x1f 0x8b.
    EXPECT_EQ(std::uint8_t(packed[0]), 0x1f);
    EXPECT_EQ(std::uint8_t(packed[1]), 0x8b);
    EXPECT_LT(packed.size(), Sample().size());

    // Either name of the pair selects the same decoding.
    ASSERT_EQ(GunzipFile(plain.c_str()), 1);
    EXPECT_FALSE(fs::exists(plain + ".gz"));
    EXPECT_EQ(Slurp(plain), Sample());
    ASSERT_EQ(GzipFile(plain.c_str(), "wb9"), 1);
    ASSERT_EQ(GunzipFile((plain + ".gz").c_str()), 1);
    EXPECT_EQ(Slurp(plain), Sample());
}

TEST(GzipFiles, FailedDecodingKeepsTheInputAndLeavesNoOutput) {
    kxtest::TempDir dir;
    std::string packed = Gzipped(Sample());
    ASSERT_FALSE(packed.empty());
    std::string damaged = packed;
    // Flipping bits in the middle damages the compressed data, so decoding or the trailing
    // checksum has to fail.
    damaged[packed.size() / 2] ^= 0x5a;
    struct Case {
        const char* what;
        std::string bytes;
    };
    Case cases[] = {
        {"damaged", damaged},
        {"cut short", packed.substr(0, packed.size() - 12)},
        {"not gzip", "just some plain text"},
        {"empty", ""},
    };
    for (const Case& c : cases) {
        // The same name is reused every round, which works only because each failure leaves "x"
        // absent and "x.gz" in place.
        std::string input = dir.file("x.gz");
        Spit(input, c.bytes);
        EXPECT_EQ(GunzipFile(input.c_str()), 0) << c.what;
        EXPECT_TRUE(fs::exists(input)) << c.what;
        EXPECT_FALSE(fs::exists(dir.file("x"))) << c.what;
    }
    EXPECT_EQ(GunzipFile(dir.file("missing").c_str()), 0);
    EXPECT_EQ(GzipFile(dir.file("missing").c_str(), "wb9"), 0);
    // A reading mode is refused before it can touch an existing ".gz" file.
    Spit(dir.file("kept"), "plain");
    Spit(dir.file("kept.gz"), "older archive");
    EXPECT_EQ(GzipFile(dir.file("kept").c_str(), "rb"), 0);
    EXPECT_EQ(Slurp(dir.file("kept.gz")), "older archive");
    EXPECT_EQ(Slurp(dir.file("kept")), "plain");
    // A failed GzipFile on a missing source must not create the archive either.
    EXPECT_FALSE(fs::exists(dir.file("missing.gz")));
}

TEST(GzipFiles, MemoryRoundTripLeavesNoTemporaryFiles) {
    std::string packed = Gzipped(Sample());
    std::size_t produced = 0;
    auto plain = Gunzip(packed, produced);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(plain.get()), produced), Sample());

    std::string empty = Gzipped("");
    ASSERT_FALSE(empty.empty());
    auto nothing = Gunzip(empty, produced);
    // An empty stream decodes to a non-null buffer with length 0, which keeps it distinct from the
    // null of a failure.
    EXPECT_NE(nothing, nullptr);
    EXPECT_EQ(produced, 0u);

    EXPECT_EQ(Gunzip("not gzip at all", produced), nullptr);
    // The cap is inclusive: a limit equal to the 3000-byte output succeeds, and one byte less is
    // refused.
    EXPECT_EQ(Gunzip(packed, produced, Sample().size() - 1), nullptr) << "output over the limit";
    EXPECT_NE(Gunzip(packed, produced, Sample().size()), nullptr);
    // The memory functions must leave nothing behind in the private temporary directory.
    EXPECT_TRUE(fs::is_empty(os::PrivateTempDir()));
}

}  // namespace
