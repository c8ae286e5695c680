/*
 * Tests the engine's joystick functions against controllers made with SDL's virtual joystick
 * driver. Each test attaches virtual devices and calls SetupInput to build the engine's joystick
 * table. It then moves axes, buttons and the hat through SDL and calls PollInputDevices before
 * reading the engine's answers. Engine button numbers start at 1 where SDL's start at 0, and
 * unknown joysticks or buttons answer empty values.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include "engine/input/input_devices.h"
#include "engine/kestrix.h"

namespace {

// Controllers made with SDL's virtual joystick driver, so the real SDL paths run.
class VirtualJoysticks : public ::testing::Test {
protected:
    // The joystick subsystem has to be running before any virtual device can be attached; if it
    // fails, the test stops here.
    void SetUp() override { ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError(); }

    // The test's own handles and the engine's input are released before the virtual devices they
    // point at are detached, and the subsystem is quit last.
    void TearDown() override {
        for (SDL_Joystick* j : handles_) SDL_JoystickClose(j);
        ShutdownInput();
        for (int index : attached_) SDL_JoystickDetachVirtual(index);
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    }

    // Attaches a controller and answers the handle through which the test moves it.
    SDL_Joystick* Attach(SDL_JoystickType type, const char* name) {
        // SDL_zero clears every field, such as callbacks, that is not set below; the version field
        // is set for SDL to accept the description.
        SDL_VirtualJoystickDesc desc;
        SDL_zero(desc);
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = static_cast<Uint16>(type);
        // Three axes, sixteen buttons and one hat cover the X, Y and Z axes, the sixteen named
        // buttons and the POV read in the tests.
        desc.naxes = 3;
        desc.nbuttons = 16;
        desc.nhats = 1;
        desc.name = name;
        // The index is recorded for TearDown, and a second handle of the test's own is opened to
        // drive the device.
        int index = SDL_JoystickAttachVirtualEx(&desc);
        EXPECT_GE(index, 0) << SDL_GetError();
        attached_.push_back(index);
        SDL_Joystick* handle = SDL_JoystickOpen(index);
        EXPECT_NE(handle, nullptr) << SDL_GetError();
        handles_.push_back(handle);
        return handle;
    }

    std::vector<int> attached_;
    std::vector<SDL_Joystick*> handles_;
};

TEST_F(VirtualJoysticks, AxesButtonsPovNamesAndTypes) {
    SDL_Joystick* pad = Attach(SDL_JOYSTICK_TYPE_GAMECONTROLLER, "Test Pad");
    SDL_Joystick* wheel = Attach(SDL_JOYSTICK_TYPE_WHEEL, "Test Wheel");
    SetupInput();
    ASSERT_EQ(GetJoystickCount(), 2);
    EXPECT_STREQ(GetJoystickName(0).Text(), "Test Pad");
    // The game controller reports type 1 and the wheel type 2.
    EXPECT_EQ(GetJoystickType(0), 1);
    EXPECT_STREQ(GetJoystickName(1).Text(), "Test Wheel");
    EXPECT_EQ(GetJoystickType(1), 2);

    // SDL -32768, -32767, 0 and 32767 are 0, 1, 32768 and 65535 in the engine's range.
    SDL_JoystickSetVirtualAxis(pad, 0, -32768);
    SDL_JoystickSetVirtualAxis(pad, 1, -32767);
    SDL_JoystickSetVirtualAxis(pad, 2, 32767);
    SDL_JoystickSetVirtualButton(pad, 2, 1);
    SDL_JoystickSetVirtualHat(pad, 0, SDL_HAT_RIGHTDOWN);
    PollInputDevices();
    // Engine value 0 reads as -1.0 with a direction of -1. Engine value 1 gives Y of about
    // -0.99997 but a direction of 0. Engine value 65535 gives 1.0 with direction 1.
    EXPECT_FLOAT_EQ(GetJoystickX(0), -1.0f);
    EXPECT_FLOAT_EQ(GetJoystickXDir(0), -1.0f) << "axis 0";
    EXPECT_FLOAT_EQ(GetJoystickYDir(0), 0.0f) << "axis 1";
    EXPECT_FLOAT_EQ(GetJoystickZ(0), 1.0f);
    EXPECT_FLOAT_EQ(GetJoystickZDir(0), 1.0f) << "axis 65535";
    EXPECT_NEAR(GetJoystickY(0), -0.99997f, 1e-5f);
    // SDL button 2 is engine button 3, and GetJoystickButton answers that same number for the one
    // pressed button.
    EXPECT_TRUE(IsJoystickButtonDown(3, 0));
    EXPECT_FALSE(IsJoystickButtonDown(1, 0));
    EXPECT_EQ(GetJoystickButton(0), 3);
    // SDL_HAT_RIGHTDOWN reads as 13500, that is 135 degrees in hundredths. A centred hat, as on
    // joystick 1, reads 0xFFFFFFFF.
    EXPECT_EQ(GetJoystickPOV(0), 13500u);
    EXPECT_EQ(GetJoystickPOV(1), 0xFFFFFFFFu) << "a centred hat";

    SDL_JoystickSetVirtualAxis(pad, 0, 0);
    SDL_JoystickSetVirtualHat(pad, 0, SDL_HAT_CENTERED);
    SDL_JoystickSetVirtualButton(wheel, 0, 1);
    PollInputDevices();
    EXPECT_FLOAT_EQ(GetJoystickXDir(0), 0.0f) << "axis 32768";
    EXPECT_EQ(GetJoystickPOV(0), 0xFFFFFFFFu);
    // The wheel's SDL button 0 is engine button 1 on joystick 1.
    EXPECT_EQ(GetJoystickButton(1), 1);
}

TEST_F(VirtualJoysticks, ReleaseLatchIsSharedAndFiresOnce) {
    SDL_Joystick* pad = Attach(SDL_JOYSTICK_TYPE_GAMECONTROLLER, "Pad");
    SetupInput();
    // Over five frames the button is up, down, down, up, up. The release reads true only in frame
    // 3, the poll where the button went up, and is false again in frame 4.
    const int pressed[] = {0, 1, 1, 0, 0};
    const bool released[] = {false, false, false, true, false};
    for (size_t f = 0; f < std::size(pressed); ++f) {
        SDL_JoystickSetVirtualButton(pad, 0, static_cast<Uint8>(pressed[f]));
        PollInputDevices();
        EXPECT_EQ(IsJoystickButtonReleased(1, 0), released[f]) << "frame " << f;
    }
}

TEST_F(VirtualJoysticks, NamedButtonsAreTheButtonsPressed) {
    SDL_Joystick* pad = Attach(SDL_JOYSTICK_TYPE_GAMECONTROLLER, "Pad");
    SetupInput();
    const int named[] = {kJoystickButton1,  kJoystickButton2,  kJoystickButton3,  kJoystickButton4,
                         kJoystickButton5,  kJoystickButton6,  kJoystickButton7,  kJoystickButton8,
                         kJoystickButton9,  kJoystickButton10, kJoystickButton11, kJoystickButton12,
                         kJoystickButton13, kJoystickButton14, kJoystickButton15, kJoystickButton16};
    // SDL buttons 0 to 15 are pressed one at a time and must read as the named constants 1 to 16.
    // Each button is let go before the next poll, so GetJoystickButton reports only the new one.
    for (int i = 0; i < 16; ++i) {
        SDL_JoystickSetVirtualButton(pad, i, 1);
        PollInputDevices();
        EXPECT_EQ(GetJoystickButton(0), named[i]) << "button " << i;
        EXPECT_TRUE(IsJoystickButtonDown(named[i], 0)) << "button " << i;
        SDL_JoystickSetVirtualButton(pad, i, 0);
    }
}

TEST_F(VirtualJoysticks, ControllersPluggedInLaterAreAppended) {
    // A controller attached after SetupInput is picked up by the next PollInputDevices and placed
    // after the joysticks already known.
    Attach(SDL_JOYSTICK_TYPE_GAMECONTROLLER, "First");
    SetupInput();
    ASSERT_EQ(GetJoystickCount(), 1);
    Attach(SDL_JOYSTICK_TYPE_FLIGHT_STICK, "Second");
    PollInputDevices();
    ASSERT_EQ(GetJoystickCount(), 2);
    EXPECT_STREQ(GetJoystickName(0).Text(), "First");
    EXPECT_STREQ(GetJoystickName(1).Text(), "Second");
    // The flight stick reports type 2, the same as the wheel.
    EXPECT_EQ(GetJoystickType(1), 2);
}

TEST_F(VirtualJoysticks, AbsentValuesWithoutAJoystickOrOutOfRange) {
    SDL_Joystick* pad = nullptr;
    // Round 0 runs with no joystick at all and reads joystick 0. Round 1 shuts input down,
    // attaches one pad with button 0 held, and reads joystick 1, one past the table. Both rounds
    // must give an empty name and zero for every value, including POV 0 rather than the centred
    // 0xFFFFFFFF.
    for (int round = 0; round < 2; ++round) {
        if (round == 1) {
            ShutdownInput();
            pad = Attach(SDL_JOYSTICK_TYPE_GAMECONTROLLER, "Pad");
            SDL_JoystickSetVirtualButton(pad, 0, 1);
        }
        SetupInput();
        PollInputDevices();
        const int joy = round == 0 ? 0 : 1;  // no joystick at all, then an index past the table
        EXPECT_STREQ(GetJoystickName(joy).Text(), "");
        EXPECT_EQ(GetJoystickType(joy), 0);
        EXPECT_FALSE(IsJoystickButtonDown(1, joy));
        EXPECT_FALSE(IsJoystickButtonReleased(1, joy));
        EXPECT_EQ(GetJoystickButton(joy), 0);
        EXPECT_EQ(GetJoystickX(joy), 0.0f);
        EXPECT_EQ(GetJoystickYDir(joy), 0.0f);
        EXPECT_EQ(GetJoystickPOV(joy), 0u);
        // A negative joystick index also answers an empty name.
        EXPECT_EQ(GetJoystickName(-1).Text()[0], '\0');
        EXPECT_EQ(WaitJoystickRelease(joy), 0);
    }
    // After round 1, pad 0 exists with SDL button 0 held, so engine button 1 reads down. Buttons
    // 0, 129 and -1 are out of range and read neither down nor released.
    EXPECT_TRUE(IsJoystickButtonDown(1, 0));
    for (int button : {0, 129, -1}) {
        EXPECT_FALSE(IsJoystickButtonDown(button, 0)) << "button " << button;
        EXPECT_FALSE(IsJoystickButtonReleased(button, 0)) << "button " << button;
    }
}

}  // namespace
