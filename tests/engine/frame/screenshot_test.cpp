/*
 * Tests saving screenshots from a 64x48 engine whose left half is red and right half black. The
 * tests cover how the next free numbered name is chosen, where the number goes relative to dots in
 * the name, which format the extension selects, and how the scaled variant sizes its output. Each
 * saved file is read back, its detected format compared with the one expected, and sample pixels
 * checked.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/frame/engine_state.h"
#include "engine/frame/screenshot.h"
#include "engine/frame/window.h"
#include "engine/graphics/device_setup.h"
#include "engine/graphics/primitives.h"
#include "engine/graphics/scene.h"
#include "platform/gfxutil/image_codecs.h"
#include "platform/os/test_seam.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

class ScreenshotTest : public kxtest::EngineFixture {
protected:
    void SetUp() override {
        Open({.width = 64, .height = 48});
        // A red left half on black, to tell a real picture from an empty one.
        SetClearColorValue(0xFF000000u);
        ClearScreen();
        SetDrawColorValue(0xFFFF0000u);
        // Covers columns 0 to 31 of the 64, so column 5 reads red and column 40 black in the tests
        // below.
        DrawRectangle(0, 0, 32, 48, 1);
    }
    // Uses EXPECT rather than ASSERT, so a failed read or decode still returns the picture;
    // callers then stop on its size with ASSERT_EQ.
    static gfxutil::Picture Load(const std::string& name, gfxutil::ImageFileFormat want) {
        std::vector<uint8_t> bytes;
        gfxutil::Picture pic;
        EXPECT_TRUE(os::ReadWholeFile(name, bytes)) << name;
        EXPECT_EQ(gfxutil::DetectImageFormat(bytes.data(), bytes.size()), want) << name;
        EXPECT_TRUE(gfxutil::DecodeImage(bytes.data(), bytes.size(), pic)) << name;
        return pic;
    }
    // As a member it is made anew for each test, and the relative file names the tests write
    // assume such a fresh directory.
    kxtest::TempDir dir{true};
};

// Both regular files and a directory occupy a number, so with 0000, 0001 and 0002 taken the save
// lands on 0003 and the next one on 0004.
TEST_F(ScreenshotTest, FirstFreeNumberSkippingFilesAndDirectories) {
    std::ofstream("sshot0000.bmp") << "taken";
    std::ofstream("sshot0001.bmp") << "taken";
    std::filesystem::create_directory("sshot0002.bmp");
    SaveScreenshot("sshot");
    gfxutil::Picture pic = Load("sshot0003.bmp", gfxutil::ImageFileFormat::Bmp);
    ASSERT_EQ(pic.width, 64u);
    ASSERT_EQ(pic.height, 48u);
    EXPECT_EQ(pic.Row(10)[5], 0xFFFF0000u);
    EXPECT_EQ(pic.Row(10)[40], 0xFF000000u);
    SaveScreenshot("sshot");
    EXPECT_TRUE(std::filesystem::is_regular_file("sshot0004.bmp"));
}

// The number goes before the first dot of the name, so "a.b.bmp" becomes "a0000.b.bmp", and the
// file is still written as BMP.
TEST_F(ScreenshotTest, ExtensionStartsAtTheFirstDot) {
    SaveScreenshot("shot.png");
    Load("shot0000.png", gfxutil::ImageFileFormat::Png);
    SaveScreenshot("a.b.bmp");
    Load("a0000.b.bmp", gfxutil::ImageFileFormat::Bmp);
    SaveScreenshot("pic.gif");  // a format we do not write: the name is chosen, nothing saved
    EXPECT_FALSE(std::filesystem::exists("pic0000.gif"));
    EXPECT_EQ(NextScreenshotName("pic.gif"), "pic0000.gif");
}

// Only the part after the last slash is searched for a dot; with no extension there, the name gets
// ".bmp".
TEST_F(ScreenshotTest, FolderInFrontKeepsItsDots) {
    std::filesystem::create_directories(".local/share.d");
    SaveScreenshot(".local/share.d/sshot");
    Load(".local/share.d/sshot0000.bmp", gfxutil::ImageFileFormat::Bmp);
    EXPECT_EQ(NextScreenshotName(".local/share.d/shot.png"), ".local/share.d/shot0000.png");
}

// Half of 16 columns is 8, so column 2 should be red and column 12 black; the alpha byte is masked
// off before comparing.
TEST_F(ScreenshotTest, ScaledScreenshotHasTheAskedSize) {
    SaveScaledScreenshot("small.png", 16, 12);
    gfxutil::Picture pic = Load("small0000.png", gfxutil::ImageFileFormat::Png);
    ASSERT_EQ(pic.width, 16u);
    ASSERT_EQ(pic.height, 12u);
    EXPECT_EQ(pic.Row(6)[2] & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(pic.Row(6)[12] & 0xFFFFFF, 0x000000u);
    EXPECT_EQ(gEngine.graphics.images.slots.Count(), 2);  // both temporary images freed
    // The slot count stays at two while handles 1 and 2 no longer resolve, so the slots remain but
    // hold nothing.
    EXPECT_EQ(gEngine.graphics.images.slots.Find(1), nullptr);
    EXPECT_EQ(gEngine.graphics.images.slots.Find(2), nullptr);
}

}  // namespace
