// The 3D draws: vertices fetched and processed once each, primitives assembled from the
// index list, clipped, culled and rasterised. Indices naming vertices that are not there
// and vertices with values out of range drop their primitives, nothing else.

#include <algorithm>
#include <cstring>
#include <iterator>
#include <limits>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

#include "platform/gfx/pipeline3d/draw_queue3d.h"

namespace gfx {

namespace {

thread_local std::vector<CachedVertex> tVertices;
constexpr size_t kMaxCachedVertices = size_t(1) << 20;
thread_local std::vector<uint8_t> tDone;
constexpr size_t kMinSharedVertices = 2048;
constexpr uint32_t kMinSharedPrimitivesSetUp = 2048;

test::DrawObserver3D gDrawObserver;

}  // namespace

uint32_t VerticesNeeded(uint32_t type, uint32_t count) {
    switch (type) {
    case kPointList: return count;
    case kLineList: return 2 * count;
    case kLineStrip: return count + 1;
    case kTriangleList: return 3 * count;
    default: return count + 2;  // strips and fans
    }
}

bool MakeSetup3D(Device::Impl& d, Setup3D* s) {
    if (!PrepareDraw(d, &s->draw)) return false;
    s->blend = s->draw.blend;
    s->blend.alphaTest = false;
    ClassifyBlend(&s->blend);
    const Target& t = s->draw.target;
    s->depth = nullptr;
    bool zEnable = d.rs[kRsZEnable] != 0;
    if (zEnable && d.depthTarget) {
        SurfaceStore* ds = d.depthTarget->Store();
        // A depth buffer smaller than the area drawn is not used at all.
        if (ds->pixels && ds->format == kFormatD16 && int64_t(ds->width) >= t.right &&
            int64_t(ds->height) >= t.bottom) {
            s->depth = reinterpret_cast<uint16_t*>(ds->pixels);
            s->depthPitch = ds->pitch / 2;
        }
    }
    s->depthTest = s->depth != nullptr;
    s->depthWrite = s->depth != nullptr && d.rs[kRsZWriteEnable] != 0;
    s->depthFunc = d.rs[kRsZFunc];
    s->vp = ViewportMap::Of(d.viewport);
    s->fill = d.rs[kRsFillMode];
    s->specular = d.rs[kRsSpecularEnable] != 0;
    for (int i = 0; i < s->draw.stageCount; ++i) {
        s->texSetOfStage[i] = std::min(i, kTexSets3D - 1);
        MipChain& mc = s->mips[i];
        mc = MipChain{};
        const Stage& st = s->draw.stages[i];
        if (!st.usesTexture) continue;
        Texture::Impl* tex = d.textures[i]->impl();
        int levels = std::min<int>(int(tex->stores.size()), 16);
        for (int l = 0; l < levels; ++l) {
            SurfaceStore* store = tex->stores[size_t(l)];
            int32_t stride = 0;
            const uint32_t* texels = store->Texels(&stride);
            if (!texels) break;
            Sampler sm = st.sampler;
            sm.texels = texels;
            sm.stride = stride;
            sm.width = int32_t(store->width);
            sm.height = int32_t(store->height);
            mc.levels[mc.count++] = sm;
        }
        if (mc.count == 0) {
            mc.levels[mc.count++] = st.sampler;
        }
        uint32_t mipFilter = d.ss[i][kSampMipFilter];
        mc.mipmapped = mipFilter != kFilterNone && mc.count > 1;
        mc.firstLevel = mc.mipmapped ? int(std::min<uint32_t>(d.ss[i][kSampMaxMipLevel], uint32_t(mc.count - 1))) : 0;
        std::memcpy(&mc.lodBias, &d.ss[i][kSampMipMapLodBias], 4);
        if (!(mc.lodBias > -16.0f && mc.lodBias < 16.0f)) mc.lodBias = 0.0f;
        // Every level of a power-of-two texture is one too (down to 1 x 1).
        auto pow2 = [](int32_t n) { return n > 0 && (n & (n - 1)) == 0; };
        mc.masked = st.sampler.addressU == kAddressWrap && st.sampler.addressV == kAddressWrap &&
                    pow2(mc.levels[0].width) && pow2(mc.levels[0].height);
        mc.lodNeeded =
            mc.mipmapped || (st.sampler.minFilter >= kFilterLinear) != (st.sampler.magFilter >= kFilterLinear);
    }
    PlanSpans3D(s);
    return true;
}

namespace {

// Solid triangles drawn at once, on the rows given.
struct DrawNow {
    const Setup3D& s;
    RowShare rows;

