/*
 * Tests the resource pack reader on packs made by the pack writer. The cases cover round trips for
 * each version and compression method, the depth-first numbering and path lookup of the 2.10 tree,
 * and loading and freeing entry data. They also cover the 1.03 table, whose names are read lazily,
 * and damaged files that must either refuse to mount or mount with unreadable entries. Each test
 * saves its pack into a kxtest::TempDir and opens it by path, so Open always reads from disk. The
 * last test checks OpenPack and ClosePack, which keep one pack in gEngine.pack.current.
 */
#include "engine/pack/resource_pack.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <random>

#include "engine/frame/engine_state.h"
#include "engine/pack/pack_mount.h"
#include "platform/os/temp_dir.h"
#include "tests/engine/pack/pack_fixture.h"
#include "tests/support/temp_dir.h"

using namespace packtest;

namespace {

// Checked after the tests that decode every method, to require that nothing is left in the private
// temp dir once each ResourcePack has gone out of scope.
bool PrivateTempDirIsEmpty() { return std::filesystem::is_empty(os::PrivateTempDir()); }

// Kinds of bytes the game packs: sampled audio, a bitmap, text, and noise.
std::vector<std::pair<std::string, Bytes>> SampleContents() {
    // A fixed seed gives the same audio jitter and noise on every run, so a failure reproduces
    // with the same bytes.
    std::mt19937 rng(11);
    Bytes pcm(6000), bitmap(5000), noise(3000);
    for (std::size_t i = 0; i < pcm.size(); i += 2) {
        // Each pair of bytes is one 16-bit sample, written low byte first: a sine of amplitude
        // 8000 with 0 to 63 added from the generator.
        int s = int(8000 * std::sin(double(i) * 0.01)) + int(rng() % 64);
        pcm[i] = std::uint8_t(s);
        pcm[i + 1] = std::uint8_t(s >> 8);
    }
    // Bands 400 bytes wide stepping by 30. Bytes 0..399 are 0 and 400..799 are 30; the last band,
    // 4800..4999, is 12 * 30 = 360, which wraps to 104 in uint8_t.
    for (std::size_t i = 0; i < bitmap.size(); ++i) bitmap[i] = std::uint8_t((i / 400) * 30);
    for (auto& b : noise) b = std::uint8_t(rng());
    std::string text;
    while (text.size() < 4000) text += "The mothership crosses now and then. ";
    // The zero-length entry must still come back with non-null data and size 0 under every method,
    // as the loop below asserts.
    return {{"audio.wav", pcm},
            {"picture.bmp", bitmap},
            {"noise.bin", noise},
            {"readme.txt", Text(text)},
            {"empty.dat", {}}};
}

TEST(ResourcePack, RoundTripsEveryVersionAndMethod) {
    kxtest::TempDir dir;
    struct Case {
        int version;
        int method;
    };
    // Gzip is tried only with version 2.10; auto is tried with both versions.
    Case cases[] = {{103, kPackMethodPlain},  {103, kPackMethodLzrw3a}, {103, kPackMethodAuto}, {210, kPackMethodPlain},
                    {210, kPackMethodLzrw3a}, {210, kPackMethodGzip},   {210, kPackMethodAuto}};
    auto contents = SampleContents();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.version << " method " << c.method);
        std::vector<PackSourceFile> files;
        for (auto& [name, bytes] : contents) files.push_back({name, bytes, c.method});
        // The same list forms the root of a 2.10 tree with no subdirectories, so both versions
        // number the files 0..4 in list order, which the index checks below rely on.
        PackSourceDirectory root{"", files, {}};
        std::string path = dir.file("round.zpk");
        // Every case overwrites the same path, and each ResourcePack is scoped to one iteration,
        // so no case reads another's file.
        Save(path, c.version == 103 ? Pack103(files) : Pack210(root));

        ResourcePack pack;
        pack.Open(path.c_str());
        ASSERT_TRUE(pack.IsMounted()) << pack.OpenError();
        EXPECT_EQ(pack.Version(), c.version);
        EXPECT_EQ(pack.Count(), std::int32_t(contents.size()));
        for (std::size_t i = 0; i < contents.size(); ++i) {
            const auto& [name, bytes] = contents[i];
            ASSERT_EQ(pack.FindEntry(name.c_str()), std::int32_t(i)) << name;
            ASSERT_EQ(pack.GetEntrySize(std::int32_t(i)), std::int32_t(bytes.size())) << name;
            const std::uint8_t* data = pack.GetEntryData(std::int32_t(i));
            ASSERT_NE(data, nullptr) << name;
            EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), data)) << name;
            EXPECT_EQ(pack.GetEntryName(std::int32_t(i)), name.c_str());
        }
    }
    EXPECT_TRUE(PrivateTempDirIsEmpty());
}

