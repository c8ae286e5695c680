/*
 * Tests text on a running engine, mostly through the FontTest fixture, which clears to black and
 * sets a white draw colour before each test so that any lit pixel is text. The tests cover the
 * default font, placement and centring, tabs, ampersand prefixes, line breaks, golden colours and
 * antialiasing, recovery after a lost device, handle reuse, odd load requests, and drawing into
 * render targets. Pictures are read back with BackBufferPicture and either compared whole or
 * reduced by LitBox to the box of lit pixels. FontFaces calls gfxutil's face choice and
 * Windows-1252 mapping directly, without drawing.
 */
#include "tests/engine/graphics/image_test_fixture.h"

#include "engine/frame/frame_update.h"
#include "engine/graphics/images.h"
#include "engine/graphics/pixel_access.h"
#include "engine/text/fonts_internal.h"
#include "platform/gfxutil/font.h"

#include <string>
#include <vector>

namespace {

using kxtest::BackBufferPicture;
using kxtest::EngineTest;
using kxtest::Picture;

// The picture size read as the whole screen; WholeScreen and the underline scan use it.
constexpr int kW = 160, kH = 120;

Picture WholeScreen() { return BackBufferPicture(0, 0, kW, kH); }

// The box around every pixel that is not black; width 0 when there is none.
struct Box {
    // left and top start past right and bottom, so with no lit pixel right < left and width()
    // returns 0.
    int left = kW, top = kH, right = -1, bottom = -1;
    int width() const { return right < left ? 0 : right - left + 1; }
};
Box LitBox(const Picture& p) {
    Box b;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            if (p.at(x, y) & 0xFFFFFF) {
                b.left = std::min(b.left, x);
                b.right = std::max(b.right, x);
                b.top = std::min(b.top, y);
                b.bottom = std::max(b.bottom, y);
            }
    return b;
}

class FontTest : public EngineTest {
protected:
    // The engine set up by the base class is then cleared to black and given a white draw colour,
    // so every test starts from the same screen.
    void SetUp() override {
        EngineTest::SetUp();
        ClearBlack();
        SetDrawColorValue(0xFFFFFFFFu);
    }
    // Clears before drawing so the returned picture holds only this call's text; cx and cy are
    // DrawText's centring flags.
    Picture Drawn(int x, int y, const char* text, bool cx = false, bool cy = false) {
        ClearBlack();
        DrawText(x, y, text, cx, cy);
        return WholeScreen();
    }
};

TEST_F(FontTest, DefaultFontIsBoldTwelvePixelCourierInSlotOneAndSelected) {
    // Only the default font exists before a test loads any.
    ASSERT_EQ(gEngine.text.fonts.Count(), 1);
    Font* f = gEngine.text.fonts.Find(1);
    EXPECT_EQ(f->face, "Courier");
    EXPECT_EQ(f->size, 12);
    EXPECT_EQ(f->bold, 1);
    EXPECT_EQ(f->italic, 0);
    EXPECT_EQ(gEngine.text.currentFont, 1);
    ASSERT_NE(f->object, nullptr);
    // Courier is monospaced: every character advances by the width of "X".
    int w = GetFontWidth();
    // Accepted between 6 and 9 pixels, so the check holds whichever Courier look-alike the face
    // choice finds.
    EXPECT_GE(w, 6);
    EXPECT_LE(w, 9);
    EXPECT_EQ(GetTextWidth("iiiii"), 5 * w);
    EXPECT_EQ(GetTextWidth("WWWWW"), 5 * w);
    // A 12-pixel character sits in a cell a little taller.
    EXPECT_GE(GetFontHeight(), 12);
    EXPECT_LE(GetFontHeight(), 16);
    // Text is drawn with it when the game has loaded nothing.
    EXPECT_GT(LitBox(Drawn(0, 0, "Hello")).width(), 0);
}

TEST_F(FontTest, UncentredTextHangsFromItsTopLeftCorner) {
    Box b = LitBox(Drawn(100, 50, "Hj"));
    EXPECT_GE(b.left, 100);
    EXPECT_LE(b.left, 102);
    EXPECT_GE(b.top, 50);
    EXPECT_LE(b.top, 54);  // the ascender above "H" is a pixel or two of empty cell
    // The whole text, including the descender of "j", stays within one cell height below the top.
    EXPECT_LT(b.bottom, 50 + GetFontHeight());
}

TEST_F(FontTest, CentringSubtractsHalfTheWidthAndHalfTheFontHeight) {
    // An odd width shows the truncation of the halving.
    const char* text = "ABC";
    int w = GetTextWidth(text), h = GetTextHeight(text);
    // Asserted so that w / 2 really truncates: for a width of 21 the text would start 10 pixels
    // left of x, not 10.5.
    ASSERT_EQ(w % 2, 1);
    Picture centred = Drawn(80, 60, text, true, true);
    Picture placed = Drawn(80 - w / 2, 60 - h / 2, text);
    EXPECT_EQ(centred.pixels, placed.pixels);
    // Each centring flag works alone: horizontal centring shifts only x, and vertical centring
    // only y.
    EXPECT_EQ(Drawn(80, 60, text, true, false).pixels, Drawn(80 - w / 2, 60, text).pixels);
    EXPECT_EQ(Drawn(80, 60, text, false, true).pixels, Drawn(80, 60 - h / 2, text).pixels);
}

class FullScreenFontTest : public EngineTest {
protected:
    // Starts its own 800 by 600 engine instead of calling the base SetUp.
    void SetUp() override { StartEngine(800, 600); }
};

TEST_F(FullScreenFontTest, TextOneHundredTwentyWideInAFontTwentyHighCentredOnTheScreenStartsAt340By290) {
    // A size whose "|" is 20 high, and a text of it exactly 120 wide, made of letters whose
    // advances add up (the layout does not kern).
    std::string text;
    // Tries sizes 14 to 24 and stops at the first whose cell is 20 high and for which a 120-pixel
    // text can be built.
    for (int size = 14; size <= 24 && text.empty(); ++size) {
        SelectFont(LoadFont("Verdana", size, 0, 0, 0));
        if (GetFontHeight() != 20) continue;
        const std::string letters = "MWmwabcdeghnopqsuvxyzfrtIijl.";
        // A subset sum over advances: ok[w] marks that some string of these letters is w pixels
        // wide, and reach[w] holds the first such string found, built by adding one letter to a
        // smaller reachable width.
        std::vector<std::string> reach(121);
        std::vector<bool> ok(121, false);
        ok[0] = true;
        // Widths are visited in rising order, so each reachable width is marked before it is
        // extended; letters with a zero advance, or one that would pass 120, are skipped.
        for (int w = 0; w <= 120; ++w) {
            if (!ok[size_t(w)]) continue;
            for (char c : letters) {
                int cw = GetTextWidth(std::string(1, c).c_str());
                if (cw > 0 && w + cw <= 120 && !ok[size_t(w + cw)]) {
                    ok[size_t(w + cw)] = true;
                    reach[size_t(w + cw)] = reach[size_t(w)] + c;
                }
            }
        }
        if (ok[120]) text = reach[120];
    }
    ASSERT_FALSE(text.empty()) << "no Verdana size gives a 20-pixel cell";
    // Checks that the single-letter widths really add up when the whole string is measured.
    ASSERT_EQ(GetTextWidth(text.c_str()), 120);
    ASSERT_EQ(GetTextHeight(text.c_str()), 20);
    SetDrawColorValue(0xFFFFFFFFu);
    ClearBlack();
    // Centred at (400, 300), a 120 by 20 text must start at 400 - 60 = 340 and 300 - 10 = 290, so
    // both drawings must match pixel for pixel in the region around them.
    DrawText(400, 300, text.c_str(), 1, 1);
    Picture centred = BackBufferPicture(300, 250, 200, 100);
    ClearBlack();
    DrawText(340, 290, text.c_str(), 0, 0);
    EXPECT_EQ(centred.pixels, BackBufferPicture(300, 250, 200, 100).pixels);
    // Guards against both pictures being empty.
    EXPECT_NE(LitBox(centred).width(), 0);
}

TEST_F(FontTest, TabsAreExpandedToStopsOfEightAverageCharacters) {
    int w = GetFontWidth();  // the average width of a monospaced face
    // With "A" at 0, the tab moves "B" to the first stop at 8 * w, so the result must equal
    // drawing the two letters separately.
    Picture tabbed = Drawn(0, 0, "A\tB");
    ClearBlack();
    DrawText(0, 0, "A", 0, 0);
    DrawText(8 * w, 0, "B", 0, 0);
    EXPECT_EQ(tabbed.pixels, WholeScreen().pixels);
    // Confirms that "B" was drawn past the stop rather than lost.
    EXPECT_GT(LitBox(tabbed).right, 8 * w);
}

// "&" is a mnemonic prefix, as in the system's text drawing: "&&" shows one "&", a single
// "&" is not shown and underlines the next character (the first such in a line), and a
// final "&" shows. Drawing and measuring both go by the characters shown.
TEST_F(FontTest, AmpersandsDrawAndMeasureAsMnemonicPrefixes) {
    // The default font's own object, used for the reference drawings with kTextNoPrefix so that
    // "&" shows literally.
    gfxutil::Font* font = gEngine.text.fonts.Find(1)->object;
    ASSERT_NE(font, nullptr);
    // r starts empty at (4, 4); with kTextCalcRect the call only measures and widens r, and
    // otherwise it draws at (4, 4) in white. Either way the width r.right - r.left is returned.
    auto literal = [&](const std::string& text, uint32_t format) {
        gfx::Rect r{4, 4, 4, 4};
        font->DrawText(text.c_str(), -1, &r, format | gfxutil::kTextNoPrefix, 0xFFFFFFFFu);
        return r.right - r.left;
    };
    const struct {
        const char* text;
        const char* shown;
        int underlined;  // index into `shown`, -1 for none
    } cases[] = {
        {"[SOUND && MUSIC]", "[SOUND & MUSIC]", -1},
        {"&&", "&", -1},
        {"plain", "plain", -1},
        {"A&BC", "ABC", 1},
        {"&A&B", "AB", 0},
        {"&&&X", "&X", 1},
        {"AB&", "AB&", -1},
        {"A\t&&B", "A\t&B", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The engine's width of the prefixed text must equal the reference width of the characters
        // actually shown.
        EXPECT_EQ(GetTextWidth(c.text), literal(c.shown, gfxutil::kTextCalcRect));
        Picture drawn = Drawn(4, 4, c.text);
        ClearBlack();
        // The reference picture: the shown characters drawn literally, with tabs expanded and no
        // clipping.
        literal(c.shown, gfxutil::kTextExpandTabs | gfxutil::kTextNoClip);
        Picture expected = WholeScreen();
        if (c.underlined < 0) {
            EXPECT_EQ(drawn.pixels, expected.pixels);
            continue;
        }
        // The same glyphs, and a line below the baseline under exactly the marked character.
        const std::string shown = c.shown;
        // The marked character spans the columns from the width of the text before it to the width
        // through it, both offset by 4; for "A&BC" that is from the width of "A" to that of "AB".
        const int from = 4 + literal(shown.substr(0, size_t(c.underlined)), gfxutil::kTextCalcRect);
        const int to = 4 + literal(shown.substr(0, size_t(c.underlined) + 1), gfxutil::kTextCalcRect);
        // Any pixel that differs from the reference must be the underline: within those columns,
        // strictly below the baseline and above the bottom of the line cell. Every column of the
        // span must hold at least one such pixel.
        const int baseline = 4 + font->Ascent();
        int outside = 0;
        std::vector<bool> columnLit(kW, false);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                if (drawn.at(x, y) == expected.at(x, y)) continue;
                if (x < from || x >= to || y <= baseline || y >= 4 + font->LineHeight())
                    ++outside;
                else
                    columnLit[size_t(x)] = true;
            }
        EXPECT_EQ(outside, 0);
        for (int x = from; x < to; ++x) EXPECT_TRUE(columnLit[size_t(x)]) << "no underline at x " << x;
    }
}

TEST_F(FontTest, TwoLineTextIsOneLineHighButDrawsBothLines) {
    // GetTextHeight reports one cell whatever the line count, even for empty text.
    EXPECT_EQ(GetTextHeight("one\ntwo"), GetFontHeight());
    EXPECT_EQ(GetTextHeight(""), GetFontHeight());
    int lh = GetFontHeight();
    // "\n", "\r" and "\r\n" each break once: the lower "I" ends below the first cell but inside
    // the second, so "\r\n" does not start a third line.
    for (const char* text : {"I\nI", "I\rI", "I\r\nI"}) {
        Box b = LitBox(Drawn(10, 10, text));
        EXPECT_GT(b.bottom, 10 + lh) << "second line of " << text;
        EXPECT_LT(b.bottom, 10 + 2 * lh);
    }
    // The width of several lines is that of the widest.
    EXPECT_EQ(GetTextWidth("ab\nabcd\nabc"), GetTextWidth("abcd"));
}

TEST_F(FontTest, ColoursAndAntialiasingMatchTheGolden) {
    // Both faces are loaded before drawing starts, but the first line still uses the default font;
    // the golden covers the three faces, the colours and the half-transparent blue.
    int verdana = LoadFont("Verdana", 14, 0, 0, 0);
    int impact = LoadFont("Impact", 18, 0, 0, 0);
    ClearBlack();
    SetDrawColorValue(0xFFFF4040u);
    DrawText(4, 2, "Kestrix", 0, 0);
    SelectFont(verdana);
    SetDrawColorValue(0xFF40FF40u);
    DrawText(4, 20, "Verdana 14", 0, 0);
    SelectFont(impact);
    SetDrawColorValue(0xFFFFFFFFu);
    DrawText(4, 40, "IMPACT", 0, 0);
    // Alpha 0x80 draws the blue at half strength over the black background, so the golden also
    // records blending.
    SetDrawColorValue(0x800000FFu);
    DrawText(70, 40, "half", 0, 0);
    Picture p = BackBufferPicture(0, 0, 140, 64);
    EXPECT_TRUE(kxtest::MatchesGolden(p, "text/fonts.png"));
    // Antialiased: edges carry levels between the colour and the background.
    int partial = 0;
    for (uint32_t c : p.pixels) {
        uint32_t r = (c >> 16) & 0xFF;
        if (r > 0x10 && r < 0xF0 && ((c >> 8) & 0xFF) < 0x30) ++partial;
    }
    EXPECT_GT(partial, 10);
}

TEST_F(FontTest, FontsDrawAgainAfterMinimiseAndRestore) {
    int verdana = LoadFont("Verdana", 16, 1, 0, 0);
    SelectFont(verdana);
    Picture before = Drawn(5, 5, "Again");
    int width = GetTextWidth("Again");
    // Ends the frame before the device is lost.
    EndFrame();

    gfx::Device* device = gEngine.graphics.device;
    kxtest::LoseDeviceOverMinimise();
    EXPECT_EQ(UpdateFrame(), 0);
    // While the device is lost, each font slot keeps its record but loses its device object, so
    // measuring gives 0.
    EXPECT_EQ(gEngine.text.fonts.Find(1)->object, nullptr);
    EXPECT_EQ(gEngine.text.fonts.Find(verdana)->object, nullptr);
    EXPECT_EQ(GetTextWidth("Again"), 0);  // measuring without a device object
    gfx::test::SetDeviceLost(device, false);
    // After the restore, the fonts measure and draw exactly as before the loss.
    EXPECT_EQ(UpdateFrame(), 1);
    EXPECT_EQ(GetTextWidth("Again"), width);
    EXPECT_EQ(Drawn(5, 5, "Again").pixels, before.pixels);
}

TEST_F(FontTest, HandlesAreReusedLowestFirstAndBadHandlesDrawNothing) {
    int a = LoadFont("Verdana", 10, 0, 0, 0);
    int b = LoadFont("Verdana", 11, 0, 0, 0);
    // Handle 1 is the default font, so the new loads take 2 and 3.
    EXPECT_EQ(a, 2);
    EXPECT_EQ(b, 3);
    FreeFont(a);
    EXPECT_EQ(gEngine.text.fonts.Find(2), nullptr);
    // The freed handle 2 is the lowest free one and goes to the next load.
    EXPECT_EQ(LoadFont("Verdana", 12, 0, 0, 1), 2);
    FreeFont(b);
    FreeFont(b);  // twice: nothing more happens
    FreeFont(0);
    FreeFont(99);
    for (int handle : {b, 0, 99, -1}) {
        SelectFont(handle);  // the freed font stays current as a plain number
        EXPECT_EQ(gEngine.text.currentFont, handle);
        // With no font behind the number, width, height and drawing all give nothing, centred or
        // not.
        EXPECT_EQ(GetTextWidth("abc"), 0);
        EXPECT_EQ(GetFontHeight(), 0);
        EXPECT_EQ(LitBox(Drawn(10, 10, "abc", true, true)).width(), 0);
    }
}

TEST_F(FontTest, OddRequestsStillGiveWorkingFonts) {
    struct Case {
        const char* face;
        int size;
    } cases[] = {{"No Such Face At All", 14}, {"", 14}, {"Courier", 0}, {"Courier", 100000}, {"Verdana", -20}};
    // Each odd request must still give a font with positive measures and a height of at most twice
    // kMaxFontPixels.
    for (const Case& c : cases) {
        SelectFont(LoadFont(c.face, c.size, 0, 0, 0));
        EXPECT_GT(GetTextWidth("Ab"), 0) << c.face << " " << c.size;
        EXPECT_GT(GetFontHeight(), 0) << c.face << " " << c.size;
        EXPECT_LE(GetFontHeight(), 2 * gfxutil::kMaxFontPixels);
        Drawn(0, 0, "Ab");  // large glyphs are clipped to the screen
    }
}

TEST_F(FontTest, TextIsDrawnIntoARenderTargetImage) {
    // A 64 by 32 target image; text drawn while it is the target must not reach the back buffer.
    uint32_t target = CreateRenderTargetImage(64, 32);
    SetRenderTarget(target);
    SetDrawColorValue(0xFF00FF00u);
    DrawText(2, 2, "ABC", 0, 0);
    SetRenderTarget(GetBackBufferHandle());
    EXPECT_EQ(LitBox(WholeScreen()).width(), 0);  // nothing on the screen
    // Counts the pixels read back from the target image that are exactly the draw colour, alpha
    // included.
    int lit = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x)
            if (ReadPixel(x, y, target) == 0xFF00FF00u) ++lit;
    EXPECT_GT(lit, 5);
}

