/*
 * Creates and destroys the single engine window kept in gFrame, routes its messages, and sets its
 * title, icon and cursor. CreateDXWindow first destroys any earlier window, registers the class,
 * sizes and centres the window, and starts a one-second timer that feeds FramesPerSecondProc;
 * DestroyDXWindow undoes all of these. WindowProcedure handles activation, cursor, key and mouse
 * messages, and PumpMessage hands them over one at a time for the frame loop. Cursor changes go
 * through the set-cursor message, so the procedure applies gFrame.cursor.
 */
#include "engine/frame/window_internal.h"

#include <cstring>
#include <vector>

#include "engine/frame/frame_state.h"
#include "engine/frame/runtime_error.h"
#include "engine/frame/timing_internal.h"
#include "engine/graphics/image_list.h"
#include "engine/input/input_devices.h"
#include "engine/scene3d/scene_lifecycle.h"
#include "engine/text/font_list.h"
#include "platform/gfxutil/image_codecs.h"
#include "platform/os/cursor.h"
#include "platform/os/files.h"
#include "platform/os/last_error.h"
#include "platform/os/messages.h"

namespace {

// The same name is registered in CreateDXWindow and unregistered in DestroyDXWindow; both calls
// must use it.
constexpr const char* kClassName = "Kestrix";
constexpr uint32_t kClassStyle = 0x2B;  // redraw on resize, double clicks, own context
constexpr uint32_t kFullScreenStyle = os::kStylePopup;
constexpr uint32_t kWindowedStyle = os::kStyleCaption | os::kStyleSysMenu;
constexpr uint32_t kMinMaxBoxes = os::kStyleMinimiseBox | os::kStyleMaximiseBox;

// Minimising loses the device: let go of what lives only on it.
void ReleaseDeviceObjects() {
    ReleaseRenderTargetImages();
    ReleaseFontObjects();
    SaveCameraTransforms();
}

// The window system's own reason, after the text, so that a failure says why.
String WithReason(const char* text) { return String(os::WithLastError(text).c_str()); }

void ApplyTitle() {
    if (gFrame.window) os::SetWindowTitle(gFrame.window, gFrame.title);
}

}  // namespace

os::Window* EngineWindow() { return gFrame.window; }

void SetWindowedFlag(bool windowed) { gFrame.windowed = windowed ? 1 : 0; }

void DestroyDXWindow() {
    FrameState& f = gFrame;
    if (f.window) {
        // Timer 0 is the frames-per-second timer started by CreateDXWindow; it is killed before
        // its window is destroyed.
        os::KillTimer(f.window, 0);
        os::DestroyWindow(f.window);
        f.window = nullptr;
    }
    // The class is unregistered even when there is no window, before the next CreateDXWindow
    // registers it again.
    os::UnregisterWindowClass(kClassName);
}

void CreateDXWindow(int32_t width, int32_t height, int32_t mode, uint8_t minMaxBoxes) {
    FrameState& f = gFrame;
    DestroyDXWindow();  // a second window replaces the first

    f.cursor = os::ArrowCursor();

    bool fullScreen = mode == 1;
    if (fullScreen) {
        f.windowWidth = width;
        f.windowHeight = height;
        f.windowStyle = kFullScreenStyle;
    } else {
        // A windowed client area gains a dialog frame on both sides and a caption; with a frame of
        // 3 and a caption of 19, 640 by 480 becomes 646 by 505.
        f.windowWidth = width + 2 * os::GetSystemMetric(os::Metric::DialogFrameX);
        f.windowHeight =
            height + os::GetSystemMetric(os::Metric::CaptionHeight) + 2 * os::GetSystemMetric(os::Metric::DialogFrameY);
        f.windowStyle = minMaxBoxes ? kWindowedStyle | kMinMaxBoxes : kWindowedStyle;
    }

    os::WindowClass windowClass;
    windowClass.name = kClassName;
    windowClass.proc = WindowProcedure;
    windowClass.style = kClassStyle;
    os::ClearLastError();
    if (!os::RegisterWindowClass(windowClass))
        RuntimeError(WithReason("CreateDXWindow : Cannot register window class"));

    int dl, dt, dr, db;
    os::GetDesktopRect(&dl, &dt, &dr, &db);
    int al = 0, at = 0, ar = f.windowWidth, ab = f.windowHeight;
    os::AdjustWindowRect(&al, &at, &ar, &ab, f.windowStyle, true);
    // The adjusted size is centred on the desktop: on a desktop 1920 wide, an adjusted width of
    // 652 gives a left edge of 960 - 326 = 634.
    f.windowLeft = (dr - dl) / 2 - (ar - al) / 2;
    f.windowTop = (db - dt) / 2 - (ab - at) / 2;

    os::WindowParams params;
    params.className = kClassName;
    params.title = f.title;
    params.style = f.windowStyle;
    params.backBufferWidth = width;
    params.backBufferHeight = height;
    // Full screen ignores the centred position and covers the whole screen from its origin, while
    // the back buffer keeps the asked width and height.
    if (fullScreen) {
        params.exStyle = os::kExStyleTopmost;
        params.x = 0;
        params.y = 0;
        params.width = os::GetSystemMetric(os::Metric::ScreenWidth);
        params.height = os::GetSystemMetric(os::Metric::ScreenHeight);
    } else {
        params.x = f.windowLeft;
        params.y = f.windowTop;
        params.width = f.windowWidth;
        params.height = f.windowHeight;
    }
    os::ClearLastError();
    os::Window* window = os::CreateWindow(params);
    if (!window) RuntimeError(WithReason("CreateDXWindow : Cannot create window"));

    os::ShowWindow(window, f.showCommand);
    os::UpdateWindow(window);
    // gFrame.window is stored only after showing and updating, so until then ApplyTitle and the
    // cursor functions see no window.
    f.window = window;
    // Every 1000 ms, FramesPerSecondProc copies the frame counter into the frames-per-second value
    // and zeroes the counter.
    os::SetTimer(window, 0, 1000, FramesPerSecondProc);
}

