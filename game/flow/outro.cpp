/*
 * Rolls the credit lines up over the fire effect and the outro picture. StartCreditRoll fills the
 * 13 slots with the first lines, starting at the bottom of the screen. Each frame draws the lines,
 * shaded by their distance from the middle, and then raises scrollY by 2 pixels. ScrollCreditSlots
 * shifts the slots once the top line has left the screen. The roll ends when its top slot is
 * empty, or on an interrupting input.
 */
#include "game/flow/outro.h"

#include <cmath>

#include "game/flow/credit_lines.h"
#include "game/flow/player_folder.h"
#include "game/play/fire_effect.h"
#include "game/play/frame_pacing.h"
#include "game/play/music.h"

namespace {

constexpr float kScrollPerFrame = 2.0f;

bool OutroInterrupted() {
    // Keys count only when hit; the mouse and joystick buttons count while they are held down.
    return IsKeyHit(kKeySpace) || IsKeyHit(kKeyEscape) || IsKeyHit(kKeyEnter) || IsMouseButtonDown(kMouseLeft) ||
           IsJoystickButtonDown(kJoystickButton1, 0);
}

void DrawCreditLines(CreditRoll& roll, float height, float centreX) {
    const int32_t lineHeight = ScaleY(20);
    for (int32_t i = 0; i < kCreditSlots; ++i) {
        const float lineY = roll.scrollY + static_cast<float>(i * lineHeight);
        const int32_t level = CreditLineBrightness(lineY, height);
        SetDrawColor(level, level, 0, 255);
        DrawText(static_cast<int32_t>(centreX), static_cast<int32_t>(lineY), roll.slots[i], 1, 0);
        // Called after each line, so a shift can happen part-way through a frame. The later slots
        // are then placed from the reset scrollY.
        ScrollCreditSlots(roll, lineHeight);
    }
}

}  // namespace

CreditRoll StartCreditRoll(float height) {
    CreditRoll roll;
    roll.scrollY = height;
    for (int32_t i = 0; i < kCreditSlots; ++i) roll.slots[i] = kCreditLines[i];
    roll.nextLine = kCreditSlots;
    return roll;
}

int32_t CreditLineBrightness(float lineY, float height) {
    const float half = height / 2.0f;
    // For example, with height 480 (half 240): lineY 240 gives shade 0, lineY 120 gives 127.5, and
    // lineY 0 gives 255.
    const float shade = std::fabs(half - lineY) * 255.0f / half;
    return 255 - (static_cast<int32_t>(shade) & 0xFF);
}

bool ScrollCreditSlots(CreditRoll& roll, int32_t lineHeight) {
    // With lineHeight 20, a scrollY of -21 shifts the slots but -20 does not.
    if (!(roll.scrollY < static_cast<float>(-lineHeight))) return false;
    // Resets to -1, not by one line height.
    roll.scrollY = -1.0f;
    for (int32_t i = 0; i + 1 < kCreditSlots; ++i) roll.slots[i] = roll.slots[i + 1];
    if (roll.nextLine < kCreditLineCount)
        roll.slots[kCreditSlots - 1] = kCreditLines[roll.nextLine++];
    else
        roll.slots[kCreditSlots - 1] = String();
    return true;
}

bool CreditRollEnded(const CreditRoll& roll) { return StrLength(roll.slots[0]) == 0; }

void RunOutro() {
    FlushKeys();
    const uint32_t w = GetScreenWidth(), h = GetScreenHeight();
    uint32_t picture = LoadPackImage("ZV_outro.png");
    SetImageSize(picture, w, h);
    const float height = static_cast<float>(h);
    const float centreX = static_cast<float>(w) / 2.0f;
    CreditRoll roll = StartCreditRoll(height);
    while (UpdateFrame() && !OutroInterrupted()) {
        ToggleMusicOnKey();
        if (IsKeyHit(kKeyF12)) SaveScreenshot(PlayerFilePath("sshot"));
        DrawFire();
        SetTextureFilter(1);
        DrawImage(picture, 0, 0, 0);
        SetTextureFilter(0);
        DrawCreditLines(roll, height, centreX);
        SetDrawColorValue(0xFF000000u);
        // A black strip 12 scaled pixels high is drawn over the top of the screen after the text.
        DrawRectangle(0, 0, static_cast<int32_t>(w), ScaleY(12), 1);
        EndFrame();
        WaitGameFrame();
        // The roll moves after the frame is shown, so the first frame draws it at the bottom edge.
        roll.scrollY -= kScrollPerFrame;
        if (CreditRollEnded(roll)) break;
    }
    FreeImage(picture);
}
