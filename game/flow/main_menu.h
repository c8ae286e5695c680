#pragma once
#include <cstdint>

// The main menu: play, instructions, high scores, credits and exit, worked with the mouse,
// a joystick or the arrow keys. Returns when the player leaves it (Escape, the exit item,
// or closing the window).
void RunMainMenu();

// An item's rectangle in pixels, made from the 640 by 480 grid when the menu starts.
struct MenuItem {
    int32_t x, y, width, height;
};

constexpr int32_t kMenuItemCount = 5;
constexpr int32_t kMenuPlay = 0;
constexpr int32_t kMenuInstructions = 1;
constexpr int32_t kMenuHighScores = 2;
constexpr int32_t kMenuCredits = 3;
constexpr int32_t kMenuExit = 4;

extern MenuItem gMenuItems[kMenuItemCount];

// The first item whose rectangle overlaps the 2 by 2 square at the cursor (touching
// counts); -1 for none.
int32_t HoveredMenuItem(int32_t cursorX, int32_t cursorY);

// The arrow keys: the item Up or Down leads to from the hovered one (-1 for none), and
// the hovered item for the rest of the frame.
struct MenuStep {
    int32_t target;
    int32_t hovered;
};
MenuStep MenuUp(int32_t hovered);
MenuStep MenuDown(int32_t hovered);