TEST(FontFaces, WindowsNamesFindLookAlikes) {
    gfxutil::FaceChoice courier = gfxutil::ChooseFace("Courier", true, false);
    // Even a Windows face name resolves to some font file.
    EXPECT_NE(courier.file, "");
    // A monospaced face whatever the family's name.
    auto mono = gfxutil::Font::Create(nullptr, gfxutil::FontDesc{-12, 0, 700, 1, false, 0, 0, 4, 2, "Courier"});
    // Font::Create with a description naming Courier gives a monospaced font, which is released
    // after the check.
    ASSERT_NE(mono, nullptr);
    EXPECT_TRUE(mono->Monospaced());
    mono->Release();
    auto impact = gfxutil::ChooseFace("Impact", false, false);
    auto sans = gfxutil::ChooseFace("Surely Not Installed", false, false);
    EXPECT_NE(impact.file, sans.file);  // condensed, heavy: not the plain sans
    // An unknown name still falls back to a font file.
    EXPECT_NE(sans.file, "");
    // Windows-1252 high bytes.
    EXPECT_EQ(gfxutil::Cp1252ToUnicode(0x80), 0x20ACu);
    EXPECT_EQ(gfxutil::Cp1252ToUnicode(0x9F), 0x0178u);
    // 0x81 and 0xE9 map to themselves, while 0x80 and 0x9F map to code points above 0xFF.
    EXPECT_EQ(gfxutil::Cp1252ToUnicode(0x81), 0x81u);
    EXPECT_EQ(gfxutil::Cp1252ToUnicode(0xE9), 0xE9u);
}

}  // namespace

