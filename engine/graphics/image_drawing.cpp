/*
 * Keeps each image's drawn size, scale, hot spot and tint in its ImageRecord and draws frames as
 * single textured quads. DrawWhole and DrawPart look up the record and frame texture and open the
 * scene. They then place the quad at the position less the hot spot, take texture coordinates from
 * the record's origin and extent, set blend states and call DrawTexturedQuad, turning blending
 * back on after an opaque draw. Tiling and wrapped drawing are built from the public draw calls,
 * so each tile or piece is a separate quad with its own lookup. The getters read the float fields
 * truncated and report 0 for an unknown handle.
 */
#include "engine/graphics/image_drawing.h"

#include "engine/graphics/display_modes.h"
#include "engine/graphics/graphics_state.h"
#include "engine/graphics/image_internal.h"
#include "engine/graphics/image_math.h"
#include "engine/graphics/render_states.h"
#include "engine/graphics/scene.h"

namespace {

// A screen rectangle in whole pixels, plus the texture origin and span it samples.
struct Quad {
    int32_t left, top, right, bottom;
    float u0, v0, du, dv;
};

// Opaque turns blending off and leaves the caller to turn it back on; otherwise the blend factors
// are set. With lowerFilter, a filter setting of 2 drops to 1 and is not put back afterwards.
void SetQuadStates(bool opaque, bool lowerFilter) {
    if (opaque) {
        SetRenderStateCached(gfx::kRsAlphaBlendEnable, 0);
    } else {
        SetRenderStateCached(gfx::kRsDestBlend, gfx::kBlendInvSrcAlpha);
        SetRenderStateCached(gfx::kRsSrcBlend, gfx::kBlendSrcAlpha);
    }
    SetRenderStateCached(gfx::kRsLighting, 0);
    SetSamplerStateCached(gfx::kSampAddressU, gfx::kAddressClamp);
    SetSamplerStateCached(gfx::kSampAddressV, gfx::kAddressClamp);
    if (lowerFilter && gGraphics.textureFilter == 2) SetTextureFilter(1);
}

// The two-triangle strip every image draw sends: bottom-left, top-left, bottom-right,
// top-right.
void DrawQuad(gfx::Texture* texture, const Quad& q, uint32_t colour) {
    DrawTexturedQuad(texture, float(q.left), float(q.top), float(q.right), float(q.bottom), q.u0, q.v0, q.du, q.dv,
                     colour);
}

// Returns before touching the record when FrameTexture gives no texture or there is no device. The
// quad starts at the position less the hot spot: x 100 with hotSpotX 16.5 gives left 83 and, for
// width 32, right 115. Only the blended draw lowers the filter.
void DrawWhole(uint32_t handle, int32_t x, int32_t y, int32_t frame, bool opaque) {
    ImageRecord* image = FindImage(handle);
    gfx::Texture* texture = FrameTexture(image, frame);
    if (!texture || !gGraphics.device) return;
    BeginScene();
    Quad q;
    q.left = TruncToInt(float(x) - image->hotSpotX);
    q.top = TruncToInt(float(y) - image->hotSpotY);
    q.right = TruncToInt(float(q.left) + image->width);
    q.bottom = TruncToInt(float(q.top) + image->height);
    q.u0 = image->uOrigin;
    q.v0 = image->vOrigin;
    q.du = image->uExtent;
    q.dv = image->vExtent;
    SetQuadStates(opaque, !opaque);
    DrawQuad(texture, q, image->color);
    // Blending is turned back on so later blended draws that rely on the cached state find it set.
    if (opaque) SetRenderStateCached(gfx::kRsAlphaBlendEnable, 1);
}

void DrawPart(uint32_t handle, int32_t x, int32_t y, int32_t sx, int32_t sy, int32_t w, int32_t h, int32_t frame,
              bool opaque) {
    ImageRecord* image = FindImage(handle);
    gfx::Texture* texture = FrameTexture(image, frame);
    if (!texture || !gGraphics.device) return;
    BeginScene();
    Quad q;
    q.left = TruncToInt(float(x) - image->hotSpotX);
    q.top = TruncToInt(float(y) - image->hotSpotY);
    // The quad never grows past the image, but the texture span follows the request, so
    // a larger request squeezes the picture.
    float quadWidth = float(uint32_t(w)) < image->width ? float(w) : image->width;
    // A negative w or h becomes a huge unsigned value in these tests, so the quad then takes the
    // image's full size.
    float quadHeight = float(uint32_t(h)) < image->height ? float(h) : image->height;
    q.right = TruncToInt(float(q.left) + quadWidth);
    q.bottom = TruncToInt(float(q.top) + quadHeight);
    // Texture coordinates scale source pixels by the drawn size: width 64 with uExtent 0.5, sx 16
    // and w 32 give u0 0.125 and du 0.25 on a quad 32 wide.
    q.u0 = float(sx) * image->uExtent / image->width;
    q.v0 = float(sy) * image->vExtent / image->height;
    q.du = float(w) / image->width * image->uExtent;
    q.dv = float(h) / image->height * image->vExtent;
    SetQuadStates(opaque, false);
    DrawQuad(texture, q, image->color);
    if (opaque) SetRenderStateCached(gfx::kRsAlphaBlendEnable, 1);
}

// Offsets are reduced with the C++ remainder, which keeps their sign. The loops run one past the
// rounded-up counts to cover the strip the offset exposes: screen 640, w 100 and ox 30 give
// columns 7 and eight tiles at x -30 up to 670.
void Tile(uint32_t handle, int32_t ox, int32_t oy, int32_t frame, bool opaque) {
    int32_t w = GetImageWidth(handle), h = GetImageHeight(handle);
    if (w <= 0 || h <= 0) return;
    ox %= w;
    oy %= h;
    int64_t columns = (int64_t(GetScreenWidth()) + w - 1) / w;
    int64_t rows = (int64_t(GetScreenHeight()) + h - 1) / h;
    for (int64_t i = 0; i <= rows; ++i)
        for (int64_t j = 0; j <= columns; ++j) {
            int32_t x = int32_t(w * j - ox), y = int32_t(h * i - oy);
            if (opaque)
                DrawImageOpaque(handle, x, y, frame);
            else
                DrawImage(handle, x, y, frame);
        }
}

// The wrap loops of the scrolling background, done with a remainder: below zero ends in
// [0, size), above size ends in (0, size].
int32_t Wrap(int32_t offset, int32_t size) {
    // Works in 64 bits so o + s and o - 1 cannot overflow; size must be positive, which the caller
    // checks. With size 100, -30 gives 70, 250 gives 50 and 200 gives 100, while 0 to 100 are
    // returned as they are.
    int64_t o = offset, s = size;
    if (o < 0) return int32_t(((o % s) + s) % s);
    if (o > s) return int32_t((o - 1) % s + 1);
    return offset;
}

// A size or hot-spot coordinate as the whole number the API reports; 0 for a bad handle.
int32_t TruncatedValue(uint32_t handle, float ImageRecord::*value) {
    const ImageRecord* image = FindImage(handle);
    return image ? TruncToInt(image->*value) : 0;
}

}  // namespace