// root: ZV_Shot.wav, dup.txt (first), dup.txt (second)
//   sub:   ZV_Shot.wav
//     inner: deep.bin
//   sub:   only2.txt        (a second directory of the same name)
//   Other: last.txt
class Tree210 : public testing::Test {
protected:
    // Builds the tree drawn above and mounts it. The fixture's TempDir owns the file for the whole
    // test, so a test may delete it to show which data is already in memory.
    void SetUp() override {
        PackSourceDirectory inner{"inner", {File("deep.bin", "deep")}, {}};
        PackSourceDirectory sub{"sub", {File("ZV_Shot.wav", "sub shot", kPackMethodLzrw3a)}, {inner}};
        // A second directory named sub. Its file is still numbered (index 5), but lookup by path
        // never reaches it.
        PackSourceDirectory sub2{"sub", {File("only2.txt", "unreachable")}, {}};
        PackSourceDirectory other{"Other", {File("last.txt", "last", kPackMethodGzip)}, {}};
        PackSourceDirectory root{
            "",
            {File("ZV_Shot.wav", "root shot"), File("dup.txt", "first"), File("dup.txt", "second")},
            {sub, sub2, other}};
        path = dir.file("tree.zpk");
        Save(path, Pack210(root));
        pack.Open(path.c_str());
        ASSERT_TRUE(pack.IsMounted()) << pack.OpenError();
    }
    kxtest::TempDir dir;
    std::string path;
    ResourcePack pack;
};

TEST_F(Tree210, NumbersFilesDepthFirst) {
    // Depth first: the root's files come first, then each subdirectory's own files followed by its
    // subdirectories, before the next sibling directory.
    const char* expected[] = {"ZV_Shot.wav", "dup.txt", "dup.txt", "ZV_Shot.wav", "deep.bin", "only2.txt", "last.txt"};
    ASSERT_EQ(pack.Count(), 7);
    for (int i = 0; i < 7; ++i) EXPECT_EQ(pack.GetEntryName(i), expected[i]) << i;
    // 8 is the length of "sub shot", which comes from the directory at mount; the data itself is
    // not read yet.
    EXPECT_EQ(pack.GetEntrySize(3), 8);
    EXPECT_EQ(pack.GetEntryData(3), nullptr) << "nothing is loaded at mount";
}

TEST_F(Tree210, FindsByNameAndPathInAnyCase) {
    struct Case {
        const char* name;
        std::int32_t index;
    };
    // Lookup ignores letter case and leading or trailing backslashes. It descends only into the
    // first directory of a given name, and it never matches a directory itself.
    Case cases[] = {
        {"ZV_Shot.wav", 0},
        {"zv_SHOT.WAV", 0},
        {"\\ZV_Shot.wav", 0},
        {"sub\\ZV_Shot.wav", 3},
        {"\\SUB\\zv_shot.wav\\", 3},
        {"sub\\inner\\deep.bin", 4},
        {"dup.txt", 1},          // the first of two in file order
        {"deep.bin", -1},        // only the root is searched without a path
        {"sub\\only2.txt", -1},  // the first "sub" is the one entered
        {"missing\\deep.bin", -1},
        {"sub\\inner", -1},
        {"", -1},
        {"Other\\last.txt", 6},
    };
    for (const Case& c : cases) EXPECT_EQ(pack.FindEntry(c.name), c.index) << c.name;
    EXPECT_EQ(DataOf(pack, 1), "first");
    EXPECT_EQ(DataOf(pack, 3), "sub shot");
    EXPECT_EQ(DataOf(pack, 6), "last");
}

