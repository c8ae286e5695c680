#include "engine/graphics/primitives.h"

#include "engine/graphics/graphics_state.h"
#include "engine/graphics/render_states.h"
#include "engine/graphics/scene.h"

namespace {

gfx::TLVertex Vertex(int64_t x, int64_t y) {
    return gfx::TLVertex{float(x), float(y), 0.0f, 1.0f, gGraphics.drawColor, 0.0f, 0.0f};
}

// The common preamble of every primitive; null when there is no device to draw on.
gfx::Device* PrepareUntextured() {
    BeginScene();
    gfx::Device* device = gGraphics.device;
    if (!device) return nullptr;
    SetRenderStateCached(gfx::kRsLighting, 0);
    device->SetTexture(0, nullptr);
    device->SetFVF(gfx::kFvfTLVertex);
    return device;
}

void Draw(uint32_t type, uint32_t primitives, const gfx::TLVertex* vertices) {
    if (gfx::Device* device = PrepareUntextured()) {
        device->DrawPrimitiveUP(type, primitives, vertices, sizeof(gfx::TLVertex));
    }
}

struct EllipseCentre {
    int64_t cx, cy;

    // The point (a, b) reflected into all four quadrants, each pixel once.
    void Plot4(int64_t a, int64_t b) const {
        Point(cx + a, cy + b);
        if (a != 0) Point(cx - a, cy + b);
        if (b != 0) {
            Point(cx + a, cy - b);
            if (a != 0) Point(cx - a, cy - b);
        }
    }
    void Span(int64_t a, int64_t b) const {
        DrawLine(int32_t(cx - a), int32_t(cy + b), int32_t(cx + a), int32_t(cy + b));
    }
    static void Point(int64_t x, int64_t y) { DrawPoint(int32_t(x), int32_t(y)); }
};

// The walks run in 64 bits so that no product of a coordinate and a radius can overflow.
// Both outline walks trace one octant pair with a fixed-point (6 fraction bits) rotation,
// mirrored by Plot4; the filled walks emit horizontal spans, each row once.
// A tall ellipse is the wide walk along the other axis, each point plotted with x and y
// swapped.
void Outline(const EllipseCentre& e, int64_t major, int64_t minor, bool tall) {
    auto plot = [&](int64_t along, int64_t across) {
        if (tall)
            e.Plot4(across, along);
        else
            e.Plot4(along, across);
    };
    int64_t ix = 0, iy = major * 64;
    int64_t oh = 0xFFFF, ok = 0xFFFF, oi = 0xFFFF, oj = 0xFFFF;
    int64_t h, i;
    do {
        h = (ix + 32) >> 6;
        i = (iy + 32) >> 6;
        int64_t j = h * minor / major;
        int64_t k = i * minor / major;
        if ((h != oh || k != ok) && h < oi) plot(h, k);
        if ((i != oi || j != oj) && h < i) plot(i, j);
        ix += iy / major;
        iy -= ix / major;
        oh = h;
        ok = k;
        oi = i;
        oj = j;
    } while (h < i);
}

void FilledWide(const EllipseCentre& e, int64_t rx, int64_t ry) {
    int64_t a = rx, b = 0, bLast = -1, bTop = 0xFFFF, q = 0, d = ry;
    int64_t ix = 0, iy = rx * 64;
    for (;;) {
        if (bLast < b && b < bTop) {
            e.Span(a, b);
            if (b != 0) e.Span(a, -b);
            bLast = b;
        }
        ix += iy / rx;
        int64_t v = (ix + 32) >> 6;
        b = ry * v / rx;
        iy -= ix / rx;
        int64_t wv = (iy + 32) >> 6;
        int64_t eRow = ry * wv / rx;
        if (d < bTop && bLast < d) {
            e.Span(q, d);
            e.Span(q, -d);
            bTop = d;
        }
        if (q >= a) break;
        a = wv;
        q = v;
        d = eRow;
    }
}

void FilledTall(const EllipseCentre& e, int64_t rx, int64_t ry) {
    int64_t a = ry, b = 0, bLast = -1, bTop = 0xFFFF, q = 0, t = rx;
    int64_t ix = 0, iy = ry * 64;
    for (;;) {
        if (bLast < b && b < bTop) {
            e.Span(t, b);
            if (b != 0) e.Span(t, -b);
            bLast = b;
        }
        ix += iy / ry;
        int64_t v = (ix + 32) >> 6;
        int64_t eHalf = rx * v / ry;
        iy -= ix / ry;
        int64_t wv = (iy + 32) >> 6;
        t = rx * wv / ry;
        if (a < bTop && bLast < a) {
            e.Span(q, a);
            e.Span(q, -a);
            bTop = a;
        }
        if (b >= a) break;
        a = wv;
        q = eHalf;
        b = v;
    }
}

}  // namespace

void DrawPoint(int32_t x, int32_t y) {
    gfx::TLVertex v = Vertex(x, y);
    Draw(gfx::kPointList, 1, &v);
}

void DrawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    gfx::TLVertex v[2] = {Vertex(x1, y1), Vertex(x2, y2)};
    Draw(gfx::kLineList, 1, v);
}

void DrawRectangle(int32_t x, int32_t y, int32_t width, int32_t height, uint8_t filled) {
    // In 64 bits: a box reaching past the 32-bit range is clipped, not wrapped around.
    int64_t x2 = int64_t(x) + width - 1;
    int64_t y2 = int64_t(y) + height - 1;
    if (filled) {
        gfx::TLVertex v[4] = {Vertex(x, y2), Vertex(x, y), Vertex(x2, y2), Vertex(x2, y)};
        Draw(gfx::kTriangleStrip, 2, v);
    } else {
        gfx::TLVertex v[5] = {Vertex(x, y), Vertex(x2, y), Vertex(x2, y2), Vertex(x, y2), Vertex(x, y)};
        Draw(gfx::kLineStrip, 4, v);
    }
}

void DrawEllipse(int32_t x, int32_t y, int32_t width, int32_t height, uint8_t filled) {
    // A negative size would halve to a radius of about a billion pixels: the walk would
    // plot for minutes, almost all of it off screen. Nothing is drawn instead.
    if (width < 0 || height < 0) return;
    int64_t rx = width / 2;
    int64_t ry = height / 2;
    EllipseCentre e{int64_t(x) + rx, int64_t(y) + ry};
    if (width < 2) rx = 1;
    if (height < 2) ry = 1;
    if (filled) {
        if (ry < rx)
            FilledWide(e, rx, ry);
        else
            FilledTall(e, rx, ry);
    } else {
        if (ry < rx)
            Outline(e, rx, ry, false);
        else
            Outline(e, ry, rx, true);
    }
}
