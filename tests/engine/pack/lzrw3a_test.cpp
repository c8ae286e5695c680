/*
 * Tests the LZRW3-A block coder behind CompressBlock, partly against blocks assembled by hand. A
 * compressed block starts with four flag bytes: 0 means coded items follow, 1 means the input is
 * stored as is. Coded items come in groups led by a two-byte control word, low byte first, with
 * one bit per item from the lowest (1 = copy). A literal is one byte. A copy is two bytes holding
 * a 12-bit table index and a length from 3 to 18. The table has 512 partitions of 8 slots each;
 * entries never written point at the start string "123456789012345678".
 */
#include "engine/pack/lzrw3a.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes ToBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

// Partition base of three bytes, written out independently of the coder.
unsigned Base(const char* three) {
    unsigned x0 = std::uint8_t(three[0]), x1 = std::uint8_t(three[1]), x2 = std::uint8_t(three[2]);
    // Example: "abc" gives 26435 before the multiply; after the shift and mask it lands in
    // partition 189, so its base slot is 1512.
    return ((((x0 << 8) ^ (x1 << 4) ^ x2) * 40543u >> 4) & 511u) * 8;
}

// The high nibble of the first byte holds index bits 8–11 and the low nibble holds length − 3.
// Index 1512 with length 18 gives bytes 0x5F and 0xE8.
void PutCopy(Bytes& block, unsigned index, unsigned length) {
    block.push_back(std::uint8_t(((index >> 8) << 4) | (length - 3)));
    block.push_back(std::uint8_t(index & 0xFF));
}

Bytes Compress(const Bytes& input) {
    std::vector<std::uint8_t> work(kCompressWorkAreaSize);
    // The output is given kCompressOverrun spare bytes beyond the input size, the room the coder
    // may need; it is then trimmed to what was produced.
    Bytes out(input.size() + kCompressOverrun);
    std::size_t produced = 0;
    EXPECT_TRUE(
        CompressBlock(kCompressAction, work.data(), input.data(), input.size(), out.data(), out.size(), produced));
    out.resize(produced);
    return out;
}

// Decodes into a buffer of exactly `size` bytes; false when the block is refused.
bool Decompress(const Bytes& block, std::size_t size, Bytes& out) {
    std::vector<std::uint8_t> work(kCompressWorkAreaSize);
    // The destination is exactly `size` bytes, so a decoder that stayed in bounds cannot report
    // more than that.
    out.assign(size, 0);
    std::size_t produced = 0;
    bool ok =
        CompressBlock(kDecompressAction, work.data(), block.data(), block.size(), out.data(), out.size(), produced);
    out.resize(produced);
    return ok;
}

TEST(Lzrw3a, EmptyInputIsTheFourFlagBytesOnly) {
    Bytes block = Compress({});
    // Flag 0 with no control word or items.
    EXPECT_EQ(block, (Bytes{0, 0, 0, 0}));
    Bytes out;
    ASSERT_TRUE(Decompress(block, 0, out));
    EXPECT_TRUE(out.empty());
}

TEST(Lzrw3a, InputThatWouldGrowIsStoredAsACopiedBlock) {
    Bytes input = ToBytes("abcdefghij");
    // Ten distinct bytes would cost 4 + 2 + 10 coded bytes against 4 + 10 stored, so the block is
    // stored with flag 1.
    Bytes block = Compress(input);
    Bytes expected{1, 0, 0, 0};
    expected.insert(expected.end(), input.begin(), input.end());
    EXPECT_EQ(block, expected);
    Bytes out;
    ASSERT_TRUE(Decompress(block, input.size(), out));
    EXPECT_EQ(out, input);
}

TEST(Lzrw3a, ThreeLiteralsThenACopyInsertTheirPositionsInOrder) {
    // The third literal inserts position 0 in slot 0; the copy then inserts 1, 2 and
    // its own position 3 in slots 1, 2 and 3 of their partitions.
    unsigned abc = Base("abc"), bca = Base("bca"), cab = Base("cab");
    ASSERT_NE(abc, bca);
    ASSERT_NE(abc, cab);
    ASSERT_NE(bca, cab);
    Bytes block{0, 0, 0, 0, 0b01111000, 0, 'a', 'b', 'c'};
    PutCopy(block, abc + 0, 3);  // position 0: "abc"
    PutCopy(block, bca + 1, 3);  // position 1: "bca"
    PutCopy(block, cab + 2, 3);  // position 2: "cab"
    PutCopy(block, abc + 3, 5);  // position 3, where the first copy began: "abcbc"
    Bytes out;
    // 17 bytes: three literals plus copies of 3, 3, 3 and 5.
    ASSERT_TRUE(Decompress(block, 17, out));
    EXPECT_EQ(std::string(out.begin(), out.end()), "abcabcbcacababcbc");
}

TEST(Lzrw3a, CompressorEmitsThreeLiteralsAndALongCopy) {
    Bytes input = ToBytes("abcabcabcabcabcabcabcabc");
    unsigned index = Base("abc");
    // Control word 0x0008 marks only the fourth item as a copy; the copy of 18 is the longest a
    // nibble allows, so the last three bytes stay literals.
    Bytes expected{0, 0, 0, 0, 0x08, 0x00, 'a', 'b', 'c'};
    PutCopy(expected, index, 18);
    expected.insert(expected.end(), {'a', 'b', 'c'});
    EXPECT_EQ(Compress(input), expected);
}