    void Kept(const CachedVertex& a, const CachedVertex& b, const CachedVertex& c) {
        RasteriseTriangle3D(s, rows, a.screen, b.screen, c.screen);
    }
    // A clipped triangle's pieces, fanned out from the first vertex.
    void Fan(const ScreenVertex* sv, int n) {
        for (int i = 1; i + 1 < n; ++i) RasteriseTriangle3D(s, rows, sv[0], sv[i], sv[i + 1]);
    }
};

// Solid triangles recorded in a queued draw, each in the bins of the shares whose rows it
// may draw on.
struct Record {
    QueuedDraw3D& q;
    QueuedDraw3D::Part& part;
    int shares;

    void Kept(const CachedVertex& a, const CachedVertex& b, const CachedVertex& c) {
        const CachedVertex* cache = q.cache.data();
        Add(uint32_t(&a - cache), uint32_t(&b - cache), uint32_t(&c - cache), a.screen, b.screen, c.screen);
    }
    void Fan(const ScreenVertex* sv, int n) {
        const uint32_t first = uint32_t(q.cache.size() + part.extra.size());
        part.extra.insert(part.extra.end(), sv, sv + n);
        for (int i = 1; i + 1 < n; ++i)
            Add(first, first + uint32_t(i), first + uint32_t(i) + 1, sv[0], sv[i], sv[i + 1]);
    }

    void Add(uint32_t ia, uint32_t ib, uint32_t ic, const ScreenVertex& a, const ScreenVertex& b,
             const ScreenVertex& c) {
        // The rows the rasteriser would visit: pixel centres within the vertices' span and
        // the target.
        const Target& t = q.setup.draw.target;
        int64_t minY = std::min({a.snappedY, b.snappedY, c.snappedY});
        int64_t maxY = std::max({a.snappedY, b.snappedY, c.snappedY});
        int64_t y0 = std::max<int64_t>(t.top, CeilPixel(minY)), y1 = std::min<int64_t>(t.bottom - 1, FloorPixel(maxY));
        if (y0 > y1) return;
        const uint32_t index = uint32_t(part.corners.size() / 3);
        part.corners.insert(part.corners.end(), {ia, ib, ic});
        const int64_t firstBand = y0 >> RowShare::kBandShift, lastBand = y1 >> RowShare::kBandShift;
        if (lastBand - firstBand + 1 >= shares) {
            for (int share = 0; share < shares; ++share) part.bins[share].push_back(index);
            return;
        }
        for (int64_t band = firstBand; band <= lastBand; ++band)
            part.bins[RowShare::OfBand(band, shares)].push_back(index);
    }
};

template <class Out>
struct Assembler {
    const Setup3D& s;
    RowShare rows;  // for lines and points, drawn at once
    bool wireframe, points;
    Out& out;

    [[gnu::always_inline]] void Triangle(const CachedVertex& va, const CachedVertex& vb, const CachedVertex& vc) {
        // Wholly inside (a missing or bad vertex has every out-code bit set): the screen
        // vertices are the cached ones.
        if ((va.outCode | vb.outCode | vc.outCode) == 0 && !wireframe && !points) {
            // Culled ones (a good part of a hilly terrain) go no further.
            if (!CulledTriangle(s, va.screen, vb.screen, vc.screen)) out.Kept(va, vb, vc);
            return;
        }
        Clipped(va, vb, vc);
    }

    void Clipped(const CachedVertex& va, const CachedVertex& vb, const CachedVertex& vc) {
        const ClipVertex &a = va.clip, &b = vb.clip, &c = vc.clip;
        if (!a.ok || !b.ok || !c.ok) return;
        uint32_t ca = va.outCode, cb = vb.outCode, cc = vc.outCode;
        if (ca & cb & cc) return;  // all outside one plane
        ClipVertex poly[16] = {a, b, c};
        bool edge[16] = {true, true, true};
        int n = 3;
        if (ca | cb | cc) n = ClipPolygon(poly, edge, 3, 16);
        if (n < 3) return;
        ScreenVertex sv[16];
        for (int i = 0; i < n; ++i) ToScreen(s, poly[i], &sv[i]);
        // Every piece of a clipped triangle turns the same way: the first decides culling.
        bool culled = true;
        for (int i = 1; i + 1 < n && culled; ++i) culled = CulledTriangle(s, sv[0], sv[i], sv[i + 1]);
        if (culled) return;
        if (points) {
            for (int i = 0; i < n; ++i)
                if (edge[i] || edge[(i + n - 1) % n]) RasterisePoint3D(s, rows, sv[i]);
            return;
        }
        if (wireframe) {
            for (int i = 0; i < n; ++i)
                if (edge[i]) RasteriseLine3D(s, rows, sv[i], sv[(i + 1) % n], false);
            return;
        }
        out.Fan(sv, n);
    }

