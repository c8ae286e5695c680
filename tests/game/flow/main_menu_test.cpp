/*
 * Checks the main menu at 800 by 600: the item rectangles and the hover hit test, arrow keys
 * moving the cursor with wrap-around, the cursor kept on screen, the hover highlight, and each
 * item opening its screen and coming back. Each test scripts input events by frame number and runs
 * RunMainMenu until it returns. It then reads gMenuItems, cursor positions or thumbnails captured
 * in a frame hook, or Frame() to see at which frame the menu ended.
 */
#include "game/flow/main_menu.h"

#include "game/flow/high_scores.h"
#include "tests/game/flow/flow_fixture.h"

namespace {

using namespace flowtest;

// Key codes the scripted KeyDown and KeyUp events carry.
constexpr int kUp = 38, kDown = 40, kEnter = 13, kEscape = 27, kSpace = 32;

class MainMenu : public FlowScreens {
protected:
    // Runs the menu on the script; the cursor position seen at the start of each frame.
    std::vector<std::pair<int32_t, int32_t>> RunMenu(std::vector<ScriptEvent> script) {
        Script(std::move(script));
        std::vector<std::pair<int32_t, int32_t>> cursor;
        // The hook captures the local vector by reference, so it must be removed before RunMenu
        // returns.
        OnFrame([&cursor](uint64_t) { cursor.emplace_back(GetMouseX(), GetMouseY()); });
        RunMainMenu();
        // Without this the hook would outlive `cursor` and write through a dangling reference in a
        // later run.
        test::SetFrameHook(nullptr);
        return cursor;
    }
};

TEST_F(MainMenu, ItemsAtEightHundredBySixHundred) {
    Script({{2, EventKind::KeyDown, kEscape}});
    RunMainMenu();
    // Items are 320 wide and centred (240 + 320 + 240 = 800); exit sits apart from the other four.
    const MenuItem expected[] = {
        {240, 200, 320, 40}, {240, 260, 320, 40}, {240, 320, 320, 40}, {240, 379, 320, 40}, {240, 499, 320, 40}};
    for (int i = 0; i < kMenuItemCount; ++i) {
        EXPECT_EQ(gMenuItems[i].x, expected[i].x);
        EXPECT_EQ(gMenuItems[i].y, expected[i].y);
        EXPECT_EQ(gMenuItems[i].width, expected[i].width);
        EXPECT_EQ(gMenuItems[i].height, expected[i].height);
    }
    // Touching edges count: the 2 by 2 square just left of item 0 still hovers it.
    EXPECT_EQ(HoveredMenuItem(238, 200), 0);
    // One pixel further left the square covers 237 to 238 and no longer touches x 240.
    EXPECT_EQ(HoveredMenuItem(237, 200), -1);
    // Credits ends at 379 + 40 = 419 and exit starts at 499, so y 440 hits nothing.
    EXPECT_EQ(HoveredMenuItem(400, 440), -1) << "the gap between credits and exit";
    // 539 is exit's bottom edge (499 + 40), which still counts under the touching-edge rule.
    EXPECT_EQ(HoveredMenuItem(400, 539), 4);
}

TEST_F(MainMenu, ArrowKeysPutTheCursorOnItemsAndWrap) {
    // Nothing hovered: Up goes to item 0; Up from 0 wraps to exit; Down from exit wraps to 0;
    // Down from 0 goes to 1; with nothing hovered Down goes to item 0.
    std::vector<ScriptEvent> script = {{1, EventKind::MouseMove, 10, 10}};
    Append(script, Tap(3, kUp));
    Append(script, Tap(6, kUp));
    Append(script, Tap(9, kDown));
    Append(script, Tap(12, kDown));
    // Moving the mouse again clears the keyboard selection, so the last Down starts from nothing
    // hovered.
    script.push_back({15, EventKind::MouseMove, 10, 10});
    Append(script, Tap(17, kDown));
    script.push_back({20, EventKind::KeyDown, kEscape});
    const auto cursor = RunMenu(script);
    ASSERT_GE(cursor.size(), 20u);
    // 440 on a 640-wide scale is 440 * 800 / 640 = 550.
    const int32_t x = 550;  // ScaleX640(440)
    // A key-selected item puts the cursor 25 pixels below the item's top.
    auto itemY = [](int item) { return gMenuItems[item].y + 25; };
    // Each check reads the frame just after its tap; index 4 follows the Up tapped at frame 3.
    EXPECT_EQ(cursor[4], std::make_pair(x, itemY(0)));
    EXPECT_EQ(cursor[7], std::make_pair(x, itemY(4)));
    EXPECT_EQ(cursor[10], std::make_pair(x, itemY(0)));
    EXPECT_EQ(cursor[13], std::make_pair(x, itemY(1)));
    EXPECT_EQ(cursor[18], std::make_pair(x, itemY(0)));
}

TEST_F(MainMenu, CursorStaysWhollyOnScreen) {
    const auto cursor = RunMenu({{1, EventKind::MouseMove, 799, 599}, {4, EventKind::KeyDown, kEscape}});
    ASSERT_GE(cursor.size(), 4u);
    // (799, 599) is clamped so the 40 by 40 picture ends at the screen's right and bottom edges.
    EXPECT_EQ(cursor[3], std::make_pair(800 - 40, 600 - 40));  // the cursor picture is 40 by 40
}

TEST_F(MainMenu, HoveredItemIsHighlighted) {
    kxtest::Picture shown;
    // (400, 340) lies inside item 2, which spans y 320 to 360; frame 5 is captured once the hover
    // has shown.
    Script({{1, EventKind::MouseMove, 400, 340}, {6, EventKind::KeyDown, kEscape}});
    OnFrame([&shown](uint64_t frame) {
        if (frame == 5) shown = Thumbnail();
    });
    RunMainMenu();
    EXPECT_TRUE(kxtest::MatchesGolden(shown, "game/flow/menu_high_scores_hovered.png"));
}

// Each item opens its screen, which Escape (or Enter, or a click) closes again, and the
// menu goes on; exit ends the menu without any other screen.
TEST_F(MainMenu, ItemsOpenTheirScreensAndComeBack) {
    CheckHighScoreFile();
    const struct {
        const char* what;
        std::vector<ScriptEvent> open;  // by frame 12 the screen is up
        const char* golden;
    } cases[] = {
        {"instructions by Enter",
         [] {
             // Off every item, Down goes to item 0, the second Down to item 1, and Enter opens it.
             std::vector<ScriptEvent> s = {{1, EventKind::MouseMove, 10, 10}};
             Append(s, Tap(2, kDown));
             Append(s, Tap(4, kDown));
             Append(s, Tap(6, kEnter));
             return s;
         }(),
         "game/flow/instructions.png"},
        {"high scores by Up and Enter in the same frame",
         [] {
             // Item 2 is hovered, and the golden shows that Enter in the same frame as Up opens
             // the hovered item.
             std::vector<ScriptEvent> s = {{1, EventKind::MouseMove, 400, 340}};
             s.push_back({4, EventKind::KeyDown, kUp});
             s.push_back({4, EventKind::KeyDown, kEnter});
             s.push_back({5, EventKind::KeyUp, kUp});
             s.push_back({5, EventKind::KeyUp, kEnter});
             return s;
         }(),
         "game/flow/high_scores.png"},
        {"credits by a click",
         {{1, EventKind::MouseMove, 400, 400}, {4, EventKind::MouseDown, 1}, {5, EventKind::MouseUp, 1}},
         "game/flow/credits.png"},
        {"credits by Space",
         [] {
             std::vector<ScriptEvent> s = {{1, EventKind::MouseMove, 400, 400}};
             Append(s, Tap(4, kSpace));
             return s;
         }(),
         "game/flow/credits.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A copy, so the appended taps do not change the case itself.
        std::vector<ScriptEvent> script = c.open;
        Append(script, Tap(14, kEscape));  // closes the screen
        Append(script, Tap(20, kEscape));  // leaves the menu
        kxtest::Picture onScreen, afterwards;
        OnFrame([&](uint64_t frame) {
            if (frame == 12) onScreen = Thumbnail();
            if (frame == 20) afterwards = Thumbnail();
        });
        Script(script);
        RunMainMenu();
        EXPECT_TRUE(kxtest::MatchesGolden(onScreen, c.golden));
        EXPECT_NE(afterwards.pixels, onScreen.pixels) << "back in the menu";
        // Reaching frame 20 means the menu outlived the Escape at frame 14.
        EXPECT_GE(Frame(), 20u) << "the first Escape closed the screen, not the menu";
        // Resets the start so the next case's scripted frames and Frame() count from here.
        start_ = os::FrameNumber();
    }
}

TEST_F(MainMenu, ExitItemEndsTheMenu) {
    // (400, 510) lies inside exit, which spans y 499 to 539.
    std::vector<ScriptEvent> script = {{1, EventKind::MouseMove, 400, 510}};
    Append(script, Tap(3, kEnter));
    Script(script);
    RunMainMenu();
    // The menu ends in the very frame the Enter is tapped, with no other screen opened.
    EXPECT_EQ(Frame(), 3u);
}

TEST_F(MainMenu, ClosingTheWindowEndsTheMenu) {
    Script({{3, EventKind::Close}});
    RunMainMenu();
    EXPECT_EQ(Frame(), 3u);
}

}  // namespace
