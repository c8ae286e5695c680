/*
 * Brings the engine up and down around one device. SetGraphicMode and SetGraphicMode3D check the
 * mode number, make the window and call InitGraphics. InitGraphics first shuts any running engine
 * down. It then creates the factory, picks the full-screen back-buffer and texture formats, lists
 * the display modes, fills the presentation parameters and makes the device, followed by the
 * registries, render target, mouse, input, timer and first frame in a fixed order. On failure the
 * callers raise a runtime error through os::WithLastError; on success they apply the 2D or 3D
 * start state. Step reports each named stage to an observer a test may install.
 */
#include "engine/graphics/device_setup_internal.h"

#include <string>

#include "engine/audio/sound_list.h"
#include "engine/frame/debug_log.h"
#include "engine/frame/frame_update.h"
#include "engine/frame/runtime_error.h"
#include "engine/frame/timing.h"
#include "engine/frame/window_internal.h"
#include "engine/graphics/display_modes_internal.h"
#include "engine/graphics/graphics_state.h"
#include "engine/graphics/image_list.h"
#include "engine/graphics/images.h"
#include "engine/graphics/mode_states.h"
#include "engine/graphics/render_states.h"
#include "engine/graphics/scene.h"
#include "engine/graphics/startup_observer.h"
#include "engine/input/input_devices.h"
#include "engine/input/mouse.h"
#include "engine/scene3d/scene_lifecycle.h"
#include "engine/text/font_list.h"
#include "engine/util/bank_list.h"
#include "engine/util/file_table.h"
#include "engine/util/state_machines.h"
#include "engine/video/video_list.h"
#include "platform/gfxutil/matrix.h"
#include "platform/os/heap_policy.h"
#include "platform/os/last_error.h"

namespace {

// Null until test::SetStartupObserver installs one; while it is null, Step does nothing.
test::StartupObserver gObserver = nullptr;

void Step(const char* name) {
    if (gObserver) gObserver(name);
}

// Tried in this order: the first one the hardware device accepts as a texture on the desktop
// format becomes textureFormat, and if none is accepted, textureFormat keeps the value it already
// had.
constexpr gfx::Format kTextureFormats[] = {gfx::kFormatA8R8G8B8, gfx::kFormatA4R4G4B4, gfx::kFormatA1R5G5B5};

// Starts from a default-constructed value so no field of an earlier device survives. A window
// shares the desktop, so it takes the desktop format, while full screen takes fullScreenFormat.
// The window presents immediately and full screen uses the default interval, and a 16-bit depth
// buffer is always created automatically.
void FillPresentParameters(os::Window* window, bool windowed, gfx::Format desktopFormat) {
    GraphicsState& g = gGraphics;
    gfx::PresentParameters& p = g.presentParameters;
    p = gfx::PresentParameters{};
    p.backBufferWidth = g.modeWidth;
    p.backBufferHeight = g.modeHeight;
    p.backBufferFormat = windowed ? desktopFormat : g.fullScreenFormat;
    p.backBufferCount = 1;
    p.multiSampleType = 0;
    p.multiSampleQuality = 0;
    p.swapEffect = gfx::kSwapDiscard;
    p.deviceWindow = window;
    p.windowed = windowed ? 1 : 0;
    p.enableAutoDepthStencil = 1;
    p.autoDepthStencilFormat = gfx::kFormatD16;
    p.flags = 0;
    p.fullScreenRefreshRate = 0;
    p.presentationInterval = windowed ? gfx::kPresentIntervalImmediate : gfx::kPresentIntervalDefault;
}

// Runs the shared steps of both graphic-mode calls; false when the device was not made.
bool OpenGraphicMode(int32_t width, int32_t height, int32_t depth, int32_t mode, uint8_t minMaxBoxes) {
    // 1 is full screen and 2 windowed; any other value raises the runtime error before a window is
    // made.
    if (mode != 1 && mode != 2) RuntimeError("Could not set graphic mode");
    SetWindowedFlag(mode != 1);
    CreateDXWindow(width, height, mode, minMaxBoxes);
    // Cleared so that the error text the callers append through os::WithLastError comes from
    // InitGraphics and not from an earlier call.
    os::ClearLastError();
    gfx::Result r = InitGraphics(EngineWindow(), width, height, depth, mode != 1);
    return gfx::Succeeded(r);
}

}  // namespace

void test::SetStartupObserver(StartupObserver observer) { gObserver = observer; }

