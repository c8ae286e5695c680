// The game's pack as the build makes it: every asset the game asks for is there,
// stored the right way, and decodes to what the screens and the game rules expect.
#include <gtest/gtest.h>

#include <sndfile.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "engine/pack/resource_pack.h"
#include "platform/gfxutil/image_codecs.h"
#include "tests/support/temp_dir.h"
#include "tests/tools/assetgen/pack_fixture.h"

namespace {

using assetgen_test::BuiltPack;
using assetgen_test::Entry;

// Each entry must exist under its exact name, with a fixed method or, for -1, any method but
// plain.
TEST(AssetPack, HoldsEveryGameAssetAtTheRootWithItsStorageMethod) {
    struct Expect {
        const char* name;
        int method;  // -1: LZRW3-A or gzip
    };
    const Expect expected[] = {
        {"ZV_intro.jpg", kPackMethodPlain},
        {"ZV_mainmenu.png", kPackMethodPlain},
        {"ZV_MenuItems.png", kPackMethodPlain},
        {"ZV_Mouse.png", kPackMethodPlain},
        {"ZV_instructions.jpg", kPackMethodPlain},
        {"ZV_Credits.png", kPackMethodPlain},
        {"ZV_hiscore.jpg", kPackMethodPlain},
        {"ZV_outro.png", kPackMethodPlain},
        {"ZV_Background0.jpg", kPackMethodPlain},
        {"zv_background1.jpg", kPackMethodPlain},
        {"zv_background2.jpg", kPackMethodPlain},
        {"ZV_KaDeformed.png", kPackMethodPlain},
        {"ZV_kasmall.png", kPackMethodPlain},
        {"ZV_sparo.png", kPackMethodPlain},
        {"ZV_sprites2.png", kPackMethodPlain},
        {"ZV_MotherShip.png", kPackMethodPlain},
        {"ZV_MotherNoel.png", kPackMethodPlain},
        {"ZV_explosion1.dds", -1},
        {"ZV_explosion2.png", kPackMethodPlain},
        {"ZV_Shot.wav", -1},
        {"ZV_MechDie.wav", -1},
        {"ZV_PlayerDie.wav", -1},
        {"ZV_MotherDie.wav", -1},
        {"ZV_MotherFart.wav", -1},
        {"ZV_MotherFall.wav", -1},
        {"ZV_MenuClick.wav", -1},
        {"ZV_Hiscore.wav", -1},
        {"ZV_Music.mp3", kPackMethodPlain},
        {"ZV_VideoIntro.avi", kPackMethodPlain},
    };
    ResourcePack& pack = BuiltPack();
    ASSERT_TRUE(pack.IsMounted()) << pack.OpenError();
    EXPECT_EQ(pack.Version(), 210);
    // With each listed name found, an equal count means the pack holds nothing beyond this table.
    EXPECT_EQ(pack.Count(), static_cast<int>(std::size(expected)));
    int gzipEntries = 0;
    for (const Expect& e : expected) {
        SCOPED_TRACE(e.name);
        int index = pack.FindEntry(String(e.name));
        // A negative index means the name is absent; the remaining checks would be meaningless for
        // it.
        ASSERT_GE(index, 0);
        ResourcePack::EntryInfo info;
        ASSERT_TRUE(pack.DescribeEntry(index, info));
        EXPECT_EQ(info.path, e.name);  // exact case, no directory
        if (e.method == -1)
            EXPECT_NE(info.method, kPackMethodPlain);
        else
            EXPECT_EQ(info.method, e.method);
        // Entries fixed to plain cannot be gzip, so any gzip counted here comes from one of the -1
        // entries.
        gzipEntries += info.method == kPackMethodGzip;
        // Entry is empty both for a missing name and for data the pack failed to return, so this
        // checks the bytes actually came out.
        EXPECT_FALSE(Entry(e.name).empty());
    }
    EXPECT_GE(gzipEntries, 1);
}

TEST(AssetPack, PassesTheToolsVerification) {
    // std::system returns 0 only when the tool exits with status 0; its report on standard output
    // is discarded.
    std::string cmd = std::string("\"") + KX_BIN_DIR + "/kxpack\" verify \"" + KX_BIN_DIR + "/ZV.ZPK\" >/dev/null";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
}

// --- sounds ---------------------------------------------------------------------------

struct Decoded {
    // Zeroed because libsndfile reads the format field on open and expects 0 for a non-raw file in
    // read mode.
    SF_INFO info{};
    std::vector<float> samples;
};

// The entry is written to a temporary file because sf_open takes a path; an unopenable file leaves
// samples empty.
Decoded DecodeWav(const std::string& name) {
    kxtest::TempDir dir;
    std::string path = dir.file(name);
    std::vector<std::uint8_t> bytes = Entry(name);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    Decoded d;
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &d.info);
    if (!f) return d;
    // Samples are interleaved, so a stereo file of 1000 frames needs 2000 floats.
    d.samples.resize(static_cast<size_t>(d.info.frames * d.info.channels));
    // sf_read_float scales samples to the range -1 to 1, which the peak and edge limits below
    // assume.
    sf_read_float(f, d.samples.data(), static_cast<sf_count_t>(d.samples.size()));
    sf_close(f);
    return d;
}

