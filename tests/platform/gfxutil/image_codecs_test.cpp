/*
 * Checks the image decoders and encoders against known pictures. Fixture files drawn from fixed
 * patterns must decode to those patterns within a per-format tolerance, and hand-built BMP and DDS
 * headers drive each decoder through its edge cases. Each encoder case must also decode back to
 * the picture it was given. Helpers build the expected pixel from (x, y), load fixtures, and
 * measure the largest per-byte difference between two ARGB words. Malformed, truncated and
 * misnamed inputs must either be refused or give a picture whose pixel count matches its width
 * times height.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>

#include "platform/gfxutil/image_codecs.h"
#include "tests/support/temp_dir.h"

using namespace gfxutil;

namespace {

// The patterns make_fixtures.sh draws.
const uint32_t kPal[20] = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0x00FFFF, 0xFF00FF,
                           0xFFFFFF, 0x800000, 0x008000, 0x000080, 0x808000, 0x008080, 0x800080,
                           0x808080, 0x404040, 0xC86432, 0x3264C8, 0x64C832, 0xFAFA96};
// Expected ARGB pixel for the 16-entry palette fixtures, always fully opaque; for example (1, 2)
// picks entry (1 + 4) % 16 = 5.
uint32_t Pal16(uint32_t x, uint32_t y) { return 0xFF000000 | kPal[(x + 2 * y) % 16]; }
// The 20-entry variant steps seven entries per row, so for example (3, 1) picks entry 10.
uint32_t Pal20(uint32_t x, uint32_t y) { return 0xFF000000 | kPal[(x + 7 * y) % 20]; }
uint32_t Checker(uint32_t x, uint32_t y) { return (x + y) % 2 ? 0xFF000000 : 0xFFFFFFFF; }
// Varies all four channels, with the shift applied after the multiply; for example (1, 0) gives
// alpha 4, red 32, green 0, blue 100, which is 0x04200064. On the 8x8 fixtures the largest alpha
// is 63 * 4 = 252 and the largest red or green is 224, so no channel spills into the next.
uint32_t Alpha(uint32_t x, uint32_t y) { return (x + 8 * y) * 4 << 24 | (32 * x) << 16 | (32 * y) << 8 | 100; }

// A missing file is only reported here and an empty vector is returned, so the caller's decode of
// it fails and stops that test.
std::vector<uint8_t> Fixture(const std::string& name) {
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(os::ReadWholeFile(kxtest::DataFile("images/" + name), bytes)) << name;
    return bytes;
}

// Largest absolute difference over the four bytes of two ARGB words; for example 0xFF102030
// against 0xFF122F30 differs by 2 in red and 15 in green, giving 15.
int ChannelError(uint32_t a, uint32_t b) {
    int worst = 0;
    for (int s = 0; s < 32; s += 8) worst = std::max(worst, std::abs(int((a >> s) & 0xFF) - int((b >> s) & 0xFF)));
    return worst;
}

struct FixtureCase {
    const char* file;
    uint32_t width, height;
    uint32_t (*expected)(uint32_t, uint32_t);
    // Zero means an exact match; lossy and 5-bit formats get a larger allowance.
    int tolerance;  // largest channel difference allowed (lossy and 5-bit formats)
};

class DecodeFixture : public ::testing::TestWithParam<FixtureCase> {};

TEST_P(DecodeFixture, MatchesTheSourcePattern) {
    const FixtureCase& c = GetParam();
    std::vector<uint8_t> bytes = Fixture(c.file);
    Picture pic;
    ASSERT_TRUE(DecodeImage(bytes.data(), bytes.size(), pic)) << c.file;
    ASSERT_EQ(pic.width, c.width);
    ASSERT_EQ(pic.height, c.height);
    // The first pixel out of tolerance ends the case, and the message prints both words in hex.
    for (uint32_t y = 0; y < c.height; ++y)
        for (uint32_t x = 0; x < c.width; ++x)
            ASSERT_LE(ChannelError(pic.Row(y)[x], c.expected(x, y)), c.tolerance)
                << c.file << " at " << x << "," << y << std::hex << " got " << pic.Row(y)[x] << " want "
                << c.expected(x, y);
}

INSTANTIATE_TEST_SUITE_P(
    Files, DecodeFixture,
    ::testing::Values(FixtureCase{"bw1.bmp", 7, 5, Checker, 0}, FixtureCase{"pal4.bmp", 7, 5, Pal16, 0},
                      FixtureCase{"pal8.bmp", 7, 5, Pal20, 0}, FixtureCase{"pal8_rle.bmp", 7, 5, Pal20, 0},
                      FixtureCase{"rgb555.bmp", 7, 5, Pal16, 7}, FixtureCase{"rgb565.bmp", 7, 5, Pal16, 7},
                      FixtureCase{"rgb24.bmp", 7, 5, Pal16, 0}, FixtureCase{"argb32.bmp", 8, 8, Alpha, 0},
                      FixtureCase{"rgb.png", 7, 5, Pal16, 0}, FixtureCase{"pal.png", 7, 5, Pal16, 0},
                      FixtureCase{"rgb16.png", 7, 5, Pal16, 0}, FixtureCase{"grey.png", 7, 5, Checker, 0},
                      FixtureCase{"rgba.png", 8, 8, Alpha, 0}, FixtureCase{"rgba16.png", 8, 8, Alpha, 0},
                      FixtureCase{"base.jpg", 7, 5, Pal16, 12}, FixtureCase{"prog.jpg", 7, 5, Pal16, 12},
                      FixtureCase{"rgb.dds", 7, 5, Pal16, 0}, FixtureCase{"argb.dds", 8, 8, Alpha, 0}),
    [](const auto& info) {
        // Test names may hold only letters, digits and underscores, so "pal8_rle.bmp" becomes
        // "pal8_rle_bmp".
        std::string n = info.param.file;
        for (char& ch : n)
            if (!isalnum(ch)) ch = '_';
        return n;
    });

TEST(DdsDecoder, BlockFilesDecodeAsImageMagickDecodesThem) {
    for (const char* name : {"dxt1", "dxt5"}) {
        std::vector<uint8_t> bytes = Fixture(std::string(name) + ".dds");
        // The companion file holds the reference pixels as four bytes each in R, G, B, A order.
        std::vector<uint8_t> rgba = Fixture(std::string(name) + ".rgba");
        Picture pic;
        ASSERT_TRUE(DecodeImage(bytes.data(), bytes.size(), pic)) << name;
        // This size check keeps the index 4 * i below within the reference buffer.
        ASSERT_EQ(size_t(pic.width) * pic.height * 4, rgba.size()) << name;
        for (size_t i = 0; i < pic.pixels.size(); ++i) {
            const uint8_t* p = &rgba[4 * i];
            // Reassembles the R, G, B, A bytes into the ARGB word layout that Picture uses.
            uint32_t want = uint32_t(p[3]) << 24 | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
            // Interpolated entries may round differently by one step.
            ASSERT_LE(ChannelError(pic.pixels[i], want), 2)
                << name << " pixel " << i << std::hex << " got " << pic.pixels[i] << " want " << want;
        }
    }
}

TEST(ImageFormat, ComesFromTheBytesNotTheName) {
    std::vector<uint8_t> png = Fixture("rgb.png");
    kxtest::TempDir dir;
    // PNG bytes saved under a .bmp name, so detection has to use the content rather than the
    // extension.
    std::string misnamed = dir.file("picture.bmp");
    ASSERT_TRUE(WriteWholeFile(misnamed, png));
    std::vector<uint8_t> back;
    ASSERT_TRUE(os::ReadWholeFile(misnamed, back));
    EXPECT_EQ(DetectImageFormat(back.data(), back.size()), ImageFileFormat::Png);
    Picture pic;
    EXPECT_TRUE(DecodeImage(back.data(), back.size(), pic));
    const char text[] = "not a picture at all";
    // sizeof counts the terminating NUL, so every byte of the literal is passed in.
    EXPECT_EQ(DetectImageFormat(text, sizeof text), ImageFileFormat::Unknown);
    EXPECT_FALSE(DecodeImage(text, sizeof text, pic));
    // pic still held the PNG decoded above, so this shows that a failed decode empties it.
    EXPECT_TRUE(pic.pixels.empty());
}

TEST(BmpDecoder, TopDownRowsAreReadFirstRowFirst) {
    std::vector<uint8_t> bmp = Fixture("rgb24.bmp");
    // Flip the stored rows and negate the height: the same picture, stored top-down.
    uint32_t offset = bmp[10] | bmp[11] << 8, stride = 24;  // 7 pixels * 3 bytes, padded
    std::vector<uint8_t> flipped(bmp);
    for (uint32_t r = 0; r < 5; ++r)
        std::memcpy(&flipped[offset + r * stride], &bmp[offset + (4 - r) * stride], stride);
    int32_t negative = -5;
    std::memcpy(&flipped[22], &negative, 4);
    Picture pic;
    ASSERT_TRUE(DecodeBmp(flipped.data(), flipped.size(), pic));
    for (uint32_t y = 0; y < 5; ++y)
        for (uint32_t x = 0; x < 7; ++x) ASSERT_EQ(pic.Row(y)[x], Pal16(x, y));
}

// A small indexed BMP assembled by hand: 40-byte header, `colours` palette entries of
// grey levels 0x10 * i, then `pixels`.
std::vector<uint8_t> IndexedBmp(int32_t w, int32_t h, uint16_t bpp, uint32_t compression, uint32_t colours,
                                const std::vector<uint8_t>& pixels, uint32_t paletteStored) {
    // The 54 bytes are the 14-byte file header followed by the 40-byte info header. The data
    // offset at 10 counts only the palette entries actually stored. The colour count at 46 may
    // claim more, which is how a palette longer than the file is faked. The file size at 2 is
    // written last, once the palette and pixels are appended.
    std::vector<uint8_t> f(54, 0);
    auto put32 = [&](size_t at, uint32_t v) { std::memcpy(&f[at], &v, 4); };
    f[0] = 'B';
    f[1] = 'M';
    put32(10, 54 + paletteStored * 4);
    put32(14, 40);
    put32(18, uint32_t(w));
    put32(22, uint32_t(h));
    f[26] = 1;
    f[28] = uint8_t(bpp);
    put32(30, compression);
    put32(46, colours);
    for (uint32_t i = 0; i < paletteStored; ++i) {
        uint8_t g = uint8_t(0x10 * i);
        f.insert(f.end(), {g, g, g, 0});
    }
    f.insert(f.end(), pixels.begin(), pixels.end());
    put32(2, uint32_t(f.size()));
    return f;
}

// Replicates the grey level into red, green and blue, always opaque; for example Grey(3) is
// 0xFF303030.
uint32_t Grey(uint32_t i) { return 0xFF000000 | (0x10 * i) * 0x010101; }

TEST(BmpDecoder, Rle4RunsAbsoluteRunsDeltasAndEndOfLine) {
    // Rows are stored bottom-up. Bottom row: run of 4 alternating 1,2 then end of line.
    // Top row: absolute 3,4,5 (padded), delta skipping one pixel... then end of bitmap.
    std::vector<uint8_t> rle = {0x04, 0x12, 0x00, 0x00, 0x00, 0x03, 0x34, 0x50,
                                0x00, 0x02, 0x01, 0x00, 0x01, 0x70, 0x00, 0x01};
    std::vector<uint8_t> f = IndexedBmp(6, 2, 4, 2, 16, rle, 16);
    Picture pic;
    ASSERT_TRUE(DecodeBmp(f.data(), f.size(), pic));
    // Row 0 is the top row. Pixels the data never writes are expected as 0, with zero alpha,
    // unlike palette lookups, which are opaque.
    const uint32_t want[2][6] = {{Grey(3), Grey(4), Grey(5), 0, Grey(7), 0},
                                 {Grey(1), Grey(2), Grey(1), Grey(2), 0, 0}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 6; ++x) EXPECT_EQ(pic.Row(y)[x], want[y][x]) << x << "," << y;
}

TEST(BmpDecoder, HostileFilesFailOrStayInside) {
    Picture pic;
    // Runs that go past the row and the last row are clipped, not written outside.
    std::vector<uint8_t> overrun = {0xFF, 0x01, 0x00, 0x00, 0xFF, 0x02, 0x00, 0x02, 0xFF, 0xFF, 0x09, 0x03};
    std::vector<uint8_t> f = IndexedBmp(3, 2, 8, 1, 4, overrun, 4);
    ASSERT_TRUE(DecodeBmp(f.data(), f.size(), pic));
    EXPECT_EQ(pic.Row(1)[2], Grey(1));
    EXPECT_EQ(pic.Row(0)[0], Grey(2));
    // An absolute run longer than the data left fails.
    std::vector<uint8_t> shortRun = {0x00, 0x20, 0x01, 0x02};
    f = IndexedBmp(3, 2, 8, 1, 4, shortRun, 4);
    EXPECT_FALSE(DecodeBmp(f.data(), f.size(), pic));
    // A palette promised longer than the file holds: missing entries are black.
    std::vector<uint8_t> indices = {3, 0, 0, 0};
    // Only two palette entries are stored while 200 are claimed, so index 3 falls on a missing
    // entry.
    f = IndexedBmp(1, 1, 8, 0, 200, indices, 2);
    ASSERT_TRUE(DecodeBmp(f.data(), f.size(), pic));
    EXPECT_EQ(pic.Row(0)[0], 0xFF000000u);
    // Huge dimensions and pixel data shorter than the rows claim.
    f = IndexedBmp(100000, 100000, 8, 0, 4, indices, 4);
    EXPECT_FALSE(DecodeBmp(f.data(), f.size(), pic));
    f = IndexedBmp(64, 64, 8, 0, 4, indices, 4);
    EXPECT_FALSE(DecodeBmp(f.data(), f.size(), pic));
    // pic held the 1x1 picture from the previous decode, so a refusal is shown to leave it empty.
    EXPECT_TRUE(pic.pixels.empty());
    // RLE stored top-down is not a valid bitmap.
    f = IndexedBmp(3, -2, 8, 1, 4, shortRun, 4);
    EXPECT_FALSE(DecodeBmp(f.data(), f.size(), pic));
}

TEST(Decoders, EveryTruncationOfEveryFixtureIsRefusedOrDecodedQuietly) {
    for (const char* name : {"pal4.bmp", "pal8_rle.bmp", "argb32.bmp", "rgba.png", "prog.jpg", "dxt5.dds", "rgb.dds"}) {
        std::vector<uint8_t> bytes = Fixture(name);
        // Every prefix from empty up to one byte short of the whole file is tried; a decode that
        // succeeds must still give width times height pixels.
        for (size_t cut = 0; cut < bytes.size(); ++cut) {
            std::vector<uint8_t> part(bytes.begin(), bytes.begin() + cut);  // own buffer: ASan sees overreads
            Picture pic;
            if (DecodeImage(part.data(), part.size(), pic)) {
                EXPECT_EQ(pic.pixels.size(), size_t(pic.width) * pic.height) << name << " cut " << cut;
            }
        }
    }
}

// DDS header for hand-made pixel data.
std::vector<uint8_t> DdsHeader(uint32_t w, uint32_t h, uint32_t pfFlags, uint32_t fourcc, uint32_t bits, uint32_t r,
                               uint32_t g, uint32_t b, uint32_t a) {
    // The 128 bytes are the 4-byte magic followed by a header whose size field at 4 says 124.
    // Height is stored at 12, before width at 16, and the pixel-format block whose size field at
    // 76 says 32 takes the flags, code, bit count and four masks.
    std::vector<uint8_t> f(128, 0);
    auto put32 = [&](size_t at, uint32_t v) { std::memcpy(&f[at], &v, 4); };
    std::memcpy(f.data(), "DDS ", 4);
    put32(4, 124);
    put32(8, 0x100F);
    put32(12, h);
    put32(16, w);
    put32(76, 32);
    put32(80, pfFlags);
    put32(84, fourcc);
    put32(88, bits);
    put32(92, r);
    put32(96, g);
    put32(100, b);
    put32(104, a);
    return f;
}

TEST(DdsDecoder, SixteenBitFormatsWidenEachChannel) {
    struct Case {
        uint32_t r, g, b, a;
        uint16_t word;
        uint32_t argb;
    };
    const Case cases[] = {
        {0x0F00, 0x00F0, 0x000F, 0xF000, 0x8F84, 0x88FF8844},  // A4R4G4B4
        {0x7C00, 0x03E0, 0x001F, 0x8000, 0xFC00, 0xFFFF0000},  // A1R5G5B5, alpha bit set
        {0x7C00, 0x03E0, 0x001F, 0x8000, 0x001F, 0x000000FF},  // A1R5G5B5, alpha bit clear
        {0xF800, 0x07E0, 0x001F, 0, 0x07E0, 0xFF00FF00},       // R5G6B5
    };
    for (const Case& c : cases) {
        // The flag word is 0x40, with 1 added when the case has an alpha mask. The 16-bit word
        // follows the header low byte first.
        std::vector<uint8_t> f = DdsHeader(1, 1, 0x40 | (c.a ? 1 : 0), 0, 16, c.r, c.g, c.b, c.a);
        f.push_back(uint8_t(c.word));
        f.push_back(uint8_t(c.word >> 8));
        Picture pic;
        ASSERT_TRUE(DecodeDds(f.data(), f.size(), pic));
        // Each field is widened by repeating its bits. For example, A4R4G4B4 word 0x8F84 gives
        // alpha 0x88, red 0xFF, green 0x88 and blue 0x44. With no alpha mask, as in the R5G6B5
        // case, alpha reads as 0xFF.
        EXPECT_EQ(pic.Row(0)[0], c.argb) << std::hex << c.word;
    }
}

TEST(DdsDecoder, BlockFormatsDecodeTheirModes) {
    Picture pic;
    // DXT1 with colour0 <= colour1: index 2 is the average, index 3 transparent black.
    std::vector<uint8_t> f = DdsHeader(4, 1, 4, 0x31545844, 0, 0, 0, 0, 0);
    f.insert(f.end(), {0x00, 0x00, 0xFF, 0xFF, 0xE4, 0x00, 0x00, 0x00});  // indices 0,1,2,3
    ASSERT_TRUE(DecodeDds(f.data(), f.size(), pic));
    EXPECT_EQ(pic.Row(0)[0], 0xFF000000u);
    EXPECT_EQ(pic.Row(0)[1], 0xFFFFFFFFu);
    // The average of black and white is 0x7F in each colour channel, rounding down.
    EXPECT_EQ(pic.Row(0)[2], 0xFF7F7F7Fu);
    EXPECT_EQ(pic.Row(0)[3], 0x00000000u);
    // DXT3: explicit 4-bit alpha per texel, colour block always four-colour.
    f = DdsHeader(4, 1, 4, 0x33545844, 0, 0, 0, 0, 0);
    f.insert(f.end(), {0xF0, 0x5A, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00});
    ASSERT_TRUE(DecodeDds(f.data(), f.size(), pic));
    EXPECT_EQ(pic.Row(0)[0], 0x00FFFFFFu);
    EXPECT_EQ(pic.Row(0)[1], 0xFFFFFFFFu);
    EXPECT_EQ(pic.Row(0)[2], 0xAAFFFFFFu);
    EXPECT_EQ(pic.Row(0)[3], 0x55FFFFFFu);
    // Too little block data for the size.
    f.resize(f.size() - 1);
    EXPECT_FALSE(DecodeDds(f.data(), f.size(), pic));
}

TEST(Encoders, EveryFormatReadsBackTheSamePicture) {
    Picture pic;
    // A 5x3 picture, so none of the formats gets a width that is a multiple of 4.
    ASSERT_TRUE(pic.Allocate(5, 3));
    for (uint32_t y = 0; y < 3; ++y)
        for (uint32_t x = 0; x < 5; ++x) pic.Row(y)[x] = Alpha(x, y);
    struct Case {
        const char* name;
        std::function<bool(std::vector<uint8_t>&)> encode;
        bool alpha;
        int tolerance;
    };
    const Case cases[] = {
        {"bmp32", [&](auto& out) { return EncodeBmp(pic, true, out); }, true, 0},
        {"bmp24", [&](auto& out) { return EncodeBmp(pic, false, out); }, false, 0},
        {"png32", [&](auto& out) { return EncodePng(pic, true, out); }, true, 0},
        {"png24", [&](auto& out) { return EncodePng(pic, false, out); }, false, 0},
        {"jpeg", [&](auto& out) { return EncodeJpeg(pic, 100, out); }, false, 24},
        {"dds8888", [&](auto& out) { return EncodeDds(pic, 21, out); }, true, 0},
        {"dds4444", [&](auto& out) { return EncodeDds(pic, 26, out); }, true, 17},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(c.encode(bytes)) << c.name;
        Picture back;
        ASSERT_TRUE(DecodeImage(bytes.data(), bytes.size(), back)) << c.name;
        ASSERT_EQ(back.width, 5u);
        ASSERT_EQ(back.height, 3u);
        for (uint32_t i = 0; i < 15; ++i) {
            // Formats stored without alpha are expected to read back fully opaque.
            uint32_t want = c.alpha ? pic.pixels[i] : pic.pixels[i] | 0xFF000000;
            ASSERT_LE(ChannelError(back.pixels[i], want), c.tolerance) << c.name << " pixel " << i;
        }
    }
}

}  // namespace
