/*
 * Checks the byte layout of network packets and the reader that parses them back. A packet is an
 * 8-byte header (item count, then payload size, both little-endian 32-bit words) followed by typed
 * items. Each item starts with a 32-bit type word. ReadNetPacket must accept only a packet whose
 * header, item count and item sizes all agree exactly. On any mismatch it refuses the whole packet
 * and leaves the output empty. NetItemFits is the size check a sender's queue uses before
 * appending an item.
 */
#include "engine/net/net_packet.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Reads a little-endian 32-bit word starting at byte `at`; the caller must keep `at + 3` inside
// the vector, since indexing is unchecked.
uint32_t U32At(const std::vector<uint8_t>& p, size_t at) {
    return uint32_t(p[at]) | uint32_t(p[at + 1]) << 8 | uint32_t(p[at + 2]) << 16 | uint32_t(p[at + 3]) << 24;
}

// Writes `v` little-endian into four existing bytes, lowest byte first; the vector must already be
// long enough.
void PutU32(std::vector<uint8_t>& p, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[at + i] = uint8_t(v >> (8 * i));
}

// Lays out each word as four little-endian bytes, so Bytes({1, 12, 6, 5, 0}) is a 20-byte packet:
// count 1, payload 12, then a data item of type 6 whose length word claims 5 bytes.
std::vector<uint8_t> Bytes(std::initializer_list<uint32_t> words) {
    std::vector<uint8_t> p(words.size() * 4);
    size_t at = 0;
    for (uint32_t w : words) PutU32(p, (at++) * 4, w);
    return p;
}

TEST(NetPacket, ItemsAreLaidOutByteForByte) {
    std::vector<uint8_t> p;
    AppendNetPing(p);
    // The 8-byte header plus one ping item of 36 bytes; the header's count is 1, its payload size
    // 36, and the ping's type word is 2.
    ASSERT_EQ(p.size(), 8u + 36u);
    EXPECT_EQ(U32At(p, 0), 1u);
    EXPECT_EQ(U32At(p, 4), 36u);
    EXPECT_EQ(U32At(p, 8), 2u);

    AppendNetText(p, "hi");
    AppendNetVector(p, {1.0f, -2.0f, 0.5f});
    NetMatrix m;
    for (int i = 0; i < 16; ++i) m.m[i] = float(i);
    AppendNetMatrix(p, m);
    const uint8_t block[3] = {7, 8, 9};
    AppendNetData(p, block, 3);

    EXPECT_EQ(U32At(p, 0), 5u);
    // Each append updates both header words: text takes 260 bytes (type plus a 256-byte field), a
    // vector 16 (type plus three floats), a matrix 68 (type plus sixteen floats) and this data
    // item 11 (type, length word and its 3 bytes).
    EXPECT_EQ(U32At(p, 4), 36u + 260u + 16u + 68u + 11u);
    ASSERT_EQ(p.size(), 8u + U32At(p, 4));
    size_t text = 8 + 36;
    EXPECT_EQ(U32At(p, text), 3u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&p[text + 4])), "hi");
    // The text field is zero-padded, so byte 255 of the field is zero here.
    EXPECT_EQ(p[text + 4 + 255], 0);
    size_t vec = text + 260;
    EXPECT_EQ(U32At(p, vec), 4u);
    EXPECT_EQ(U32At(p, vec + 4), 0x3F800000u);  // 1.0f
    EXPECT_EQ(U32At(p, vec + 8), 0xC0000000u);  // -2.0f
    size_t mat = vec + 16;
    EXPECT_EQ(U32At(p, mat), 5u);
    // Floats are stored as their IEEE bit patterns; the 16th matrix element sits at 4 + 4 × 15
    // bytes into the item.
    EXPECT_EQ(U32At(p, mat + 4 + 4 * 15), 0x41700000u);  // 15.0f
    size_t data = mat + 68;
    EXPECT_EQ(U32At(p, data), 6u);
    EXPECT_EQ(U32At(p, data + 4), 3u);
    EXPECT_EQ(p[data + 8], 7);
    // Data bytes follow the length word directly, with no padding before them.
    EXPECT_EQ(p[data + 10], 9);

    NetPacketContents c;
    ASSERT_TRUE(ReadNetPacket(p.data(), p.size(), &c));
    EXPECT_TRUE(c.ping);
    ASSERT_EQ(c.texts.size(), 1u);
    EXPECT_EQ(c.texts[0], "hi");
    ASSERT_EQ(c.vectors.size(), 1u);
    EXPECT_EQ(c.vectors[0].y, -2.0f);
    ASSERT_EQ(c.matrices.size(), 1u);
    EXPECT_EQ(c.matrices[0].m[7], 7.0f);
    ASSERT_TRUE(c.hasData);
    EXPECT_EQ(c.data, std::vector<uint8_t>({7, 8, 9}));
}

TEST(NetPacket, TextsKeepAtMost255Characters) {
    std::string longText(300, 'x');
    std::vector<uint8_t> p;
    // A 300-character source keeps only its first 255 characters, leaving room for a terminator
    // inside the 256-byte field.
    AppendNetText(p, longText.c_str());
    NetPacketContents c;
    ASSERT_TRUE(ReadNetPacket(p.data(), p.size(), &c));
    EXPECT_EQ(c.texts.at(0), std::string(255, 'x'));

    // A received text with no terminator in its 256 bytes is cut, not read past.
    std::memset(&p[12], 'y', 256);
    // Offset 12 is the header's 8 bytes plus the text item's type word, so all 256 bytes of the
    // field are overwritten.
    ASSERT_TRUE(ReadNetPacket(p.data(), p.size(), &c));
    EXPECT_EQ(c.texts.at(0), std::string(255, 'y'));
}