TEST(Lzrw3a, CopyFromAnUntouchedEntryYieldsTheStartString) {
    const std::string start = "123456789012345678";
    struct Case {
        unsigned index, length;
    };
    for (Case c : {Case{0, 3}, Case{0x123, 5}, Case{4095, 18}}) {
        // Control bit 0 makes the first item a copy, read from a table still in its initial state.
        Bytes block{0, 0, 0, 0, 0x01, 0x00};
        PutCopy(block, c.index, c.length);
        Bytes out;
        ASSERT_TRUE(Decompress(block, c.length, out)) << c.index;
        EXPECT_EQ(std::string(out.begin(), out.end()), start.substr(0, c.length)) << c.index;
    }
}

TEST(Lzrw3a, CompressorFindsMatchesInTheStartString) {
    Bytes input = ToBytes("123456789012345678 and some filler text after it");
    Bytes block = Compress(input);
    ASSERT_EQ(block[0], 0);
    // The input begins with the start string that untouched entries point at, so the very first
    // item can be a copy.
    EXPECT_EQ(block[4] & 1, 1) << "first item should be a copy";
    Bytes out;
    ASSERT_TRUE(Decompress(block, input.size(), out));
    EXPECT_EQ(out, input);
}

TEST(Lzrw3a, RoundTripsAcrossGroupAndTailBoundaries) {
    std::mt19937 rng(7);
    auto text = [&](std::size_t n) {
        static const std::string words[] = {"ship ", "wave ", "score ", "the ", "alien ", "\n"};
        std::string s;
        while (s.size() < n) s += words[rng() % 6];
        s.resize(n);
        return ToBytes(s);
    };
    auto noise = [&](std::size_t n) {
        Bytes b(n);
        for (auto& x : b) x = std::uint8_t(rng());
        return b;
    };
    auto runs = [&](std::size_t n) {
        Bytes b(n);
        for (std::size_t i = 0; i < n; ++i) b[i] = std::uint8_t((i / 37) * 5);
        return b;
    };
    // Sizes straddle the 18-byte longest copy and 288 = 16 × 18, the most one control word's 16
    // items can cover. Each size is tried on text, noise and runs.
    for (std::size_t n : {1u, 2u, 17u, 18u, 19u, 287u, 288u, 289u, 305u, 4096u, 70000u}) {
        for (const Bytes& input : {text(n), noise(n), runs(n)}) {
            Bytes block = Compress(input);
            ASSERT_LE(block.size(), input.size() + kCompressOverrun);
            Bytes out;
            ASSERT_TRUE(Decompress(block, input.size(), out)) << n;
            ASSERT_EQ(out, input) << n;
        }
    }
    Bytes repetitive = runs(70000);
    // Runs of 37 equal bytes must shrink below a quarter.
    EXPECT_LT(Compress(repetitive).size(), repetitive.size() / 4);
}

TEST(Lzrw3a, DamagedBlocksAreRefusedWithoutWritingPastTheDestination) {
    Bytes good = Compress(ToBytes("abcabcabcabcabcabcabcabc"));
    struct Case {
        const char* what;
        Bytes block;
        std::size_t size;
    };
    // Flags, control word and three literals take 9 bytes, so byte 10 is the first half of the
    // copy.
    Bytes cutInCopy(good.begin(), good.begin() + 10);
    Bytes controlOnly{0, 0, 0, 0, 0x00, 0x00};
    Bytes halfControl{0, 0, 0, 0, 0x00};
    // The good block decodes to 24 bytes: 20 cuts off the 18-byte copy, which needs 21, and 23
    // cuts off the final literals.
    Case cases[] = {
        {"shorter than the flags", {0, 0}, 0},
        {"ends inside a copy item", cutInCopy, 24},
        {"control word with no item", controlOnly, 8},
        {"half a control word", halfControl, 8},
        {"copy runs past the end", good, 20},
        {"literal runs past the end", good, 23},
        {"copied block larger than the destination", {1, 0, 0, 0, 'x', 'y'}, 1},
    };
    for (const Case& c : cases) {
        Bytes out;
        EXPECT_FALSE(Decompress(c.block, c.size, out)) << c.what;
        // Even when refused, the decoder reports no more bytes than the destination holds.
        EXPECT_LE(out.size(), c.size) << c.what;
    }
}

TEST(Lzrw3a, ShortDecodeReportsTheLengthReached) {
    Bytes input = ToBytes("abcabcabcabcabcabcabcabc");
    Bytes out;
    // A larger destination is fine: success, with only the 24 decoded bytes reported.
    ASSERT_TRUE(Decompress(Compress(input), input.size() + 1, out));
    EXPECT_EQ(out.size(), input.size());
}

TEST(Lzrw3a, UnknownActionDoesNothing) {
    std::vector<std::uint8_t> work(kCompressWorkAreaSize);
    Bytes in{1, 2, 3}, out(64, 0xAA);
    std::size_t produced = 99;
    // Only the compress and decompress actions are recognised; action 3 returns false, leaving
    // `produced` and the output untouched.
    EXPECT_FALSE(CompressBlock(3, work.data(), in.data(), in.size(), out.data(), out.size(), produced));
    EXPECT_EQ(produced, 99u);
    EXPECT_EQ(out, Bytes(64, 0xAA));
}

}  // namespace