// FindEntry also loads what it finds. After the pack file is deleted, the same entry is found
// again under other letter case and its bytes still come from memory.
TEST_F(Tree210, LoadedEntryIsFoundAgainWithoutReadingTheFile) {
    ASSERT_EQ(pack.FindEntry("sub\\ZV_Shot.wav"), 3);
    std::filesystem::remove(path);
    EXPECT_EQ(pack.FindEntry("SUB\\ZV_SHOT.WAV"), 3);
    EXPECT_EQ(DataOf(pack, 3), "sub shot");
    // LoadEntry on an entry that is already loaded returns its index without needing the file.
    EXPECT_EQ(pack.LoadEntry(3), 3);
    // An entry that was never loaded now has no file to come from.
    EXPECT_EQ(pack.FindEntry("dup.txt"), 1);
    EXPECT_EQ(pack.GetEntryData(1), nullptr);
}

TEST_F(Tree210, FreeKeepsNameAndSizeButAllForgetsThem) {
    // AllEntries as an index loads every entry, and it is also the value returned on success.
    ASSERT_EQ(pack.LoadEntry(AllEntries), AllEntries);
    for (int i = 0; i < pack.Count(); ++i) EXPECT_NE(pack.GetEntryData(i), nullptr) << i;
    // In 2.10 the name and size come from the directory, so freeing one entry drops only its
    // bytes; 9 is the length of "root shot".
    pack.FreeEntryData(0);
    EXPECT_EQ(pack.GetEntryData(0), nullptr);
    EXPECT_EQ(pack.GetEntryName(0), "ZV_Shot.wav");
    EXPECT_EQ(pack.GetEntrySize(0), 9);
    EXPECT_EQ(pack.LoadEntry(0), 0);
    EXPECT_EQ(DataOf(pack, 0), "root shot");
    // Freeing AllEntries also clears names and sizes, shown here on entry 4, deep.bin.
    pack.FreeEntryData(AllEntries);
    EXPECT_EQ(pack.GetEntryData(4), nullptr);
    EXPECT_EQ(pack.GetEntryName(4), "");
    EXPECT_EQ(pack.GetEntrySize(4), 0);
}

TEST_F(Tree210, IndicesOutsideTheTableGiveMinusOne) {
    // Count() is one past the last index. AllEntries - 1 checks that only AllEntries itself is
    // special, not the values around it.
    for (std::int32_t index : {pack.Count(), -1, AllEntries - 1}) {
        EXPECT_EQ(pack.LoadEntry(index), -1) << index;
        EXPECT_EQ(pack.GetEntryData(index), nullptr) << index;
        EXPECT_EQ(pack.GetEntrySize(index), 0) << index;
    }
}

TEST_F(Tree210, OpenAgainReleasesTheOldPack) {
    // Loading everything first means the old pack holds data when the second Open replaces it.
    pack.LoadEntry(AllEntries);
    std::string other = dir.file("other.zpk");
    // The replacement is a 1.03 pack, so Version, Count and lookup must all follow the new file.
    Save(other, Pack103({File("only.txt", "x")}));
    pack.Open(other.c_str());
    ASSERT_TRUE(pack.IsMounted());
    EXPECT_EQ(pack.Version(), 103);
    EXPECT_EQ(pack.Count(), 1);
    EXPECT_EQ(pack.FindEntry("only.txt"), 0);
    EXPECT_EQ(pack.FindEntry("dup.txt"), -1);
}

// A flat 1.03 pack with a backslash inside one name and the same name at indexes 0 and 2.
class Flat103 : public testing::Test {
protected:
    void SetUp() override {
        path = dir.file("flat.zpk");
        Save(path, Pack103({File("ZV_Shot.wav", "shot", kPackMethodLzrw3a),
                            File("a\\b.txt", "backslash is part of the name"), File("ZV_Shot.wav", "second")}));
        pack.Open(path.c_str());
        ASSERT_TRUE(pack.IsMounted()) << pack.OpenError();
    }
    kxtest::TempDir dir;
    std::string path;
    ResourcePack pack;
};

// 1.03 keeps each name in its entry's record, so name and size are empty until that record is
// read, yet FindEntry still matches without case.
TEST_F(Flat103, NamesAreUnknownUntilAnEntryIsRead) {
    EXPECT_EQ(pack.Count(), 3);
    EXPECT_EQ(pack.GetEntryName(0), "");
    EXPECT_EQ(pack.GetEntrySize(0), 0);
    EXPECT_EQ(pack.FindEntry("zv_shot.WAV"), 0);
    EXPECT_EQ(DataOf(pack, 0), "shot");
    // The backslash is an ordinary character in 1.03, so neither the part after it nor a leading
    // backslash matches.
    EXPECT_EQ(pack.FindEntry("a\\b.txt"), 1);
    EXPECT_EQ(pack.FindEntry("b.txt"), -1);
    EXPECT_EQ(pack.FindEntry("\\a\\b.txt"), -1) << "no trimming in 1.03";
}