// For 640, 480 and 32 the text reads "...capable to enter 640x480 32 mode..."; the numbers are
// printed as given, before InitGraphics coerces the depth.
String GraphicModeErrorText(int32_t width, int32_t height, int32_t depth) {
    std::string text = "Could not set graphic mode. This app requires a video card capable to enter " +
                       std::to_string(width) + "x" + std::to_string(height) + " " + std::to_string(depth) +
                       " mode. Make also sure you have DirectX9.0 correctly installed.";
    return String(text.c_str());
}

bool SetGraphicMode(int32_t width, int32_t height, int32_t depth, int32_t mode, uint8_t minMaxBoxes) {
    if (!OpenGraphicMode(width, height, depth, mode, minMaxBoxes)) {
        // The device's own reason, when it gave one, after the text.
        RuntimeError(String(os::WithLastError(GraphicModeErrorText(width, height, depth).Text()).c_str()));
    }
    // Reached only when the device was made, so the 2D states are set on a live device.
    Setup2DMode();
    return true;
}

bool SetGraphicMode3D(int32_t width, int32_t height, int32_t depth, int32_t mode, uint8_t minMaxBoxes) {
    if (!OpenGraphicMode(width, height, depth, mode, minMaxBoxes)) {
        // The 3D start-up reports only the short message, without the mode size.
        RuntimeError(String(os::WithLastError("Could not set graphic mode").c_str()));
    }
    Setup3DMode();
    return true;
}

// Calls ShutdownEngine first, so a second call on a running engine releases the previous device
// and registries before building new ones; the registries are created only once the device exists.
gfx::Result InitGraphics(os::Window* window, int32_t width, int32_t height, int32_t depth, bool windowed) {
    // The engine's pictures and pack entries are loaded once and freed: their memory must
    // not stay in the heap afterwards.
    os::ReturnLargeBlocksToTheSystem();
    GraphicsState& g = gGraphics;
    ShutdownEngine();
    // (No COM here: nothing on this platform needs per-thread initialisation.)

    if (depth != 16 && depth != 32) depth = 16;
    g.modeWidth = static_cast<uint32_t>(width);
    g.modeHeight = static_cast<uint32_t>(height);
    // screenDepth records the request (anything but 16 or 32 has become 16), whichever back-buffer
    // format is chosen.
    g.screenDepth = depth;

    Step("CreateDirect3D");
    g.direct3D = gfx::CreateFactory(gfx::kSdkVersion);
    // Nothing has been made yet, so returning here leaves the engine shut down.
    if (!g.direct3D) return gfx::kErrFail;

    gfx::DisplayMode desktop{};
    g.direct3D->GetAdapterDisplayMode(0, &desktop);

    // The first of kBackBufferFormats the adapter accepts for a hardware device, as both display
    // and back-buffer format, becomes the full-screen format; if none is accepted, the field keeps
    // its earlier value.
    for (gfx::Format format : kBackBufferFormats) {
        if (gfx::Succeeded(g.direct3D->CheckDeviceType(0, gfx::kDeviceHardware, format, format, 0))) {
            g.fullScreenFormat = format;
            break;
        }
    }

    Step("BuildDisplayModeList");
    // Needs the factory, since BuildDisplayModeList returns early without one.
    BuildDisplayModeList();

    gfx::AdapterIdentifier identifier{};
    if (gfx::Succeeded(g.direct3D->GetAdapterIdentifier(0, 0, &identifier))) {
        // Forces a terminator so a description that fills the whole array still reads as a bounded
        // string.
        identifier.description[sizeof identifier.description - 1] = '\0';
        g.adapterDescription = identifier.description;
    }

    for (gfx::Format format : kTextureFormats) {
        if (gfx::Succeeded(g.direct3D->CheckDeviceFormat(0, gfx::kDeviceHardware, desktop.format, 0,
                                                         gfx::kResourceTexture, format))) {
            g.textureFormat = format;
            break;
        }
    }

    // Must follow the format search, since the full-screen back buffer takes fullScreenFormat.
    FillPresentParameters(window, windowed, desktop.format);

    gfx::Caps caps{};
    g.direct3D->GetDeviceCaps(0, gfx::kDeviceHardware, &caps);
    // Hardware vertex processing is chosen only when the device reports both hardware
    // transform-and-light and clipping of transformed vertices; otherwise software processing is
    // used.
    uint32_t behaviour =
        (caps.devCaps & gfx::kDevCapsHwTransformAndLight) && (caps.primitiveMiscCaps & gfx::kPrimMiscCapsClipTlVerts)
            ? gfx::kCreateHardwareVertexProcessing
            : gfx::kCreateSoftwareVertexProcessing;

    Step("CreateDevice");
    // A failed result and a success that leaves no device are treated alike; device is set back to
    // null so EngineDevice and ShutdownEngine see no device.
    if (gfx::Failed(
            g.direct3D->CreateDevice(0, gfx::kDeviceHardware, window, behaviour, &g.presentParameters, &g.device)) ||
        !g.device) {
        g.device = nullptr;
        return gfx::kErrFail;
    }

    // Read before any registry loads textures, so GetInitialTextureMemory reports the figure at
    // creation.
    g.initialTextureMemory = g.device->GetAvailableTextureMem();
    // The viewport is where GetScreenWidth and GetScreenHeight read the screen size.
    g.device->GetViewport(&g.viewport);

    Step("CreateFontList");
    CreateFontList();
    Step("CreateBankList");
    CreateBankList();
    Step("CreateFileTable");
    CreateFileTable();
    Step("CreateImageList");
    CreateImageList();
    Step("CreateStateMachineList");
    CreateStateMachineList();
    Step("CreateSoundList");
    CreateSoundList();
    Step("SetRenderTarget");
    SetRenderTarget(GetBackBufferHandle());
    Step("SetMousePosition");
    // Centres the mouse on the viewport: 800 by 600 puts it at (400, 300).
    SetMousePosition(static_cast<int32_t>(GetScreenWidth() >> 1), static_cast<int32_t>(GetScreenHeight() >> 1));
    Step("SetupInput");
    SetupInput();
    Step("ResetTimer");
    ResetTimer();
    Step("UpdateFrame");
    // Ends with one frame update once input and the timer are ready.
    UpdateFrame();
    return gfx::kOk;
}

