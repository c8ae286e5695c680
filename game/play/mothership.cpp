/*
 * Runs the bonus mothership as a state machine with three states: absent, flying and destroyed.
 * While it flies, baseFrame selects the behaviour: cruising, stopping or tumbling, each a sheet
 * animation that Animate steps through its delay counter. Stopping and tumbling return to cruising
 * in the same direction once they run through. TrySpawnMothership starts a crossing from one edge,
 * and UpdateMothership advances it each frame. DestroyMothership switches to the destruction
 * animation, after which the ship becomes absent again.
 */
#include "game/play/mothership.h"

#include <cstring>

#include "engine/kestrix.h"
#include "game/play/game_state.h"

Mothership gMothership;

namespace {

// Base frames of the sheet's animations.
constexpr int32_t kCruiseLeft = 0;
constexpr int32_t kStopLeft = 4;
constexpr int32_t kCruiseRight = 8;
constexpr int32_t kStopRight = 12;
constexpr int32_t kDestruction = 16;
constexpr int32_t kTumbleRight = 24;
constexpr int32_t kTumbleLeft = 32;

// frame counts within the animation; the drawn sheet index is baseFrame + frame.
void StartAnimation(Mothership& m, int32_t baseFrame, int32_t frameDelay, int32_t frameCount) {
    m.baseFrame = baseFrame;
    m.frame = 0;
    m.frameDelay = frameDelay;
    m.frameCount = frameCount;
    m.delayCounter = 0;
}

// One animation tick; true when the animation has run through.
bool Animate(Mothership& m) {
    // With frameDelay 2 and frameCount 4, frame advances every second tick and reaches 4 on the
    // eighth tick.
    m.delayCounter += 1;
    if (m.delayCounter >= m.frameDelay) {
        m.delayCounter = 0;
        m.frame += 1;
    }
    return m.frame >= m.frameCount;
}

void LeaveIfOffScreen(Mothership& m) {
    // Leaving by either edge makes the ship absent at once, with no kill counted.
    if (m.x > SignedScreenWidth() || m.x < 0) m.state = kMotherAbsent;
}

void UpdateCruising(Mothership& m) {
    m.x += m.speed;
    LeaveIfOffScreen(m);
    if (Animate(m)) m.frame = 0;
    // A result of 0 starts a stop and 1 starts a tumble; any other value keeps cruising.
    const int32_t r = RandomRange(0, 200);
    const bool left = m.baseFrame == kCruiseLeft;
    if (r == 0) {
        PlaySound(gAssets.motherFartSound);
        StartAnimation(m, left ? kStopLeft : kStopRight, 2, 4);
    } else if (r == 1) {
        PlaySound(gAssets.motherFallSound);
        StartAnimation(m, left ? kTumbleLeft : kTumbleRight, 4, 8);
    }
}

void UpdateStopped(Mothership& m) {
    // A stopped ship does not move.
    if (Animate(m)) StartAnimation(m, m.baseFrame == kStopLeft ? kCruiseLeft : kCruiseRight, 2, 4);
}

void UpdateTumbling(Mothership& m) {
    // The ship stays put during frames 3 to 6; otherwise it moves at half speed, truncated, so -5
    // gives -2.
    if (m.frame < 3 || m.frame > 6) m.x += m.speed / 2;
    LeaveIfOffScreen(m);
    if (Animate(m)) StartAnimation(m, m.baseFrame == kTumbleLeft ? kCruiseLeft : kCruiseRight, 2, 4);
}

}  // namespace

// Only the first six characters are compared, so the rest of the date string is ignored.
bool IsFestiveDate(const char* date) { return std::strncmp(date, "25 DEC", 6) == 0; }

void InitMothership() {
    const char* sheet = IsFestiveDate(GetDateString().Text()) ? "ZV_MotherNoel.png" : "ZV_MotherShip.png";
    gAssets.motherSheet = LoadPackSpriteSheet(sheet, 32, 32, 0, 40);
    SetImageSize(gAssets.motherSheet, ScaleX(20), ScaleY(20));
    CenterImageHotSpot(gAssets.motherSheet);
    gMothership = Mothership{};
    gMothership.y = GetImageHeight(gAssets.motherSheet) / 2;
}

void TrySpawnMothership() {
    Mothership& m = gMothership;
    // While absent, a ship appears on roughly 1 in 300 frames.
    if (m.state != kMotherAbsent || Random32() % 300 != 1) return;
    m.state = kMotherFlying;
    if (RandomRange(0, 2) == 0) {
        m.baseFrame = kCruiseRight;
        // The direction decides the starting edge: rightward ships start at x 0, leftward ones at
        // the screen width.
        m.speed = 4 + static_cast<int32_t>(Random32() % 2);
        m.x = 0;
    } else {
        m.baseFrame = kCruiseLeft;
        m.speed = -(4 + static_cast<int32_t>(Random32() % 2));
        m.x = SignedScreenWidth();
    }
    // frameDelay and delayCounter carry over from the previous ship.
    m.frame = 0;
    m.frameCount = 4;
}

void UpdateMothership() {
    Mothership& m = gMothership;
    if (m.state == kMotherFlying) {
        switch (m.baseFrame) {
        case kCruiseLeft:
        case kCruiseRight: UpdateCruising(m); break;
        case kStopLeft:
        case kStopRight: UpdateStopped(m); break;
        case kTumbleLeft:
        case kTumbleRight: UpdateTumbling(m); break;
        }
    } else if (m.state == kMotherDestroyed) {
        // Destruction runs 8 frames at the carried-over frameDelay. Zeroing frameDelay afterwards
        // makes the next ship's cruise frames advance every tick until a stop or tumble sets a
        // delay.
        if (Animate(m)) {
            m.state = kMotherAbsent;
            m.frame = m.frameDelay = m.frameCount = m.delayCounter = 0;
        }
    }
}

void DrawMothership() {
    const Mothership& m = gMothership;
    if (m.state == kMotherFlying || m.state == kMotherDestroyed)
        DrawImage(gAssets.motherSheet, m.x, m.y, m.baseFrame + m.frame);
}

void DestroyMothership() {
    Mothership& m = gMothership;
    gGame.killCounts[kKillMotherships] += 1;
    PlaySound(gAssets.motherDieSound);
    m.state = kMotherDestroyed;
    m.baseFrame = kDestruction;
    m.frame = 0;
    m.delayCounter = 0;
    m.frameCount = 8;
}
