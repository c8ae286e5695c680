// Showing the back buffer: an SDL streaming texture on the window's renderer, scaled to fit
// with the aspect kept (black bars), waiting for the display refresh when asked to.

#include <SDL.h>

#include "platform/gfx/device_impl.h"
#include "platform/os/window.h"

namespace gfx {

struct Presenter {
  SDL_Window* window = nullptr;
  uint32_t windowId = 0;
  SDL_Renderer* renderer = nullptr;
  bool ownsRenderer = false;
  SDL_Texture* texture = nullptr;
  uint32_t width = 0, height = 0;
};

Presenter* CreatePresenter(os::Window* window, bool vsync) {
  SDL_Window* sdl = window ? os::SdlWindowOf(window) : nullptr;
  if (!sdl) return nullptr;
  auto* p = new Presenter;
  p->window = sdl;
  p->windowId = SDL_GetWindowID(sdl);
  p->renderer = SDL_GetRenderer(sdl);
  if (!p->renderer) {
    uint32_t flags = vsync ? SDL_RENDERER_PRESENTVSYNC : 0;
    p->renderer = SDL_CreateRenderer(sdl, -1, flags | SDL_RENDERER_ACCELERATED);
    if (!p->renderer) p->renderer = SDL_CreateRenderer(sdl, -1, flags | SDL_RENDERER_SOFTWARE);
    if (!p->renderer) p->renderer = SDL_CreateRenderer(sdl, -1, SDL_RENDERER_SOFTWARE);
    p->ownsRenderer = p->renderer != nullptr;
  }
  if (!p->renderer) {
    // Headless: no way to show pictures; present keeps the front copy only.
    delete p;
    return nullptr;
  }
  return p;
}

void DestroyPresenter(Presenter* p) {
  if (!p) return;
  // The window may already be gone, and SDL destroys its renderer with it.
  bool windowAlive = SDL_GetWindowFromID(p->windowId) == p->window &&
                     SDL_GetRenderer(p->window) == p->renderer;
  if (windowAlive) {
    if (p->texture) SDL_DestroyTexture(p->texture);
    if (p->ownsRenderer) SDL_DestroyRenderer(p->renderer);
  }
  delete p;
}

void PresentPicture(Presenter* p, const uint32_t* argb, uint32_t width, uint32_t height) {
  if (!p || !argb || width == 0 || height == 0) return;
  if (SDL_GetWindowFromID(p->windowId) != p->window) return;
  if (!p->texture || p->width != width || p->height != height) {
    if (p->texture) SDL_DestroyTexture(p->texture);
    p->texture = SDL_CreateTexture(p->renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                   int(width), int(height));
    p->width = width;
    p->height = height;
    if (!p->texture) return;
    SDL_SetTextureBlendMode(p->texture, SDL_BLENDMODE_NONE);
    // Scaled smoothly when the window or screen is larger than the picture.
    SDL_SetTextureScaleMode(p->texture, SDL_ScaleModeLinear);
  }
  SDL_UpdateTexture(p->texture, nullptr, argb, int(width * 4));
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

}  // namespace gfx
