// The renderer path: an SDL streaming texture on the window's renderer, scaled to fit with
// the aspect kept (black bars), waiting for the display refresh when asked to.

#include <SDL.h>

#include <cstring>

#include "platform/gfx/present.h"
#include "platform/os/window.h"

namespace gfx {

struct GpuPresenter {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    bool ownsRenderer = false;
    bool waitsForRefresh = false;
    SDL_Texture* texture = nullptr;
    uint32_t width = 0, height = 0;
    uint32_t format = 0;  // the texture's pixel format
};

namespace {

// OpenGL drawn on the processor: as slow as SDL's own software renderer, and far heavier.
bool SoftwareGl() {
    using GetString = const unsigned char* (*)(unsigned int);
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    if (!getString) return false;
    const unsigned char* name = getString(0x1F01);  // the renderer's name
    if (!name) return false;
    const char* text = reinterpret_cast<const char*>(name);
    for (const char* soft : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer", "lavapipe"})
        if (std::strstr(text, soft)) return true;
    return false;
}

bool SoftwareRenderer(SDL_Renderer* renderer) {
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer, &info) != 0) return true;
    if ((info.flags & SDL_RENDERER_SOFTWARE) || (info.name && std::strcmp(info.name, "software") == 0)) return true;
    return info.name && std::strncmp(info.name, "opengl", 6) == 0 && SoftwareGl();
}

}  // namespace

GpuPresenter* CreateGpuPresenter(SDL_Window* window, bool vsync, bool acceptSoftware) {
    if (!window) return nullptr;
    auto* p = new GpuPresenter;
    p->window = window;
    p->renderer = SDL_GetRenderer(window);
    if (!p->renderer) {
        uint32_t flags = vsync ? SDL_RENDERER_PRESENTVSYNC : 0;
        p->renderer = SDL_CreateRenderer(window, -1, flags | SDL_RENDERER_ACCELERATED);
        if (!p->renderer && acceptSoftware) p->renderer = SDL_CreateRenderer(window, -1, flags | SDL_RENDERER_SOFTWARE);
        if (!p->renderer && acceptSoftware) p->renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
        p->ownsRenderer = p->renderer != nullptr;
    }
    if (p->renderer && !acceptSoftware && SoftwareRenderer(p->renderer)) {
        if (p->ownsRenderer) SDL_DestroyRenderer(p->renderer);
        p->renderer = nullptr;
    }
    if (!p->renderer) {
        delete p;
        return nullptr;
    }
    SDL_RendererInfo info{};
    p->waitsForRefresh = SDL_GetRendererInfo(p->renderer, &info) == 0 && (info.flags & SDL_RENDERER_PRESENTVSYNC);
    return p;
}

void DestroyGpuPresenter(GpuPresenter* p, bool windowAlive) {
    if (!p) return;
    // SDL destroys a renderer with its window: only a live window's renderer is ours to free.
    if (windowAlive && SDL_GetRenderer(p->window) == p->renderer) {
        if (p->texture) SDL_DestroyTexture(p->texture);
        if (p->ownsRenderer) SDL_DestroyRenderer(p->renderer);
    }
    delete p;
}

bool GpuWaitsForRefresh(const GpuPresenter* p) { return p && p->waitsForRefresh; }

void GpuShow(GpuPresenter* p, const PictureRows& picture) {
    uint32_t width = picture.width, height = picture.height;
    // An unused fourth byte is the texture's unused byte: the renderer never reads it.
    uint32_t format = picture.opaque ? SDL_PIXELFORMAT_RGB888 : SDL_PIXELFORMAT_ARGB8888;
    if (!p->texture || p->width != width || p->height != height || p->format != format) {
        if (p->texture) SDL_DestroyTexture(p->texture);
        p->texture = SDL_CreateTexture(p->renderer, format, SDL_TEXTUREACCESS_STREAMING, int(width), int(height));
        p->width = width;
        p->height = height;
        p->format = format;
        if (!p->texture) return;
        SDL_SetTextureBlendMode(p->texture, SDL_BLENDMODE_NONE);
        // Scaled smoothly when the window or screen is larger than the picture.
        SDL_SetTextureScaleMode(p->texture, SDL_ScaleModeLinear);
    }
    SDL_UpdateTexture(p->texture, nullptr, picture.pixels, picture.pitch);
    SDL_SetRenderDrawColor(p->renderer, 0, 0, 0, 255);
    SDL_RenderClear(p->renderer);
    // The same letterbox the window uses to map pointer positions back to picture pixels.
    int outW = 0, outH = 0;
    SDL_GetRendererOutputSize(p->renderer, &outW, &outH);
    os::Letterbox box = os::FitLetterbox(outW, outH, int(width), int(height));
    SDL_Rect dst{box.x, box.y, box.width, box.height};
    SDL_RenderCopy(p->renderer, p->texture, nullptr, &dst);
    SDL_RenderPresent(p->renderer);
}

bool GpuReadPicture(GpuPresenter* p, std::vector<uint32_t>* argb, int* width, int* height) {
    if (!p || !p->texture) return false;
    int w = 0, h = 0;
    if (SDL_GetRendererOutputSize(p->renderer, &w, &h) != 0 || w < 1 || h < 1) return false;
    argb->assign(size_t(w) * h, 0);
    if (SDL_RenderReadPixels(p->renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, argb->data(), w * 4) != 0) return false;
    *width = w;
    *height = h;
    return true;
}

}  // namespace gfx