    void Line(const CachedVertex& va, const CachedVertex& vb, bool lastPixel) {
        ClipVertex a = va.clip, b = vb.clip;
        if (!a.ok || !b.ok) return;
        // Parametric clip of the segment against every plane.
        ClipVertex poly[16] = {a, b, a};
        bool edge[16] = {true, true, true};
        uint32_t ca = OutCode(a), cb = OutCode(b);
        if (ca & cb) return;
        if (ca | cb) {
            // A degenerate triangle a, b, b clips to the segment's inside part.
            poly[2] = b;
            int n = ClipPolygon(poly, edge, 3, 16);
            if (n < 2) return;
            // The clipped polygon's extreme points along the segment are its ends.
            float best0 = 1e30f, best1 = -1e30f;
            int i0 = 0, i1 = 0;
            float dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z, dw = b.w - a.w;
            for (int i = 0; i < n; ++i) {
                float t =
                    (poly[i].x - a.x) * dx + (poly[i].y - a.y) * dy + (poly[i].z - a.z) * dz + (poly[i].w - a.w) * dw;
                if (t < best0) best0 = t, i0 = i;
                if (t > best1) best1 = t, i1 = i;
            }
            if (cb) lastPixel = false;
            a = poly[i0];
            b = poly[i1];
        }
        RasteriseLine3D(s, rows, ToScreen(s, a), ToScreen(s, b), lastPixel);
    }

    void Point(const CachedVertex& v) {
        if (!v.clip.ok || v.outCode) return;
        RasterisePoint3D(s, rows, v.screen);
    }
};

// The stores a draw with the device's present states would write and sample.
struct DrawStores {
    const SurfaceStore* written[2] = {};
    const SurfaceStore* read[kTextureStageCount * 16] = {};
    int readCount = 0;
    // Every level listed: one with more levels is never recorded beside a draw into them.
    bool complete = true;

