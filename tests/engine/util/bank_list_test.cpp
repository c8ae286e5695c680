/*
 * Checks the bank list: numbered byte buffers made by CreateBank. They are read and written at
 * byte offsets by Peek and Poke calls of one, two and four bytes, and they can be resized, copied
 * between or within banks, and freed. The Banks fixture frees and recreates the list around each
 * test, so handle numbers start again at 1. Its helpers Counting and Bytes fill and dump banks
 * through the same Peek and Poke calls being tested. Accesses that do not fit wholly inside a
 * bank, and handles that name no bank, are expected to change nothing and read as zero.
 */
#include <cstdint>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "engine/kestrix.h"

namespace {

class Banks : public ::testing::Test {
protected:
    // Freeing before creating gives each test an empty list, which the handle test relies on when
    // it expects the first bank to be 1.
    void SetUp() override {
        FreeBankList();
        CreateBankList();
    }
    void TearDown() override { FreeBankList(); }

    // A bank holding 0, 1, 2, ... n-1.
    static int Counting(int n) {
        int bank = CreateBank(n);
        for (int i = 0; i < n; ++i) {
            PokeByte(bank, i, i);
        }
        return bank;
    }
    // The loop is bounded by GetBankSize, so a freed or empty bank gives an empty vector.
    static std::vector<int> Bytes(int bank) {
        std::vector<int> out;
        for (int i = 0; i < GetBankSize(bank); ++i) {
            out.push_back(PeekByte(bank, i));
        }
        return out;
    }
};

// 1000 is 3 * 256 + 232, so little-endian order puts 232 at offset 16 and 3 at 17. PeekShort also
// reads 1000 because the two upper bytes are zero.
TEST_F(Banks, NewBankIsZeroAndValuesAreLittleEndian) {
    int bank = CreateBank(168);
    EXPECT_EQ(GetBankSize(bank), 168);
    EXPECT_EQ(Bytes(bank), std::vector<int>(168, 0));
    PokeInt(bank, 16, 1000);
    EXPECT_EQ(PeekByte(bank, 16), 232);
    EXPECT_EQ(PeekByte(bank, 17), 3);
    EXPECT_EQ(PeekInt(bank, 16), 1000);
    EXPECT_EQ(PeekShort(bank, 16), 1000);
}

// PokeByte keeps only the low 8 bits (0x1FF becomes 0xFF). PeekShort reads unsigned, so -1 comes
// back as 0xFFFF, while PeekInt reads signed. The offsets 1, 3 and 7 are unaligned, and copying
// the raw bytes out through GetBankAddress shows the int stored at offset 3 as its 32-bit pattern.
TEST_F(Banks, EveryWidthRoundTrips) {
    int bank = CreateBank(16);
    PokeByte(bank, 0, 0x1FF);
    PokeShort(bank, 1, -1);
    PokeInt(bank, 3, -123456789);
    PokeFloat(bank, 7, -2.75f);
    EXPECT_EQ(PeekByte(bank, 0), 0xFF);
    EXPECT_EQ(PeekShort(bank, 1), 0xFFFF);
    EXPECT_EQ(PeekInt(bank, 3), -123456789);
    EXPECT_EQ(PeekFloat(bank, 7), -2.75f);
    const std::uint8_t* data = static_cast<const std::uint8_t*>(GetBankAddress(bank));
    std::uint32_t raw;
    std::memcpy(&raw, data + 3, 4);
    EXPECT_EQ(raw, std::uint32_t(-123456789));
}

// An access must lie wholly inside the bank. An int at 5 in an 8-byte bank would need bytes 5 to
// 8, so nothing at all is written, not even the bytes that would fit. The largest int offset is
// refused the same way.
TEST_F(Banks, ValuesThatDoNotFitTouchNothing) {
    int bank = CreateBank(8);
    PokeInt(bank, 5, -1);
    PokeShort(bank, 7, -1);
    PokeByte(bank, 8, 255);
    PokeFloat(bank, -1, 1.0f);
    PokeInt(bank, 0x7FFFFFFF, -1);
    EXPECT_EQ(Bytes(bank), std::vector<int>(8, 0));
    PokeInt(bank, 4, -1);  // the last place an int fits
    EXPECT_EQ(PeekInt(bank, 4), -1);
    // Byte 5 holds 0xFF after the write at 4, yet PeekInt at 5 reads 0. The read needs bytes 5 to
    // 8, and the whole read is refused rather than read in part. PeekShort at 7 and PeekFloat at 6
    // are refused in the same way.
    EXPECT_EQ(PeekInt(bank, 5), 0);
    EXPECT_EQ(PeekShort(bank, 7), 0);
    EXPECT_EQ(PeekByte(bank, 8), 0);
    EXPECT_EQ(PeekByte(bank, -1), 0);
    EXPECT_EQ(PeekFloat(bank, 6), 0.0f);
}

// Handles are 1-based, and CreateBank takes the lowest free number. After freeing 2 and then 1,
// the new banks get 1, then 2, then 4, because 3 is still held. Handle 5 is bad here because only
// 1 to 4 exist.
TEST_F(Banks, HandlesAreReusedLowestFirstAndBadHandlesAreIgnored) {
    int a = CreateBank(4), b = CreateBank(4), c = CreateBank(4);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2);
    EXPECT_EQ(c, 3);
    FreeBank(b);
    FreeBank(a);
    EXPECT_EQ(GetBankSize(b), 0);
    EXPECT_EQ(GetBankAddress(b), nullptr);
    EXPECT_EQ(CreateBank(2), 1);
    EXPECT_EQ(CreateBank(2), 2);
    EXPECT_EQ(CreateBank(2), 4);
    for (int bad : {0, -1, 5, 1000}) {
        PokeInt(bad, 0, 7);
        EXPECT_EQ(PeekInt(bad, 0), 0);
        EXPECT_EQ(GetBankSize(bad), 0);
        EXPECT_EQ(GetBankAddress(bad), nullptr);
        ResizeBank(bad, 10);
        FreeBank(bad);
    }
    FreeBank(3);
    // The second call finds no bank at 3 and does nothing.
    FreeBank(3);  // twice is harmless
}