void Setup2DMode() {
    const GraphicsState& g = gGraphics;
    // Orthographic projection over the mode's size with depth range 1 to 100, point filtering with
    // no mip filter, and clamped addressing.
    SetModeStartStates(gfxutil::MatrixOrthoLH(float(g.modeWidth), float(g.modeHeight), 1.0f, 100.0f), gfx::kFilterPoint,
                       gfx::kFilterNone, gfx::kAddressClamp);

    // Dithering, depth test and lighting are off, and blending is source alpha over inverse source
    // alpha, so a pixel of alpha 128 mixes about half and half with what is below it.
    SetRenderStateCached(gfx::kRsDitherEnable, 0);
    SetRenderStateCached(gfx::kRsZEnable, 0);
    SetRenderStateCached(gfx::kRsLighting, 0);
    SetRenderStateCached(gfx::kRsAlphaBlendEnable, 1);
    SetRenderStateCached(gfx::kRsDestBlend, gfx::kBlendInvSrcAlpha);
    SetRenderStateCached(gfx::kRsSrcBlend, gfx::kBlendSrcAlpha);

    // Presents a cleared target so the first picture shown is blank.
    PresentClearedScreen(gfx::kClearTarget);
}

// ResetScene3D runs only when there is a device. Videos and the registries are freed before the
// device is released, the device before the factory that made it, and the debug log closes last.
void ShutdownEngine() {
    GraphicsState& g = gGraphics;
    if (g.device) {
        Step("ResetScene3D");
        ResetScene3D();
    }
    Step("FreeAllVideos");
    FreeAllVideos();
    Step("FreeDisplayModeList");
    FreeDisplayModeList();
    Step("FreeEntityList");
    FreeEntityList();
    Step("FreeFontList");
    FreeFontList();
    Step("FreeBankList");
    FreeBankList();
    Step("FreeFileTable");
    FreeFileTable();
    Step("FreeImageList");
    FreeImageList();
    Step("FreeStateMachineList");
    FreeStateMachineList();
    Step("FreeSoundList");
    FreeSoundList();
    Step("ShutdownInput");
    ShutdownInput();
    Step("ReleaseDevice");
    gfx::SafeRelease(g.device);
    gfx::SafeRelease(g.direct3D);
    // The shadow describes the device; a new device starts from its own defaults again
    // (point filtering among them), and a scene cannot stay open on a device that is gone.
    g.states = InitialRenderStateCache();
    g.textureFilter = 0;
    g.inScene = 0;
    Step("CloseDebugLog");
    CloseDebugLog();
}