    explicit DrawStores(const Device::Impl& d) {
        if (d.renderTarget) written[0] = d.renderTarget->Store();
        if (d.depthTarget) written[1] = d.depthTarget->Store();
        for (Texture* tex : d.textures) {
            if (!tex) continue;
            for (SurfaceStore* store : tex->impl()->stores) {
                if (readCount == int(std::size(read))) {
                    complete = false;
                    return;
                }
                read[readCount++] = store;
            }
        }
    }
};

// The least and the greatest of n indices as stored: a loop the compiler turns into vector
// minima and maxima, three to four times faster than checking each index in turn.
template <class T>
std::pair<uint32_t, uint32_t> RawIndexRange(const uint8_t* data, uint32_t n) {
    T least = std::numeric_limits<T>::max(), most = 0;
    for (uint32_t i = 0; i < n; ++i) {
        T v;
        std::memcpy(&v, data + size_t(i) * sizeof(T), sizeof(T));
        least = v < least ? v : least;
        most = v > most ? v : most;
    }
    return {least, most};
}

}  // namespace

void Draw3D(Device::Impl& d, const VertexLayout& layout, uint32_t type, uint32_t count, const VertexSource& vsrc,
            const IndexSource& isrc) {
    if (gDrawObserver) gDrawObserver(d, layout, type, count, vsrc, isrc);
    uint32_t needed = VerticesNeeded(type, count);
    uint32_t available = isrc.data ? std::min(needed, isrc.count) : needed;

    auto indexAt = [&](uint32_t i) -> int64_t {
        if (!isrc.data) return int64_t(isrc.first) + i;
        uint32_t raw;
        if (isrc.wide) {
            std::memcpy(&raw, isrc.data + size_t(i) * 4, 4);
        } else {
            uint16_t r16;
            std::memcpy(&r16, isrc.data + size_t(i) * 2, 2);
            raw = r16;
        }
        return isrc.base + int64_t(raw);
    };
    // The vertices in use, processed once each on first use. When every index names a
    // vertex, as in any sound mesh, their range is that of the raw indices.
    int64_t lo = INT64_MAX, hi = -1;
    if (isrc.data && available > 0) {
        const auto [least, most] =
            isrc.wide ? RawIndexRange<uint32_t>(isrc.data, available) : RawIndexRange<uint16_t>(isrc.data, available);
        if (isrc.base + int64_t(least) >= 0 && isrc.base + int64_t(most) < int64_t(vsrc.count)) {
            lo = isrc.base + int64_t(least);
            hi = isrc.base + int64_t(most);
        }
    }
    if (hi < lo)
        for (uint32_t i = 0; i < available; ++i) {
            int64_t v = indexAt(i);
            if (v < 0 || v >= int64_t(vsrc.count)) continue;
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
    if (hi < lo) return;
    size_t span = size_t(hi - lo + 1);
    // Indices scattered over a huge range are processed at each use instead of cached, so
    // a few wild indices cannot claim gigabytes.
    bool cached = span <= kMaxCachedVertices;

    // Solid triangles whose indices use their range well are recorded for the worker
    // threads, which start with the first such draw of some size; everything else is
    // drawn at once, after what is recorded.
    const int threads = Threads3D();
    const bool triangles = type == kTriangleList || type == kTriangleStrip || type == kTriangleFan;
    const bool deferrable = threads > 1 && cached && span <= size_t(available) && triangles &&
                            d.rs[kRsFillMode] == kFillSolid;
    if (d.queue3D && d.queue3D->Threads() != threads && threads > 1) d.queue3D.reset();
    if (deferrable && !d.queue3D && count >= MinSharedPrimitives3D()) d.queue3D.reset(new DrawQueue3D(threads));
    DrawQueue3D* const queue = deferrable ? d.queue3D.get() : nullptr;
    std::optional<DrawStores> stores;  // looked at only beside recorded draws
    if (queue) stores.emplace(d);
    std::optional<Setup3D> own;  // a draw made at once: its set-up on the stack
    Setup3D* setup = nullptr;
    QueuedDraw3D* recorded = nullptr;
    CachedVertex* cache = nullptr;
    if (queue && stores->complete) {
        // A draw sampling what a recorded one draws, or drawing what one samples, waits.
        if (queue->Conflicts(stores->written, 2, stores->read, stores->readCount)) queue->Finish();
        QueuedDraw3D& q = queue->Next();
        recorded = &q;
        std::destroy_at(&q.setup);
        std::construct_at(&q.setup);
        setup = &q.setup;
        q.cache.resize(span);
        q.screen.resize(span);
        cache = q.cache.data();
    } else {
        if (d.queue3D) d.queue3D->Finish();
        setup = &own.emplace();
    }
    Setup3D& s = *setup;
    if (!MakeSetup3D(d, &s)) return;
    const bool record = recorded != nullptr;
    VertexSetup vs;
    MakeVertexSetup(d, layout, &vs);
    // Simple vertices on one thread (strips, meshes) are processed up front too: the
    // assembly below then only looks them up.
    const bool upFront = record || (cached && vs.simple && span <= size_t(available));
    if (!record && cached) {
        if (tVertices.size() < span) tVertices.resize(span);
        if (!upFront) tDone.assign(span, 0);
        cache = tVertices.data();
    }
    // Vertex v processed into cv: clip-space values, out-code and, when inside, the screen.
    auto process = [&](size_t v, CachedVertex& cv) {
        const uint8_t* p1 = layout.tweened ? vsrc.data[1] + v * vsrc.stride[1] : nullptr;
        ProcessVertex(vs, vsrc.data[0] + v * vsrc.stride[0], p1, &cv.clip);
        cv.outCode = cv.clip.ok ? OutCode(cv.clip) : ~0u;
        if (cv.outCode == 0) ToScreen(s, cv.clip, &cv.screen);
    };
    auto processRange = [&](size_t from, size_t to) {
        for (size_t k = from; k < to; ++k) process(size_t(lo) + k, cache[k]);
        if (record)
            for (size_t k = from; k < to; ++k) recorded->screen[k] = cache[k].screen;
    };
    CachedVertex ring[4];
    uint32_t ringNext = 0;
    static const CachedVertex kMissing = [] {
        CachedVertex v{};
        v.clip.ok = false;
        v.outCode = ~0u;
        return v;
    }();
    auto vertex = [&](uint32_t i) -> const CachedVertex& {
        if (i >= available) return kMissing;
        int64_t v = indexAt(i);
        if (v < lo || v > hi) return kMissing;
        size_t k = size_t(v - lo);
        if (upFront) return cache[k];
        if (!cached || !tDone[k]) {
            CachedVertex& cv = cached ? cache[k] : ring[ringNext++ & 3];
            process(size_t(v), cv);
            if (!cached) return cv;
            tDone[k] = 1;
        }
        return cache[k];
    };

    // Primitives `from` to `to` - 1 of the draw in order, to `out`.
    auto assemble = [&](auto& out, uint32_t from, uint32_t to) {
        Assembler<std::remove_reference_t<decltype(out)>> as{s, RowShare{}, s.fill == kFillWireframe,
                                                              s.fill == kFillPoint, out};
        switch (type) {
        case kTriangleList:
            for (uint32_t i = from; i < to; ++i) as.Triangle(vertex(3 * i), vertex(3 * i + 1), vertex(3 * i + 2));
            break;
        case kTriangleStrip: {
            // Each triangle shares two vertices with the one before: only the third is fetched.
            // (A reference stays good for the whole draw: cached vertices are not moved, and
            // the ring of uncached ones holds the last four.)
            auto strip = [&](auto&& fetch) {
                const CachedVertex* first = from < to ? &fetch(from) : nullptr;
                const CachedVertex* second = from < to ? &fetch(from + 1) : nullptr;
                for (uint32_t i = from; i < to; ++i) {
                    const CachedVertex* third = &fetch(i + 2);
                    // Odd triangles are turned round so that the whole strip keeps one winding.
                    if (i & 1)
                        as.Triangle(*second, *first, *third);
                    else
                        as.Triangle(*first, *second, *third);
                    first = second;
                    second = third;
                }
            };
            if (upFront && isrc.data && !isrc.wide) {
                // Processed up front and named by 16-bit indices (terrain patches): a look-up.
                strip([&](uint32_t i) -> const CachedVertex& {
                    if (i >= available) return kMissing;
                    uint16_t raw;
                    std::memcpy(&raw, isrc.data + size_t(i) * 2, 2);
                    int64_t v = isrc.base + raw;
                    return v < lo || v > hi ? kMissing : cache[size_t(v - lo)];
                });
            } else {
                strip(vertex);
            }
            break;
        }
        case kTriangleFan:
            for (uint32_t i = from; i < to; ++i) as.Triangle(vertex(0), vertex(i + 1), vertex(i + 2));
            break;
        case kLineList:
            for (uint32_t i = from; i < to; ++i) as.Line(vertex(2 * i), vertex(2 * i + 1), s.draw.lastPixel);
            break;
        case kLineStrip:
            for (uint32_t i = from; i < to; ++i) as.Line(vertex(i), vertex(i + 1), s.draw.lastPixel && i + 1 == count);
            break;
        case kPointList:
            for (uint32_t i = from; i < to; ++i) as.Point(vertex(i));
            break;
        default: break;
        }
    };

    if (record) {
        // Many vertices are processed in parts by every thread; a few, by the caller alone.
        // A few parts a thread, so that a worker still busy or not yet awake when they are
        // handed out takes its share of what is left.
        const int vertexParts = std::min<int>(4 * threads, 64);
        if (span >= kMinSharedVertices)
            queue->Split(vertexParts, [&](int part) {
                processRange(span * size_t(part) / size_t(vertexParts), span * size_t(part + 1) / size_t(vertexParts));
            });
        else
            processRange(0, span);
        // So are the triangles of many primitives, in runs of them kept apart.
        const int parts = count >= kMinSharedPrimitivesSetUp ? std::min(4 * threads, QueuedDraw3D::kMaxParts) : 1;
        recorded->partCount = parts;
        queue->Split(parts, [&](int part) {
            Record out{*recorded, recorded->parts[part], queue->Shares()};
            assemble(out, uint32_t(uint64_t(count) * uint32_t(part) / uint32_t(parts)),
                      uint32_t(uint64_t(count) * uint32_t(part + 1) / uint32_t(parts)));
        });
        queue->Publish(stores->written, 2, stores->read, stores->readCount);
    } else {
        if (upFront) processRange(0, span);
        DrawNow out{s, RowShare{}};
        assemble(out, 0, count);
        FinishTriangles3D();
    }
    ++d.renderTarget->Store()->version;
    if (s.depthWrite) ++d.depthTarget->Store()->version;
}

namespace test {
void ObserveDraws3D(DrawObserver3D observer) { gDrawObserver = std::move(observer); }
}  // namespace test

}  // namespace gfx