TEST_F(Flat103, FreeForgetsNameAndSizeUntilReadAgain) {
    ASSERT_EQ(pack.LoadEntry(AllEntries), AllEntries);
    EXPECT_EQ(pack.GetEntryName(2), "ZV_Shot.wav");
    // Unlike 2.10, freeing a 1.03 entry forgets its name and size, because both came from the
    // record that was read.
    pack.FreeEntryData(2);
    EXPECT_EQ(pack.GetEntryName(2), "");
    EXPECT_EQ(pack.GetEntrySize(2), 0);
    // Reading the data again brings the name back but leaves the size alone.
    ASSERT_NE(pack.GetEntryData(2), nullptr);
    EXPECT_EQ(pack.GetEntryName(2), "ZV_Shot.wav");
    EXPECT_EQ(pack.GetEntrySize(2), 0);
    // With the data already present, LoadEntry returns the index, and the bytes are those of the
    // second ZV_Shot.wav.
    EXPECT_EQ(pack.LoadEntry(2), 2);
    EXPECT_EQ(DataOf(pack, 2), "second");
    // Count() and -1 are both outside the table and give -1.
    EXPECT_EQ(pack.LoadEntry(pack.Count()), -1);
    EXPECT_EQ(pack.LoadEntry(-1), -1);
}

TEST(ResourcePack, LongestNamesOfEachVersion) {
    kxtest::TempDir dir;
    // 259 and 47 are the longest names each writer accepts; one more character makes the build
    // fail below.
    std::string long210(259, 'n'), long103(47, 'm');
    Save(dir.file("a.zpk"), Pack210({"", {File(long210, "2.10")}, {}}));
    Bytes flat = Pack103({File(long103, "1.03")});
    Save(dir.file("b.zpk"), flat);
    ResourcePack pack;
    pack.Open(dir.file("a.zpk").c_str());
    EXPECT_EQ(pack.FindEntry(long210.c_str()), 0);
    EXPECT_EQ(DataOf(pack, 0), "2.10");
    pack.Open(dir.file("b.zpk").c_str());
    EXPECT_EQ(pack.FindEntry(long103.c_str()), 0);

    // A name field with no terminator ends with the field.
    flat[16 + 47] = 'm';
    // Byte 16 + 47 = 63 is the last byte of the 1.03 name field at 16..63 and held the terminator
    // after 47 characters; filling it gives a 48-character name with no terminator.
    Save(dir.file("b.zpk"), flat);
    pack.Open(dir.file("b.zpk").c_str());
    EXPECT_EQ(pack.FindEntry(std::string(48, 'm').c_str()), 0);
    EXPECT_EQ(DataOf(pack, 0), "1.03");

    Bytes out;
    std::string error;
    // The writers refuse an overlong name instead of writing it, and report this as a false
    // result.
    EXPECT_FALSE(BuildPack210({"", {File(long210 + "n", "")}, {}}, out, error));
    EXPECT_FALSE(BuildPack103({File(long103 + "m", "")}, out, error));
}

TEST(ResourcePack, UnmountedPackAnswersNothing) {
    kxtest::TempDir dir;
    struct Case {
        const char* what;
        Bytes bytes;
    };
    // Each input either differs from a valid signature or ends before one is complete. A path with
    // no file behind it is tried before these.
    Case cases[] = {
        {"wrong magic", Text("ZPAK2.10\0\0\0\0\0\0\0\0\0\0\0\0")},
        {"unknown version", Text("VPAK1.04\0\0\0\0")},
        {"shorter than a signature", Text("VPAK2.")},
    };
    // One ResourcePack is reopened for every case, so each failed Open must leave it unmounted
    // with Version 0, whatever came before.
    ResourcePack pack;
    pack.Open(dir.file("missing.zpk").c_str());
    EXPECT_FALSE(pack.IsMounted());
    for (const Case& c : cases) {
        Save(dir.file("bad.zpk"), c.bytes);
        pack.Open(dir.file("bad.zpk").c_str());
        EXPECT_FALSE(pack.IsMounted()) << c.what;
        EXPECT_EQ(pack.Version(), 0) << c.what;
    }
    // After the last failed Open, every query answers with nothing, and freeing all entries does
    // no harm.
    EXPECT_EQ(pack.FindEntry("ZV_Shot.wav"), -1);
    EXPECT_EQ(pack.LoadEntry(0), -1);
    EXPECT_EQ(pack.LoadEntry(AllEntries), -1);
    EXPECT_EQ(pack.GetEntryData(0), nullptr);
    pack.FreeEntryData(AllEntries);
}