TEST(AssetSounds, DecodeAsPcmOrImaAdpcmQuietAtBothEndsAndBelowMinusOneDecibel) {
    struct Expect {
        const char* name;
        int subtype;
        double minSeconds, maxSeconds;
    };
    const Expect sounds[] = {
        {"ZV_Shot.wav", SF_FORMAT_PCM_16, 0.05, 0.4},      {"ZV_MechDie.wav", SF_FORMAT_PCM_16, 0.2, 1.5},
        {"ZV_PlayerDie.wav", SF_FORMAT_PCM_16, 0.5, 3.0},  {"ZV_MotherDie.wav", SF_FORMAT_PCM_16, 0.5, 3.0},
        {"ZV_MotherFart.wav", SF_FORMAT_PCM_16, 0.3, 1.5}, {"ZV_MotherFall.wav", SF_FORMAT_PCM_16, 0.6, 2.0},
        {"ZV_MenuClick.wav", SF_FORMAT_PCM_16, 0.02, 0.3}, {"ZV_Hiscore.wav", SF_FORMAT_IMA_ADPCM, 0.8, 3.0},
    };
    // About 0.891 in linear amplitude.
    const double minusOneDb = std::pow(10.0, -1.0 / 20);
    for (const Expect& s : sounds) {
        SCOPED_TRACE(s.name);
        Decoded d = DecodeWav(s.name);
        ASSERT_FALSE(d.samples.empty());
        EXPECT_EQ(d.info.format & SF_FORMAT_TYPEMASK, SF_FORMAT_WAV);
        EXPECT_EQ(d.info.format & SF_FORMAT_SUBMASK, s.subtype);
        // For example, 4410 frames at 22050 Hz is 0.2 s, inside ZV_Shot.wav's 0.05 to 0.4 s.
        double seconds = static_cast<double>(d.info.frames) / d.info.samplerate;
        EXPECT_GE(seconds, s.minSeconds);
        EXPECT_LE(seconds, s.maxSeconds);
        float peak = 0;
        // The peak is taken over all channels together.
        for (float v : d.samples) peak = std::max(peak, std::fabs(v));
        EXPECT_LE(peak, minusOneDb);
        EXPECT_GT(peak, 0.1) << "practically silent";
        // Starting and stopping at zero is what keeps a sound from clicking.
        EXPECT_LT(std::fabs(d.samples.front()), 0.01);
        // In interleaved data these are the first channel of the first frame and the last channel
        // of the last frame.
        EXPECT_LT(std::fabs(d.samples.back()), 0.01);
    }
}

TEST(AssetSounds, AreDistinct) {
    // ZV_Hiscore.wav is left out; the seven names give 21 pairs, each compared byte for byte.
    const char* names[] = {"ZV_Shot.wav",       "ZV_MechDie.wav",    "ZV_PlayerDie.wav", "ZV_MotherDie.wav",
                           "ZV_MotherFart.wav", "ZV_MotherFall.wav", "ZV_MenuClick.wav"};
    for (size_t i = 0; i < std::size(names); ++i)
        for (size_t j = i + 1; j < std::size(names); ++j)
            EXPECT_NE(Entry(names[i]), Entry(names[j])) << names[i] << " and " << names[j];
}

}  // namespace
