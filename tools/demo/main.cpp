// kestrix-demo: opens the engine's graphic mode and animates its drawing primitives with
// blending, pictures and text, with sounds and an animated GIF, after the game's intro
// video (Return skips it), until Escape is pressed or the window is closed. Its assets
// come from "demo.zpk" beside the program. Full screen unless
// KESTRIX_WINDOWED=1 is set. Each feature draws from its own small function.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "engine/kestrix.h"

namespace {

constexpr float kFrameSeconds = 1.0f / 30.0f;  // the game's frame time

int32_t Wave(uint32_t frame, double period, int32_t amplitude) {
    return static_cast<int32_t>(amplitude * std::sin(frame * 6.283185307179586 / period));
}

// A drifting field of stars, brighter toward the bottom of the screen.
void DrawStarField(uint32_t frame) {
    const int32_t w = static_cast<int32_t>(GetScreenWidth());
    const int32_t h = static_cast<int32_t>(GetScreenHeight());
    for (int32_t i = 0; i < 160; ++i) {
        int32_t x = (i * 97 + static_cast<int32_t>(frame) * (1 + i % 3)) % w;
        int32_t y = (i * 53) % h;
        int32_t level = 80 + (y * 175) / h;
        SetDrawColor(level, level, level, 255);
        DrawPoint(x, y);
    }
}

// A fan of lines turning around the screen's centre, colours cycling.
void DrawLineFan(uint32_t frame) {
    const int32_t cx = static_cast<int32_t>(GetScreenWidth() / 2);
    const int32_t cy = static_cast<int32_t>(GetScreenHeight() / 2);
    for (int32_t i = 0; i < 24; ++i) {
        double angle = (frame * 0.02) + i * 6.283185307179586 / 24.0;
        int32_t x = cx + static_cast<int32_t>(260 * std::cos(angle));
        int32_t y = cy + static_cast<int32_t>(260 * std::sin(angle));
        SetDrawColor(128 + 127 * (i % 2), 64 + i * 8, 255 - i * 8, 160);
        DrawLine(cx, cy, x, y);
    }
}

// Translucent filled rectangles sliding over each other, with outlines around them.
void DrawOverlappingRectangles(uint32_t frame) {
    const uint32_t colours[] = {0x80FF4040u, 0x8040FF40u, 0x804040FFu};
    for (int32_t i = 0; i < 3; ++i) {
        int32_t x = 80 + i * 70 + Wave(frame + i * 20, 120.0, 60);
        int32_t y = 60 + i * 40;
        SetDrawColorValue(colours[i]);
        DrawRectangle(x, y, 160, 120, 1);
        SetDrawColorValue(0xFFFFFFFFu);
        DrawRectangle(x, y, 160, 120, 0);
    }
}

// Ellipses breathing in and out: outlines of both shapes and blended filled ones.
void DrawBreathingEllipses(uint32_t frame) {
    const int32_t right = static_cast<int32_t>(GetScreenWidth()) - 220;
    int32_t grow = Wave(frame, 90.0, 40);
    SetDrawColorValue(0xA0FFD040u);
    DrawEllipse(right, 60, 160 + grow, 90 - grow / 2, 1);
    SetDrawColorValue(0xFFFFFFFFu);
    DrawEllipse(right, 60, 160 + grow, 90 - grow / 2, 0);
    SetDrawColorValue(0x9040C0FFu);
    DrawEllipse(right + 40, 220, 70 - grow / 2, 150 + grow, 1);
    SetDrawColorValue(0xFF40C0FFu);
    DrawEllipse(right + 40, 220, 70 - grow / 2, 150 + grow, 0);
}

// What the demo loads from its pack; 0 where an asset is missing (it is then skipped).
struct Assets {
    uint32_t logo = 0, sprites = 0;
    uint32_t nebula = 0;
    uint32_t spinner = 0;  // an animated GIF
    int blip = 0, hum = 0;
    int32_t titleFont = 0, bodyFont = 0, smallFont = 0;
};

std::string PackBesideProgram() {
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string("demo.zpk") : (exe.parent_path() / "demo.zpk").string();
}

// A 256x256 nebula made pixel by pixel; its pattern repeats with the picture's size, so it
// wraps without a seam when it scrolls.
uint32_t MakeNebula() {
    const double k = 6.283185307179586 / 256.0;
    uint32_t image = CreateImage(256, 256, 1);
    LockImage(image);
    for (int32_t y = 0; y < 256; ++y) {
        for (int32_t x = 0; x < 256; ++x) {
            double v = std::sin(x * k * 2 + std::sin(y * k) * 2) + std::sin(y * k * 3 + std::cos(x * k) * 1.5);
            uint32_t glow = uint32_t(std::clamp((v + 2.0) * 0.25, 0.0, 1.0) * 90.0);
            uint32_t argb = (glow << 24) | (uint32_t(60 + glow) << 16) | (uint32_t(30 + glow / 3) << 8) | 160u;
            WriteLockedPixel(x, y, argb, image);
        }
    }
    UnlockImage(image);
    SetImageSize(image, GetScreenWidth(), GetScreenHeight());
    return image;
}

Assets LoadAssets() {
    Assets a;
    a.nebula = MakeNebula();
    a.logo = LoadPackImage("kestrix.png");
    a.sprites = LoadPackSpriteSheet("sprites.png", 32, 32, 0, 4);
    a.blip = LoadPackSound("blip.wav");
    a.hum = LoadPackSound("hum.ogg");
    a.spinner = LoadPackVideo("spinner.gif");
    a.titleFont = LoadPackFont("title.fnt");
    a.bodyFont = LoadPackFont("body.fnt");
    a.smallFont = LoadFont("Verdana", 11, 0, 1, 0);
    if (!a.logo) std::fprintf(stderr, "kestrix-demo: no pictures from the pack; drawing without them\n");
    return a;
}

// The logo gliding along the top and four sprite frames cycling beside it.
void DrawPictures(const Assets& a, uint32_t frame) {
    DrawImage(a.logo, 336 + Wave(frame, 150.0, 200), 470, 0);
    SetImageAlpha(a.logo, uint32_t(128 + Wave(frame, 45.0, 100)));  // the same picture, fading in and out
    DrawImage(a.logo, 600, 90, 0);
    SetImageAlpha(a.logo, 255);
    for (int32_t i = 0; i < 4; ++i)
        DrawImage(a.sprites, 40 + i * 44, 520 + Wave(frame + i * 8, 40.0, 10), int32_t((frame / 6 + i) % 4));
    UpdateVideo(a.spinner);
    DrawVideo(a.spinner, 680, 470);
}

// Text in several fonts, sizes and colours, centred and from a corner.
void DrawTexts(const Assets& a, uint32_t frame) {
    const int32_t cx = static_cast<int32_t>(GetScreenWidth() / 2);
    SelectFont(a.titleFont);
    SetDrawColorValue(0xFF202040u);
    DrawText(cx + 3, 303, "KESTRIX", 1, 1);  // a shadow under the title
    SetDrawColorValue(0xFF000000u | (uint32_t(200 + Wave(frame, 60.0, 55)) << 16) | 0xC040u);
    DrawText(cx, 300, "KESTRIX", 1, 1);
    SelectFont(a.bodyFont);
    SetDrawColorValue(0xFFE0E0FFu);
    DrawText(cx, 340, "fonts, pictures and sounds from demo.zpk", 1, 0);
    SelectFont(1);  // the engine's default bold Courier
    SetDrawColorValue(0xFF80FF80u);
    DrawText(10, 10, "frame", 0, 0);
    DrawText(10 + GetTextWidth("frame "), 10, std::to_string(frame).c_str(), 0, 0);
    SetDrawColorValue(0xC0FFFFFFu);
    DrawText(10, 28, "Esc\tquits\nSpace\tplays a blip\nM\tmusic on/off\nF12\tscreenshot", 0, 0);
    SelectFont(a.smallFont);
    SetDrawColorValue(0x90FFD040u);
    DrawText(cx, static_cast<int32_t>(GetScreenHeight()) - 16, "half-transparent italic Verdana, centred", 1, 1);
}

void DrawFrame(const Assets& assets, uint32_t frame) {
    ClearScreen();
    DrawImageWrapped(assets.nebula, 0, 0, 0, int32_t(GetScreenHeight()) - int32_t(frame % GetScreenHeight()), 0);
    DrawStarField(frame);
    DrawLineFan(frame);
    DrawOverlappingRectangles(frame);
    DrawBreathingEllipses(frame);
    DrawPictures(assets, frame);
    DrawTexts(assets, frame);
}

// The game's intro video from the pack, stretched over the screen; 0 without one.
uint32_t LoadIntro() {
    uint32_t intro = LoadPackVideo("ZV_VideoIntro.avi");
    SetImageSize(intro, GetScreenWidth(), GetScreenHeight());
    return intro;
}

// One frame of the intro, played as the game plays it; false once it has ended or Return
// skipped it, and the video is freed then.
bool PlayIntro(uint32_t& intro) {
    if (intro == 0) return false;
    if (IsKeyHit(kKeyEnter) || !UpdateVideo(intro)) {
        FreeVideo(intro);
        intro = 0;
        return false;
    }
    DrawVideo(intro, 0, 0);
    return true;
}

void DemoMain() {
    SetGraphicMode(800, 600, 32, 1, 0);
    SetWindowTitle("Kestrix demo");
    SetClearColor(16, 16, 40);
    OpenPack(PackBesideProgram().c_str());
    const Assets assets = LoadAssets();
    SetSoundVolume(assets.hum, 0.3f);
    LoopSound(assets.hum);
    PlaySound(assets.hum);
    uint32_t intro = LoadIntro();
    uint32_t frame = 0;
    ResetTimer();
    while (UpdateFrame()) {
        if (IsKeyHit(kKeyEscape)) break;
        if (IsKeyHit(kKeySpace)) {
            StopSound(assets.blip);
            PlaySound(assets.blip);
        }
        if (IsKeyHit(kKeyM)) {
            if (IsSoundPlaying(assets.hum))
                PauseSound(assets.hum);
            else
                ResumeSound(assets.hum);
        }
        if (IsKeyHit(kKeyF12)) SaveScreenshot("sshot");
        if (!PlayIntro(intro)) DrawFrame(assets, frame++);
        EndFrame();
        WaitFrameTime(kFrameSeconds);
    }
    ClosePack();
}

}  // namespace

int main(int argc, char** argv) { return KestrixMain(argc, argv, DemoMain); }