// Vertices are pre-transformed, with z 0 and rhw 1, and v0 + dv on the bottom edge. device must be
// non-null, which the draw helpers check first. The texture is unbound afterwards so stage 0 keeps
// no reference between draws.
void DrawTexturedQuad(gfx::Texture* texture, float left, float top, float right, float bottom, float u0, float v0,
                      float du, float dv, uint32_t colour) {
    const gfx::TLVertex v[4] = {
        {left, bottom, 0.0f, 1.0f, colour, u0, v0 + dv},
        {left, top, 0.0f, 1.0f, colour, u0, v0},
        {right, bottom, 0.0f, 1.0f, colour, u0 + du, v0 + dv},
        {right, top, 0.0f, 1.0f, colour, u0 + du, v0},
    };
    gfx::Device* device = gGraphics.device;
    device->SetTexture(0, texture);
    device->SetFVF(gfx::kFvfTLVertex);
    device->DrawPrimitiveUP(gfx::kTriangleStrip, 2, v, sizeof(gfx::TLVertex));
    device->SetTexture(0, nullptr);
}

void SetImageSize(uint32_t handle, uint32_t width, uint32_t height) {
    ImageRecord* image = FindImage(handle);
    if (!image) return;
    image->width = float(width);
    image->height = float(height);
    // Scale is drawn size over picture size: a 64-wide picture set to 128 gets xScale 2.
    image->xScale = image->width / image->sourceWidth;
    image->yScale = image->height / image->sourceHeight;
}

void ScaleImage(uint32_t handle, float sx, float sy) {
    ImageRecord* image = FindImage(handle);
    if (!image) return;
    // Width and height are multiplied in place, so 64 with sx 2 becomes 128, while xScale and
    // yScale are set to sx and sy as given.
    image->width *= sx;
    image->height *= sy;
    image->xScale = sx;
    image->yScale = sy;
}

int32_t GetImageWidth(uint32_t handle) { return TruncatedValue(handle, &ImageRecord::width); }

int32_t GetImageHeight(uint32_t handle) { return TruncatedValue(handle, &ImageRecord::height); }