// Shrinking drops the tail for good. Growing keeps the prefix, including the 9 written after the
// shrink, and fills the new bytes with zero instead of the old values 4 to 9. A negative size
// leaves a size of 0.
TEST_F(Banks, ResizeKeepsThePrefixAndZeroFillsTheRest) {
    int bank = Counting(10);
    ResizeBank(bank, 4);
    EXPECT_EQ(Bytes(bank), (std::vector<int>{0, 1, 2, 3}));
    PokeByte(bank, 0, 9);
    ResizeBank(bank, 10);
    EXPECT_EQ(Bytes(bank), (std::vector<int>{9, 1, 2, 3, 0, 0, 0, 0, 0, 0}));
    ResizeBank(bank, -5);
    EXPECT_EQ(GetBankSize(bank), 0);
}

// The arguments are source, source offset, destination, destination offset and count. The expected
// bytes match copying through a temporary copy: moving bytes 0 to 3 up by one gives 0,0,1,2,3. A
// plain front-to-back byte loop would not give that result when the destination overlaps the
// source ahead of it.
TEST_F(Banks, CopyWithinOneBankHandlesOverlapBothWays) {
    int up = Counting(8);
    CopyBank(up, 0, up, 1, 4);
    EXPECT_EQ(Bytes(up), (std::vector<int>{0, 0, 1, 2, 3, 5, 6, 7}));
    int down = Counting(8);
    CopyBank(down, 2, down, 0, 5);
    EXPECT_EQ(Bytes(down), (std::vector<int>{2, 3, 4, 5, 6, 5, 6, 7}));
    int same = Counting(8);
    CopyBank(same, 3, same, 3, 4);
    EXPECT_EQ(Bytes(same), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
}

// The count is cut to what is left after both offsets. For source offset 6, 8 - 6 = 2 bytes are
// left, so only 16 and 17 arrive. For destination offset 3, 5 - 3 = 2 bytes of room are left, so
// only 10 and 11 arrive.
TEST_F(Banks, CopyIsLimitedToWhatFitsInEitherBank) {
    struct Case {
        int srcOff, dstOff, count;
        std::vector<int> expected;  // the destination after the copy
    };
    const Case cases[] = {
        {6, 0, 10, {16, 17, 0, 0, 0}},  // past the source's end
        {0, 3, 10, {0, 0, 0, 10, 11}},  // past the destination's end
        {8, 0, 4, {0, 0, 0, 0, 0}},     // source offset at its end
        {0, 5, 4, {0, 0, 0, 0, 0}},     // destination offset at its end
        {-1, 0, 4, {0, 0, 0, 0, 0}},    // negative offsets copy nothing
        {0, -2, 4, {0, 0, 0, 0, 0}},   {0, 0, -3, {0, 0, 0, 0, 0}}, {2, 1, 3, {0, 12, 13, 14, 0}},
    };
    for (const Case& c : cases) {
        int src = CreateBank(8);
        for (int i = 0; i < 8; ++i) {
            PokeByte(src, i, 10 + i);
        }
        int dst = CreateBank(5);
        CopyBank(src, c.srcOff, dst, c.dstOff, c.count);
        EXPECT_EQ(Bytes(dst), c.expected) << c.srcOff << " " << c.dstOff << " " << c.count;
        // A copy into another bank never changes its source.
        EXPECT_EQ(PeekByte(src, 7), 17);
        FreeBank(src);
        FreeBank(dst);
    }
}

// PokeMemory copies the smaller of the count and the room left: 6 - 3 = 3 bytes, so only A, B and
// C land. PeekMemory from 4 reads the 2 bytes left and leaves the rest of the buffer as it was. An
// offset past the end copies nothing, so out[0] keeps its B.
TEST_F(Banks, MemoryCopiesStopAtTheBanksEnd) {
    int bank = CreateBank(6);
    const char source[] = "ABCDEFGHIJ";
    PokeMemory(bank, 3, source, 10);
    EXPECT_EQ(Bytes(bank), (std::vector<int>{0, 0, 0, 'A', 'B', 'C'}));
    PokeMemory(bank, 6, source, 1);
    PokeMemory(bank, -1, source, 4);
    EXPECT_EQ(Bytes(bank), (std::vector<int>{0, 0, 0, 'A', 'B', 'C'}));
    char out[8];
    std::memset(out, '#', sizeof out);
    PeekMemory(bank, 4, out, 8);
    EXPECT_EQ(std::string(out, 8), std::string("BC######"));
    PeekMemory(bank, 7, out, 8);
    EXPECT_EQ(out[0], 'B');
}

}  // namespace