namespace {

// Draws into a 16-bit R5G6B5 surface made directly on the device, puts the previous render target
// back afterwards, then reads each 2-byte pixel through PixelToArgb.
TEST_F(FontTest, TextIsBlendedIntoA16BitTarget) {
    gfx::Device* device = gEngine.graphics.device;
    gfx::Surface* target = nullptr;
    ASSERT_EQ(device->CreateRenderTarget(64, 32, gfx::kFormatR5G6B5, &target), gfx::kOk);
    gfx::Surface* back = nullptr;
    // The current target is saved so the back buffer can be restored once the text is drawn.
    device->GetRenderTarget(0, &back);
    device->SetRenderTarget(0, target);
    SetDrawColorValue(0xFFFFFFFFu);
    DrawText(2, 2, "WWW", 0, 0);
    device->SetRenderTarget(0, back);
    back->Release();
    int white = 0, grey = 0;
    for (uint32_t y = 0; y < 32; ++y)
        for (uint32_t x = 0; x < 64; ++x) {
            // Rows are Pitch bytes apart and each pixel is 2 bytes; PixelToArgb widens it back to
            // ARGB for the checks.
            uint32_t c = gfx::PixelToArgb(gfx::kFormatR5G6B5, target->Bits() + y * target->Pitch() + x * 2);
            // Full white counts as the inside of a glyph, and any other non-black colour as an
            // edge level.
            if ((c & 0xFFFFFF) == 0xFFFFFF)
                ++white;
            else if (c & 0xFFFFFF)
                ++grey;
        }
    target->Release();
    EXPECT_GT(white, 10);
    EXPECT_GT(grey, 3);  // antialiased edges, rounded to 16-bit levels
}

}  // namespace