void SetImageHotSpot(uint32_t handle, int32_t x, int32_t y) {
    if (ImageRecord* image = FindImage(handle)) {
        image->hotSpotX = float(x);
        image->hotSpotY = float(y);
    }
}

void CenterImageHotSpot(uint32_t handle) {
    if (ImageRecord* image = FindImage(handle)) {
        // Uses the drawn size, so a 33-pixel width gives 16.5, which GetImageHotSpotX reports as
        // 16.
        image->hotSpotX = image->width / 2;
        image->hotSpotY = image->height / 2;
    }
}

int32_t GetImageHotSpotX(uint32_t handle) { return TruncatedValue(handle, &ImageRecord::hotSpotX); }

int32_t GetImageHotSpotY(uint32_t handle) { return TruncatedValue(handle, &ImageRecord::hotSpotY); }

void SetImageColor(uint32_t handle, uint8_t r, uint8_t g, uint8_t b) {
    // Keeps the alpha byte and replaces the rest: 0x80FFFFFF with r 255, g 0, b 0 becomes
    // 0x80FF0000.
    if (ImageRecord* image = FindImage(handle))
        image->color = (image->color & 0xFF000000u) | uint32_t(r) << 16 | uint32_t(g) << 8 | b;
}

void SetImageAlpha(uint32_t handle, uint32_t alpha) {
    // Only the low byte counts, so 300 gives alpha 44; the colour bits are kept.
    if (ImageRecord* image = FindImage(handle)) image->color = (alpha & 0xFF) << 24 | (image->color & 0x00FFFFFFu);
}

void DrawImage(uint32_t handle, int32_t x, int32_t y, int32_t frame) { DrawWhole(handle, x, y, frame, false); }
void DrawImageOpaque(uint32_t handle, int32_t x, int32_t y, int32_t frame) { DrawWhole(handle, x, y, frame, true); }

void DrawImagePart(uint32_t handle, int32_t x, int32_t y, int32_t sx, int32_t sy, int32_t w, int32_t h, int32_t frame) {
    DrawPart(handle, x, y, sx, sy, w, h, frame, false);
}

void DrawImagePartOpaque(uint32_t handle, int32_t x, int32_t y, int32_t sx, int32_t sy, int32_t w, int32_t h,
                         int32_t frame) {
    DrawPart(handle, x, y, sx, sy, w, h, frame, true);
}

void TileImage(uint32_t handle, int32_t ox, int32_t oy, int32_t frame) { Tile(handle, ox, oy, frame, false); }
void TileImageOpaque(uint32_t handle, int32_t ox, int32_t oy, int32_t frame) { Tile(handle, ox, oy, frame, true); }

void DrawImageWrapped(uint32_t handle, int32_t x, int32_t y, int32_t ox, int32_t oy, int32_t frame) {
    // Zero offsets draw the frame as it is.
    if (ox == 0 && oy == 0) {
        DrawImage(handle, x, y, frame);
        return;
    }
    const int32_t W = GetImageWidth(handle), H = GetImageHeight(handle);
    if (W <= 0 || H <= 0) return;
    // After wrapping, the offsets lie between 0 and the size.
    ox = Wrap(ox, W);
    oy = Wrap(oy, H);
    if (ox != 0 && oy == 0) {
        // Horizontal case, with W 100 and ox 30: source columns from 70 onward, 31 wide, go to x,
        // then columns 0 to 70 go to x + 30, so the first piece overlaps the second by one column.
        DrawImagePart(handle, x, y, W - ox, 0, ox + 1, H, frame);
        DrawImagePart(handle, x + ox, y, 0, 0, W - ox, H, frame);
    } else if (oy != 0 && ox == 0) {
        // The vertical case does the same with rows.
        DrawImagePart(handle, x, y, 0, H - oy, W, oy + 1, frame);
        DrawImagePart(handle, x, y + oy, 0, 0, W, H - oy, frame);
    } else {
        // With both offsets the picture splits into four pieces. The bottom rows' left part goes
        // to the top right, the right columns' top part to the bottom left, the bottom-right
        // corner to the top left, and the top-left part to (x + ox, y + oy).
        DrawImagePart(handle, x + ox, y, 0, H - oy, W - ox, oy + 1, frame);
        DrawImagePart(handle, x, y + oy, W - ox, 0, ox + 1, H - oy, frame);
        DrawImagePart(handle, x, y, W - ox, H - oy, ox + 1, oy + 1, frame);
        DrawImagePart(handle, x + ox, y + oy, 0, 0, W - ox, H - oy, frame);
    }
}
