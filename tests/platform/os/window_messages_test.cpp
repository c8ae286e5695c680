/*
 * Drives the window layer through its test seam. Open registers a class whose procedure records
 * each message into gSeen and opens a window. SetScript and AddScriptEvent queue input events
 * tagged with frame numbers, and Frame counts a frame and dispatches everything waiting. Tests
 * cover key repeat, the Alt+Enter toggle, letterbox mapping of mouse positions, minimise and
 * restore activations, close, timers on the virtual clock, the cursor, the teardown callback, the
 * windowed override and class registration.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/os/clock.h"
#include "platform/os/cursor.h"
#include "platform/os/messages.h"
#include "platform/os/test_seam.h"
#include "platform/os/window.h"

namespace {

using os::test::EventKind;
using os::test::ScriptEvent;

// The recorder is global because the window procedure is a plain function with no user data; Open
// clears it.
std::vector<os::Message> gSeen;

intptr_t RecordingProc(os::Window* window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    gSeen.push_back(os::Message{window, message, wParam, lParam});
    return 0;
}

// A window of the given client size showing an 800x600 back buffer, and a recorder of
// the messages its procedure receives.
class WindowMessages : public ::testing::Test {
protected:
    void Open(int clientWidth = 800, int clientHeight = 600) {
        // The reset comes first so a script or virtual clock left by another test cannot leak into
        // this one.
        os::test::ResetSeam();
        gSeen.clear();
        os::WindowClass cls;
        cls.name = "KestrixTest";
        cls.proc = RecordingProc;
        ASSERT_TRUE(os::RegisterWindowClass(cls));
        os::WindowParams p;
        p.className = "KestrixTest";
        p.title = "test";
        p.style = os::kStyleCaption | os::kStyleSysMenu;
        int frame = os::GetSystemMetric(os::Metric::DialogFrameX);
        // The outer size adds the dialog frame on each side and the caption, so the client area
        // comes out at the requested size.
        p.width = clientWidth + 2 * frame;
        p.height = clientHeight + os::GetSystemMetric(os::Metric::CaptionHeight) + 2 * frame;
        p.backBufferWidth = 800;
        p.backBufferHeight = 600;
        window_ = os::CreateWindow(p);
        ASSERT_NE(window_, nullptr);
        Pump();  // whatever the window system says about a new window
        // Clearing here leaves only messages caused by the test itself.
        gSeen.clear();
    }
    void TearDown() override {
        os::DestroyWindow(window_);
        os::UnregisterWindowClass("KestrixTest");
        os::test::ResetSeam();
    }
    // One frame: the frame number moves on and every waiting message is dispatched.
    void Frame() {
        // The frame number moves on before pumping, so events tagged with the new frame become
        // due; the first Frame after Open is frame 1.
        os::CountFrame();
        Pump();
    }
    void Pump() {
        os::Message m;
        while (os::PeekMessage(&m, true)) {
            // Quit is recorded directly because it is not dispatched to the window procedure.
            if (m.message == os::kMsgQuit)
                gSeen.push_back(m);
            else
                os::DispatchMessage(m);
        }
    }
    // Returns wParam of each message of one kind in arrival order; for key messages that is the
    // virtual-key code.
    std::vector<uint32_t> Seen(uint32_t message) const {
        std::vector<uint32_t> w;
        for (const os::Message& m : gSeen)
            if (m.message == message) w.push_back(uint32_t(m.wParam));
        return w;
    }
    os::Window* window_ = nullptr;
};

TEST_F(WindowMessages, ScriptedKeysArriveAtTheirFrameWithAutoRepeat) {
    Open();
    os::test::SetScript({
        {2, EventKind::KeyDown, 32, 0},
        {2, EventKind::KeyDown, 32, 1},  // held: the system repeats it
        {2, EventKind::KeyDown, 32, 1},
        {3, EventKind::KeyUp, 32, 0},
    });
    Frame();  // frame 1: nothing due
    EXPECT_TRUE(Seen(os::kMsgKeyDown).empty());
    Frame();
    // Both repeats are delivered in frame 2 with the first press, while the release waits for
    // frame 3.
    EXPECT_EQ(Seen(os::kMsgKeyDown), (std::vector<uint32_t>{32, 32, 32}));
    EXPECT_TRUE(Seen(os::kMsgKeyUp).empty());
    Frame();
    EXPECT_EQ(Seen(os::kMsgKeyUp), (std::vector<uint32_t>{32}));
    // Every scripted event has been consumed.
    EXPECT_EQ(os::test::PendingScriptEvents(), 0u);
}

TEST_F(WindowMessages, AltEnterTogglesFullScreenAndIsNeverAKey) {
    Open();
    ASSERT_FALSE(os::IsFullScreen(window_));
    os::test::SetScript({
        {1, EventKind::KeyDown, 18, 0},
        {1, EventKind::KeyDown, 13, 0},
        {1, EventKind::KeyUp, 13, 0},
        {1, EventKind::KeyUp, 18, 0},
        {2, EventKind::KeyDown, 13, 0},  // Enter alone is a key again
        {2, EventKind::KeyUp, 13, 0},
    });
    Frame();
    EXPECT_TRUE(os::IsFullScreen(window_));
    // With Alt held, Enter's press and release are taken by the full-screen toggle, so only Alt
    // reaches the procedure.
    EXPECT_EQ(Seen(os::kMsgKeyDown), (std::vector<uint32_t>{18}));
    EXPECT_EQ(Seen(os::kMsgKeyUp), (std::vector<uint32_t>{18}));
    Frame();
    // gSeen is not cleared between frames, so frame 2's lone Enter is appended after frame 1's
    // Alt.
    EXPECT_EQ(Seen(os::kMsgKeyDown), (std::vector<uint32_t>{18, 13}));
    EXPECT_EQ(Seen(os::kMsgKeyUp), (std::vector<uint32_t>{18, 13}));
}

TEST_F(WindowMessages, MouseMovesArriveInBackBufferPixelsThroughTheLetterbox) {
    // 1600x1000 client: the 800x600 picture is scaled by 5/3 with bars left and right.
    Open(1600, 1000);
    // Scale is min(1600/800, 1000/600) = 5/3, so width is 800*5/3 = 1333 and x is (1600-1333)/2 =
    // 133.
    os::Letterbox box = os::WindowLetterbox(window_);
    EXPECT_EQ(box.x, 133);
    EXPECT_EQ(box.width, 1333);
    EXPECT_EQ(box.height, 1000);
    const int points[][2] = {{0, 0}, {123, 456}, {799, 599}, {400, 300}};
    // Each scripted point is expected back unchanged after going through the letterbox mapping.
    for (const auto& p : points) os::test::AddScriptEvent({1, EventKind::MouseMove, p[0], p[1]});
    Frame();
    ASSERT_EQ(Seen(os::kMsgMouseMove).size(), 4u);
    int i = 0;
    for (const os::Message& m : gSeen) {
        if (m.message != os::kMsgMouseMove) continue;
        // lParam packs x in its low 16 bits and y in the next 16.
        EXPECT_EQ(m.lParam & 0xFFFF, points[i][0]);
        EXPECT_EQ((m.lParam >> 16) & 0xFFFF, points[i][1]);
        ++i;
    }
    // In the black bars the position is held at the picture's edge, never negative.
    int x, y;
    // x = 10 lies in the left bar, before 133, so it is held at 0; y is 5*600/1000 = 3.
    os::WindowToBackBuffer(window_, 10, 5, &x, &y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 3);
    // 1590 lies beyond the picture's right edge at 133+1333 = 1466, so it is held at 799; y is
    // 999*0.6 = 599.4, cut to 599.
    os::WindowToBackBuffer(window_, 1590, 999, &x, &y);
    EXPECT_EQ(x, 799);
    EXPECT_EQ(y, 599);
}

TEST(Letterbox, FitsKeepingTheAspect) {
    // Worked cases for the 800x600 picture: 1920x1080 scales by 1.8 to 1440x1080 with x = 240,
    // 1024x1024 scales by 1.28 to 1024x768 with y = 128, and a zero width gives an empty box.
    struct Case {
        int ow, oh, bw, bh;
        os::Letterbox expected;
    } cases[] = {
        {800, 600, 800, 600, {0, 0, 800, 600}},
        {1920, 1080, 800, 600, {240, 0, 1440, 1080}},  // wide: bars left and right
        {1024, 1024, 800, 600, {0, 128, 1024, 768}},   // tall: bars top and bottom
        {400, 300, 800, 600, {0, 0, 400, 300}},        // smaller than the picture
        {0, 600, 800, 600, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        os::Letterbox b = os::FitLetterbox(c.ow, c.oh, c.bw, c.bh);
        EXPECT_EQ(b.x, c.expected.x) << c.ow << "x" << c.oh;
        EXPECT_EQ(b.y, c.expected.y) << c.ow << "x" << c.oh;
        EXPECT_EQ(b.width, c.expected.width) << c.ow << "x" << c.oh;
        EXPECT_EQ(b.height, c.expected.height) << c.ow << "x" << c.oh;
    }
}

TEST_F(WindowMessages, MinimiseAndRestoreAreActivationsWithTheMinimisedFlag) {
    Open();
    os::test::SetScript({
        {1, EventKind::FocusLost},
        {2, EventKind::FocusGained},
        {3, EventKind::Minimise},
        {9, EventKind::Restore},  // delivered while minimised although frame 9 never comes
    });
    Frame();
    Frame();
    EXPECT_EQ(Seen(os::kMsgActivate), (std::vector<uint32_t>{os::kInactive, os::kActive}));
    gSeen.clear();
    Frame();
    EXPECT_TRUE(os::IsMinimised(window_));
    // Minimising sends an inactive activation and then one flagged minimised in the high 16 bits
    // of wParam.
    EXPECT_EQ(Seen(os::kMsgActivate), (std::vector<uint32_t>{os::kInactive, os::kInactive | 1u << 16}));
    gSeen.clear();
    Pump();  // waiting in the same frame, as the engine does while minimised
    EXPECT_FALSE(os::IsMinimised(window_));
    // Restoring sends two active activations.
    EXPECT_EQ(Seen(os::kMsgActivate), (std::vector<uint32_t>{os::kActive, os::kActive}));
}

TEST_F(WindowMessages, CloseIsOneCloseMessage) {
    Open();
    os::test::SetScript({{1, EventKind::Close}});
    Frame();
    Frame();
    EXPECT_EQ(Seen(os::kMsgClose).size(), 1u);
    EXPECT_TRUE(Seen(os::kMsgQuit).empty());  // the window procedure decides what a close means
}

uint32_t gTicks = 0;
// Timer id 7 adds 1 and any other id adds 100, so a tick with the wrong id shows up at once.
void CountTick(os::Window*, uint32_t, uintptr_t id, uint32_t) { gTicks += id == 7 ? 1 : 100; }

TEST_F(WindowMessages, TimerFiresThroughThePumpOnTheVirtualClock) {
    Open();
    os::test::UseVirtualClock(true, 1000);
    gTicks = 0;
    ASSERT_TRUE(os::SetTimer(window_, 7, 1000, CountTick));
    Pump();
    EXPECT_EQ(gTicks, 0u);
    // 999 ms is still under the 1000 ms interval, so no tick fires.
    os::test::AdvanceVirtualClock(999'000'000);
    Pump();
    EXPECT_EQ(gTicks, 0u);
    // Two more milliseconds pass the interval, so the next pump delivers exactly one tick, and a
    // second pump without time passing adds none.
    os::Sleep(2);
    Pump();
    EXPECT_EQ(gTicks, 1u);
    Pump();
    EXPECT_EQ(gTicks, 1u);
    EXPECT_TRUE(os::KillTimer(window_, 7));
    // After KillTimer, even five seconds bring no tick.
    os::Sleep(5000);
    Pump();
    EXPECT_EQ(gTicks, 1u);
}

TEST_F(WindowMessages, CursorHideAndWarp) {
    Open();
    os::SetCursor(nullptr);
    EXPECT_FALSE(os::IsCursorVisible());
    os::SetCursor(os::ArrowCursor());
    EXPECT_TRUE(os::IsCursorVisible());
    os::WarpCursor(window_, 10, 20);  // harmless without a pointer
}

TEST(VirtualClock, SleepAndBusyWaitsAdvanceIt) {
    os::test::ResetSeam();
    // If each counter read moves the clock by 50,000, the first read is the start and the loop's
    // k-th read shows 50,000*k. The loop goes on while that is below 1,000,000, so k = 1 to 19 add
    // a read and k = 20 ends it: 19.
    os::test::UseVirtualClock(true, 50'000);
    uint32_t before = os::Milliseconds();
    os::Sleep(250);
    EXPECT_EQ(os::Milliseconds() - before, 250u);
    // A loop waiting on the counter ends.
    int64_t start = os::QueryPerformanceCounter();
    int reads = 0;
    while (os::QueryPerformanceCounter() - start < 1'000'000) ++reads;
    EXPECT_EQ(reads, 19);
    os::test::SetPerformanceCounterAvailable(false);
    int64_t frequency = -1;
    // With the counter marked unavailable, asking for its frequency fails.
    EXPECT_FALSE(os::QueryPerformanceFrequency(&frequency));
    os::test::ResetSeam();
    // Resetting the seam turns the virtual clock off.
    EXPECT_FALSE(os::test::VirtualClockOn());
}

}  // namespace

namespace {

int gTeardowns = 0;
// The data pointer given at registration is handed back; weight 1 makes each run add exactly 1.
void CountTeardown(os::Window*, void* data) { gTeardowns += *static_cast<int*>(data); }

TEST_F(WindowMessages, TeardownRunsOnceBeforeTheWindowGoes) {
    Open();
    int weight = 1;
    gTeardowns = 0;
    os::SetWindowTeardown(window_, CountTeardown, &weight);
    os::DestroyWindow(window_);
    // Setting the pointer to null keeps the fixture's TearDown from destroying the window a second
    // time.
    window_ = nullptr;
    EXPECT_EQ(gTeardowns, 1);
    // No window is current once the only one is destroyed.
    EXPECT_EQ(os::CurrentWindow(), nullptr);
}

}  // namespace

namespace {

TEST(WindowedOverride, FullScreenRequestBecomesAWindowOfThePicturesSize) {
    os::test::ResetSeam();
    os::WindowClass cls;
    cls.name = "KestrixOverride";
    cls.proc = RecordingProc;
    ASSERT_TRUE(os::RegisterWindowClass(cls));
    const char* previous = std::getenv("KESTRIX_WINDOWED");
    std::string saved = previous ? previous : "";
    for (const char* value : {"1", "0"}) {
        // The override is tried on and off in turn, and the variable's old state is put back
        // afterwards.
        setenv("KESTRIX_WINDOWED", value, 1);
        os::WindowParams p;
        p.className = "KestrixOverride";
        p.style = os::kStylePopup;
        // A popup the size of the screen is the full-screen request.
        p.width = os::GetSystemMetric(os::Metric::ScreenWidth);
        p.height = os::GetSystemMetric(os::Metric::ScreenHeight);
        p.backBufferWidth = 640;
        p.backBufferHeight = 480;
        os::Window* w = os::CreateWindow(p);
        ASSERT_NE(w, nullptr);
        bool windowed = value[0] == '1';
        EXPECT_EQ(os::IsFullScreen(w), !windowed) << value;
        os::Letterbox box = os::WindowLetterbox(w);
        if (windowed) {
            // In windowed mode the client area shows the 640x480 picture unscaled.
            EXPECT_EQ(box.width, 640);
            EXPECT_EQ(box.height, 480);
        }
        os::DestroyWindow(w);
    }
    if (previous)
        setenv("KESTRIX_WINDOWED", saved.c_str(), 1);
    else
        unsetenv("KESTRIX_WINDOWED");
    os::UnregisterWindowClass("KestrixOverride");
}

TEST(WindowClasses, RegisteringTwiceFailsAndUnknownClassMakesNoWindow) {
    os::WindowClass cls;
    cls.name = "KestrixTwice";
    cls.proc = RecordingProc;
    EXPECT_TRUE(os::RegisterWindowClass(cls));
    // Registering a name already taken fails, and so does unregistering a name already gone.
    EXPECT_FALSE(os::RegisterWindowClass(cls));
    EXPECT_TRUE(os::UnregisterWindowClass("KestrixTwice"));
    EXPECT_FALSE(os::UnregisterWindowClass("KestrixTwice"));
    os::WindowParams p;
    p.className = "KestrixTwice";
    p.width = p.height = 100;
    // A class that is not registered gives no window.
    EXPECT_EQ(os::CreateWindow(p), nullptr);
}

}  // namespace