intptr_t WindowProcedure(os::Window* window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    FrameState& f = gFrame;
    switch (message) {
    case os::kMsgActivate: {
        // The low word holds the activation state and the high word the minimised flag.
        // Deactivation counts only when the window is minimised; a plain loss of focus leaves
        // active as it was.
        uint32_t state = uint32_t(wParam & 0xFFFF);
        uint32_t minimised = uint32_t((wParam >> 16) & 0xFFFF);
        if (state == os::kActive || state == os::kClickActive) {
            f.active = 1;
        } else if (state == os::kInactive && minimised != 0) {
            // Device objects are released here and needsRestore is raised, so that they can be
            // rebuilt once the device is back.
            ReleaseDeviceObjects();
            f.active = 0;
            f.needsRestore = 1;
        }
        return 0;
    }
    case os::kMsgPaint: return 0;  // everything is drawn by the frame loop
    case os::kMsgClose: os::PostQuitMessage(0); return 0;
    case os::kMsgSetCursor: os::SetCursor(f.cursor); return 1;
    case os::kMsgKeyDown: OnKeyDown(uint32_t(wParam)); return 0;
    case os::kMsgKeyUp: OnKeyUp(uint32_t(wParam)); return 0;
    // Both coordinates are read as unsigned 16-bit halves of lParam, x from the low half and y
    // from the high half.
    case os::kMsgMouseMove: OnMouseMove(uint32_t(lParam) & 0xFFFF, (uint32_t(lParam) >> 16) & 0xFFFF); return 0;
    }
    return os::DefaultWindowProc(window, message, wParam, lParam);
}

MessageStep PumpMessage() {
    os::Message& m = gFrame.lastMessage;
    // The first peek only looks; the second removes the message into gFrame.lastMessage. A quit
    // message is reported without being dispatched.
    if (!os::PeekMessage(&m, false)) return kNoMessage;
    os::PeekMessage(&m, true);
    if (m.message == os::kMsgQuit) return kQuitMessage;
    os::TranslateMessage(m);
    os::DispatchMessage(m);
    return kMessageDispatched;
}

void SetWindowTitle(const String& text) {
    // Longer titles are cut at 79 bytes; the buffer always keeps its terminator.
    char* title = gFrame.title;
    // strncpy also fills the rest of the buffer with zeros when the title is shorter.
    std::strncpy(title, text.Text(), sizeof gFrame.title - 1);
    title[sizeof gFrame.title - 1] = '\0';
    ApplyTitle();
}

void SetWindowIconFile(const String& fileName) {
    os::Window* window = gFrame.window;
    if (!window) return;
    std::vector<uint8_t> bytes;
    gfxutil::Picture picture;
    // Without a window, or when the file cannot be read or decoded, the icon stays as it was.
    if (!os::ReadWholeFile(fileName.Text(), bytes) || !gfxutil::DecodeImage(bytes.data(), bytes.size(), picture))
        return;
    // Icons are 32 by 32: the picture is scaled to that, nearest pixel.
    constexpr int kSide = 32;
    uint32_t icon[kSide * kSide];
    // Each icon pixel takes the source pixel at (x * width / 32, y * height / 32), so a 64 by 64
    // picture gives every second pixel. The products are taken in 64 bits.
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
            icon[y * kSide + x] =
                picture.Row(uint32_t(uint64_t(y) * picture.height / kSide))[uint64_t(x) * picture.width / kSide];
    os::SetWindowIconPixels(window, icon, kSide, kSide);
}

void SetWindowIconResource(uint16_t id) {
    // The program carries one icon of its own, whatever the identifier.
    if (gFrame.window) os::SetWindowIconDefault(gFrame.window);
}

// With a window, the set-cursor message lets WindowProcedure apply the new cursor; without one, it
// is set directly.
void ShowMouseCursor() {
    gFrame.cursor = os::ArrowCursor();
    if (gFrame.window)
        os::SendMessage(gFrame.window, os::kMsgSetCursor, 0, 0);
    else
        os::SetCursor(gFrame.cursor);
}

void HideMouseCursor() {
    gFrame.cursor = nullptr;
    if (gFrame.window)
        os::SendMessage(gFrame.window, os::kMsgSetCursor, 0, 0);
    else
        os::SetCursor(nullptr);
}

String GetCommandLineArgs() { return gFrame.commandLine; }