TEST(ResourcePack, MountsByNameInAnotherLetterCase) {
    kxtest::TempDir dir;
    // Saved as ZV.ZPK but opened as zv.zpk: Open must find the file whatever the letter case of
    // the name it is given.
    Save(dir.file("ZV.ZPK"), Pack210({"", {File("x.txt", "x")}, {}}));
    ResourcePack pack;
    pack.Open(dir.file("zv.zpk").c_str());
    EXPECT_TRUE(pack.IsMounted());
    EXPECT_EQ(pack.FindEntry("x.txt"), 0);
}

// One-entry packs with known offsets, damaged in one place each.
//   "2.10": root node at 20 (S at 24, F at 28), file record at 32 with its data-record
//           offset at 292; data record at 296 (decoded, stored, method at 304), bytes at 305.
//   "1.03": count at 8, offset table at 12, record at 16 (stored at 64, decoded at 68,
//           method at 72), bytes at 76.
TEST(ResourcePack, DamagedPacksAreUnreadableNotGarbage) {
    kxtest::TempDir dir;
    std::string content;
    // 280 bytes of repetitive text, so the compressed forms have something to shrink.
    for (int i = 0; i < 40; ++i) content += "wave " + std::to_string(i % 7) + " ";
    auto pack210 = [&](int method) { return Pack210({"", {File("e.bin", content, method)}, {}}); };
    auto pack103 = [&](int method) { return Pack103({File("e.bin", content, method)}); };
    // Each helper takes the pack by value and returns a damaged copy, so the originals stay whole
    // for the final check.
    auto cut = [](Bytes b, std::size_t n) {
        b.resize(n);
        return b;
    };
    auto set = [](Bytes b, std::size_t at, std::uint32_t v) {
        SetLe32(b, at, v);
        return b;
    };
    auto setByte = [](Bytes b, std::size_t at, std::uint8_t v) {
        b[at] = v;
        return b;
    };
    // grow adds to a little-endian word. A negative by wraps through uint32_t, so grow(b, 296, -1)
    // lowers the decoded size by one.
    auto grow = [](Bytes b, std::size_t at, int by) {
        SetLe32(b, at, Le32(b, at) + by);
        return b;
    };

    Bytes plain210 = pack210(kPackMethodPlain), lz210 = pack210(kPackMethodLzrw3a);
    Bytes gz210 = pack210(kPackMethodGzip);
    Bytes plain103 = pack103(kPackMethodPlain), lz103 = pack103(kPackMethodLzrw3a);
    // These asserts pin the offsets drawn in the comment above; if they moved, the cases would
    // damage other bytes and prove nothing.
    ASSERT_EQ(Le32(lz210, 292), 296u);
    ASSERT_EQ(lz210[304], kPackMethodLzrw3a);
    ASSERT_EQ(gz210[304], kPackMethodGzip);
    ASSERT_EQ(lz103[72], kPackMethodLzrw3a);

    struct Case {
        const char* what;
        Bytes bytes;
        bool mounts;
    };
    // Damage to the header, count or directory must stop the mount with an error message. Damage
    // to one entry's record or stored bytes must leave the pack mounted with that entry
    // unreadable.
    Case cases[] = {
        {"2.10 header cut short", cut(plain210, 18), false},
        {"2.10 directory cut short", cut(plain210, 200), false},
        {"2.10 count above the tree", set(plain210, 16, 2), false},
        {"2.10 count below the tree", set(plain210, 16, 0), false},
        {"2.10 negative count", set(plain210, 16, 0xFFFFFFFF), false},
        {"2.10 absurd subdirectory count", set(plain210, 24, 0x10000000), false},
        {"2.10 absurd file count", set(plain210, 28, 0xFFFFFFFF), false},
        {"2.10 data offset past the end", set(plain210, 292, 0x7FFFFFF0), true},
        {"2.10 data record cut short", cut(plain210, 300), true},
        {"2.10 stored size past the end", grow(plain210, 300, 1), true},
        {"2.10 plain sizes disagree", grow(plain210, 296, -1), true},
        {"2.10 LZRW3-A one byte short", grow(lz210, 296, 1), true},
        {"2.10 LZRW3-A absurd size", set(lz210, 296, 0xFFFFFFF0), true},
        {"2.10 LZRW3-A damaged block", setByte(lz210, 310, 0xFF), true},
        {"2.10 gzip wrong size", grow(gz210, 296, 1), true},
        {"2.10 gzip cut short", cut(grow(gz210, 300, -20), gz210.size() - 20), true},
        {"2.10 gzip damaged", setByte(gz210, 330, std::uint8_t(gz210[330] ^ 0x55)), true},
        {"2.10 unknown method", setByte(plain210, 304, 3), true},
        {"1.03 header cut short", cut(plain103, 10), false},
        {"1.03 count past the end", set(plain103, 8, 1000000), false},
        {"1.03 negative count", set(plain103, 8, 0x80000000), false},
        {"1.03 record offset past the end", set(plain103, 12, 0xFFFFFFF0), true},
        {"1.03 plain size past the end", grow(plain103, 68, 1), true},
        {"1.03 LZRW3-A one byte short", grow(lz103, 68, 1), true},
        {"1.03 LZRW3-A stored size past the end", grow(lz103, 64, 1), true},
        {"1.03 gzip method", setByte(lz103, 72, 2), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Save(dir.file("bad.zpk"), c.bytes);
        ResourcePack pack;
        pack.Open(dir.file("bad.zpk").c_str());
        ASSERT_EQ(pack.IsMounted(), c.mounts) << pack.OpenError();
        if (!c.mounts) {
            EXPECT_FALSE(pack.OpenError().empty());
            continue;
        }
        // For an unreadable entry, LoadEntry still returns the index, and AllEntries still returns
        // AllEntries; only the null data shows the failure.
        EXPECT_EQ(pack.LoadEntry(0), 0);
        EXPECT_EQ(pack.GetEntryData(0), nullptr);
        EXPECT_EQ(pack.LoadEntry(AllEntries), AllEntries);
        EXPECT_EQ(pack.GetEntryData(0), nullptr);
    }
    // The undamaged originals do load, so each case above fails for its own reason.
    for (const Bytes& good : {plain210, lz210, gz210, plain103, lz103}) {
        Save(dir.file("good.zpk"), good);
        ResourcePack pack;
        pack.Open(dir.file("good.zpk").c_str());
        // LoadEntry returns the index it was given, so its result can go straight to DataOf.
        EXPECT_EQ(DataOf(pack, pack.LoadEntry(0)), content);
    }
    EXPECT_TRUE(PrivateTempDirIsEmpty());
}

// OpenPack makes a pack current even when the file is missing and prints one stderr line naming
// that file. It ignores further calls until ClosePack clears gEngine.pack.current, and a second
// ClosePack is harmless.
TEST(PackMount, OpenPackKeepsTheFirstPackUntilClosed) {
    kxtest::TempDir dir;
    std::string good = dir.file("ZV.ZPK");
    Save(good, Pack210({"", {File("x.txt", "x")}, {}}));

    testing::internal::CaptureStderr();
    OpenPack(dir.file("nothing.zpk").c_str());
    std::string err = testing::internal::GetCapturedStderr();
    ASSERT_NE(gEngine.pack.current, nullptr);
    EXPECT_FALSE(gEngine.pack.current->IsMounted());
    EXPECT_NE(err.find("nothing.zpk"), std::string::npos) << err;
    // Exactly one newline: the failure is reported once, not once per step.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;

    OpenPack(good.c_str());
    EXPECT_FALSE(gEngine.pack.current->IsMounted()) << "a second OpenPack does nothing";
    ClosePack();
    EXPECT_EQ(gEngine.pack.current, nullptr);
    OpenPack(good.c_str());
    ASSERT_NE(gEngine.pack.current, nullptr);
    EXPECT_EQ(gEngine.pack.current->FindEntry("X.TXT"), 0);
    ClosePack();
    ClosePack();
    EXPECT_EQ(gEngine.pack.current, nullptr);
}

}  // namespace