TEST(NetPacket, EveryItemIsKeptHoweverManyAndTheWholeIsStillChecked) {
    std::vector<uint8_t> p;
    // Thousands of items prove the reader has no item cap, while the header totals still have to
    // match exactly.
    for (size_t i = 0; i < 5000; ++i) AppendNetVector(p, {float(i), 0, 0});
    for (size_t i = 0; i < 1000; ++i) AppendNetMatrix(p, NetMatrix{{float(i)}});
    for (size_t i = 0; i < 300; ++i) AppendNetText(p, std::to_string(i).c_str());
    NetPacketContents c;
    ASSERT_TRUE(ReadNetPacket(p.data(), p.size(), &c));
    ASSERT_EQ(c.vectors.size(), 5000u);
    ASSERT_EQ(c.matrices.size(), 1000u);
    ASSERT_EQ(c.texts.size(), 300u);
    EXPECT_EQ(c.vectors.back().x, 4999.0f);
    EXPECT_EQ(c.matrices.back().m[0], 999.0f);
    EXPECT_EQ(c.texts.back(), "299");

    // The fit check that the queue uses: the header counts once, the limit exactly.
    EXPECT_TRUE(NetItemFits(0, 100 - kNetHeaderSize, 100));
    EXPECT_FALSE(NetItemFits(0, 101 - kNetHeaderSize, 100));
    EXPECT_TRUE(NetItemFits(60, 40, 100));
    EXPECT_FALSE(NetItemFits(60, 41, 100));
    EXPECT_FALSE(NetItemFits(120, 0, 100));

    // The last byte lies in the padding of the final text's field, after its terminator, so the
    // packet stays valid.
    p.back() = 1;  // still sound
    ASSERT_TRUE(ReadNetPacket(p.data(), p.size(), &c));
    // Dropping one byte leaves fewer bytes than the header's payload size claims.
    p.pop_back();  // one byte short at the very end
    EXPECT_FALSE(ReadNetPacket(p.data(), p.size(), &c));
}

TEST(NetPacket, MalformedPacketsAreDroppedWhole) {
    std::vector<uint8_t> good;
    AppendNetVector(good, {1, 2, 3});
    AppendNetText(good, "kept?");

    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    // Copy of the good packet with one 32-bit word overwritten at `at`.
    auto with = [&](size_t at, uint32_t v) {
        std::vector<uint8_t> p = good;
        PutU32(p, at, v);
        return p;
    };
    auto cut = [&](size_t n) { return std::vector<uint8_t>(good.begin(), good.begin() + n); };
    auto grown = [&](size_t n) {
        std::vector<uint8_t> p = good;
        p.resize(p.size() + n, 0);
        return p;
    };
    // Offset of the text item's type word: the 8-byte header plus the 16-byte vector item.
    const size_t second = 8 + 16;
    // Each case breaks one rule: the sizes in the header, the count, a type word, or an item's own
    // length. The "wraps" case uses 0xFFFFFFF8 plus the 8 bytes of type and length, which
    // overflows 32 bits to 0.
    std::vector<Case> cases = {
        {"empty", {}},
        {"header cut short", {1, 0, 0, 0, 16, 0}},
        {"payload size larger than the bytes", with(4, 1000)},
        {"payload size smaller than the bytes", with(4, 16)},
        {"payload size near 2^32", with(4, 0xFFFFFFF8u)},
        {"bytes after the payload", grown(4)},
        {"count beyond the items", with(0, 3)},
        {"count short of the items", with(0, 1)},
        {"count huge", with(0, 0xFFFFFFFFu)},
        {"item type 0", with(8, 0)},
        {"item type 1", with(8, 1)},
        {"item type 7", with(second, 7)},
        {"text cut short", cut(good.size() - 1)},
        {"ping in too few bytes", Bytes({1, 20, 2, 0, 0, 0, 0})},
        {"data length beyond the bytes", Bytes({1, 12, 6, 5, 0})},
        {"data length near 2^32", Bytes({1, 12, 6, 0xFFFFFFFFu, 0})},
        {"data length wraps the item size", Bytes({1, 12, 6, 0xFFFFFFF8u, 0})},
        {"data header cut short", Bytes({1, 4, 6})},
        {"matrix cut short", Bytes({1, 8, 5, 0})},
        {"item type without its bytes", Bytes({2, 16, 4, 0, 0, 0})},
    };
    // Each output starts with a stale text, so a refused packet must also clear what the output
    // already held.
    for (const Case& c : cases) {
        NetPacketContents out;
        out.texts.push_back("stale");
        EXPECT_FALSE(ReadNetPacket(c.bytes.data(), c.bytes.size(), &out)) << c.what;
        EXPECT_TRUE(out.texts.empty() && out.vectors.empty() && !out.hasData) << c.what;
    }

    NetPacketContents out;
    EXPECT_TRUE(ReadNetPacket(good.data(), good.size(), &out));
    // Two zero words form an 8-byte header with count 0 and payload 0.
    EXPECT_TRUE(ReadNetPacket(Bytes({0, 0}).data(), 8, &out));  // an empty packet is sound
}

}  // namespace
