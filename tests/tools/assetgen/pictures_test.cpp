// Pictures and sprite sheets, decoded with the engine's own image codecs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "platform/gfxutil/image_codecs.h"
#include "tests/tools/assetgen/pack_fixture.h"

namespace {

using assetgen_test::Entry;
using gfxutil::Picture;

Picture Decode(const std::string& name) {
    Picture p;
    std::vector<std::uint8_t> bytes = Entry(name);
    gfxutil::DecodeImage(bytes.data(), bytes.size(), p);
    return p;
}

unsigned Alpha(const Picture& p, unsigned x, unsigned y) { return p.Row(y)[x] >> 24; }

// Pixels of one cell, taken row by row as the sprite-sheet loader takes them.
std::vector<std::uint32_t> Cell(const Picture& p, unsigned fw, unsigned fh, unsigned i) {
    unsigned columns = p.width / fw;
    unsigned x0 = fw * (i % columns), y0 = fh * (i / columns);
    std::vector<std::uint32_t> cell;
    for (unsigned y = 0; y < fh; ++y)
        for (unsigned x = 0; x < fw; ++x) cell.push_back(p.Row(y0 + y)[x0 + x]);
    return cell;
}

TEST(AssetPictures, SheetsHoldEveryFrameDrawnWithTransparencyAround) {
    struct Sheet {
        const char* name;
        unsigned fw, fh, frames;
    };
    const Sheet sheets[] = {
        {"ZV_KaDeformed.png", 64, 64, 4},  {"ZV_sparo.png", 16, 16, 8},       {"ZV_sprites2.png", 32, 34, 54},
        {"ZV_MotherShip.png", 32, 32, 40}, {"ZV_MotherNoel.png", 32, 32, 40}, {"ZV_explosion2.png", 16, 16, 8},
        {"ZV_MenuItems.png", 256, 32, 5},
    };
    for (const Sheet& s : sheets) {
        SCOPED_TRACE(s.name);
        Picture p = Decode(s.name);
        ASSERT_GT(p.width, 0u);
        EXPECT_EQ(p.width % s.fw, 0u);
        EXPECT_EQ(p.height % s.fh, 0u);
        EXPECT_GE((p.width / s.fw) * (p.height / s.fh), s.frames);
        std::set<std::vector<std::uint32_t>> distinct;
        for (unsigned i = 0; i < s.frames; ++i) {
            std::vector<std::uint32_t> cell = Cell(p, s.fw, s.fh, i);
            unsigned visible = 0, clear = 0;
            for (std::uint32_t v : cell) {
                visible += (v >> 24) > 16;
                clear += (v >> 24) == 0;
            }
            EXPECT_GT(visible, 0u) << "frame " << i << " is empty";
            if (std::string(s.name) != "ZV_MenuItems.png")
                EXPECT_GT(clear, 0u) << "frame " << i << " has no transparency";
            distinct.insert(cell);
        }
        EXPECT_EQ(distinct.size(), s.frames) << "two frames are identical";
    }
}

TEST(AssetPictures, FullScreenPicturesHaveTheirSizesAndTransparentPartsWhereTheyAreOverlaid) {
    struct Screen {
        const char* name;
        unsigned w, h;
    };
    const Screen screens[] = {
        {"ZV_intro.jpg", 800, 600},       {"ZV_instructions.jpg", 800, 600}, {"ZV_Credits.png", 800, 600},
        {"ZV_hiscore.jpg", 800, 600},     {"ZV_outro.png", 800, 600},        {"ZV_Background0.jpg", 800, 600},
        {"zv_background1.jpg", 800, 600}, {"zv_background2.jpg", 800, 600},  {"ZV_mainmenu.png", 800, 600},
    };
    for (const Screen& s : screens) {
        SCOPED_TRACE(s.name);
        Picture p = Decode(s.name);
        EXPECT_EQ(p.width, s.w);
        EXPECT_EQ(p.height, s.h);
    }
    // The menu panel: opaque labels inside the five item rectangles (given on the 640 by 480
    // grid, the picture at 800 by 600), the background showing through at the sides.
    Picture menu = Decode("ZV_mainmenu.png");
    ASSERT_EQ(menu.width, 800u);
    for (unsigned y : {160u, 208u, 256u, 304u, 400u})
        EXPECT_GT(Alpha(menu, 400, (y + 16) * 5 / 4), 200u) << "item at " << y;
    EXPECT_EQ(Alpha(menu, 50, 375), 0u);
    EXPECT_EQ(Alpha(menu, 750, 375), 0u);
    // The closing credits' frame: clear in the middle, where the fire burns.
    Picture outro = Decode("ZV_outro.png");
    ASSERT_EQ(outro.width, 800u);
    EXPECT_EQ(Alpha(outro, 400, 250), 0u);
    EXPECT_EQ(Alpha(outro, 400, 590), 255u);
    // The pointer: its tip is the top-left pixel; the rest of the box is see-through.
    Picture mouse = Decode("ZV_Mouse.png");
    ASSERT_GT(mouse.width, 8u);
    EXPECT_GT(Alpha(mouse, 0, 0), 128u);
    EXPECT_EQ(Alpha(mouse, mouse.width - 1, 0), 0u);
    EXPECT_EQ(Alpha(mouse, mouse.width - 1, mouse.height - 1), 0u);
}

TEST(AssetPictures, BackgroundsWrapFromBottomToTopWithoutASeam) {
    for (const char* name : {"ZV_Background0.jpg", "zv_background1.jpg", "zv_background2.jpg"}) {
        SCOPED_TRACE(name);
        Picture p = Decode(name);
        ASSERT_EQ(p.height, 600u);
        auto rowDistance = [&](unsigned a, unsigned b) {
            double sum = 0;
            for (unsigned x = 0; x < p.width; ++x) {
                std::uint32_t u = p.Row(a)[x], v = p.Row(b)[x];
                for (int shift : {0, 8, 16}) sum += std::abs(int((u >> shift) & 255) - int((v >> shift) & 255));
            }
            return sum / p.width;
        };
        // The seam may differ no more than the most different pair of neighbouring
        // rows inside the picture (a star sitting on a row boundary, a JPEG block edge);
        // a nebula that does not wrap differs along the whole row.
        double largest = 0;
        for (unsigned y = 0; y + 1 < p.height; ++y) largest = std::max(largest, rowDistance(y, y + 1));
        EXPECT_LE(rowDistance(p.height - 1, 0), largest);
    }
}

TEST(AssetPictures, ExplosionParticleIsAnAlphaDds) {
    std::vector<std::uint8_t> bytes = Entry("ZV_explosion1.dds");
    ASSERT_EQ(gfxutil::DetectImageFormat(bytes.data(), bytes.size()), gfxutil::ImageFileFormat::Dds);
    Picture p = Decode("ZV_explosion1.dds");
    ASSERT_EQ(p.width, 16u);
    ASSERT_EQ(p.height, 16u);
    EXPECT_EQ(Alpha(p, 0, 0), 0u);
    EXPECT_GT(Alpha(p, 8, 8), 200u);
}

// Frame b+d of an enemy flies in direction d, clockwise from up in steps of 45
// degrees. Quarter turns are exact on the pixel grid, so each straight direction must
// be the "up" frame turned, and each diagonal the "up-right" frame turned.
TEST(AssetPictures, EnemyFlightFramesTurnClockwiseWithTheirDirection) {
    Picture p = Decode("ZV_sprites2.png");
    ASSERT_EQ(p.width % 32, 0u);
    // Mean alpha difference between frame `a` turned `quarters` times clockwise about
    // the cell's centre and frame `b`.
    auto turnedDifference = [&](unsigned a, unsigned b, int quarters) {
        std::vector<std::uint32_t> ca = Cell(p, 32, 34, a), cb = Cell(p, 32, 34, b);
        double sum = 0;
        int n = 0;
        for (int y = 0; y < 34; ++y)
            for (int x = 0; x < 32; ++x) {
                double dx = x - 15.5, dy = y - 16.5;
                for (int q = 0; q < quarters; ++q) {
                    double t = dx;
                    dx = -dy;
                    dy = t;
                }
                int tx = int(std::lround(dx + 15.5)), ty = int(std::lround(dy + 16.5));
                if (tx < 0 || tx >= 32 || ty < 0 || ty >= 34) continue;
                sum += std::abs(int(ca[y * 32 + x] >> 24) - int(cb[ty * 32 + tx] >> 24));
                ++n;
            }
        return sum / n;
    };
    for (unsigned base : {0u, 9u, 18u}) {
        SCOPED_TRACE(base);
        for (int q = 1; q <= 3; ++q) {
            SCOPED_TRACE(q);
            EXPECT_LT(turnedDifference(base + 1, base + 1 + 2 * q, q), 4.0);  // up -> right, down, left
            EXPECT_LT(turnedDifference(base + 2, base + 2 + 2 * q, q), 4.0);  // up-right -> ...
        }
        // Turning the wrong way does not match: the frames really differ.
        EXPECT_GT(turnedDifference(base + 1, base + 3, 3), 8.0);
    }
}

}  // namespace
