/*
 * Record captures one frame by installing a draw observer on the 3D pipeline, running the caller's
 * frame function, then removing the observer. Each accepted draw becomes a CapturedDraw that owns
 * its copied vertex bytes, its resolved indices and its raw state values, while textures are
 * stored once each in CapturedFrame::textures and referred to by index. ToBytes and FromBytes walk
 * the fields in the same order, and Reader::ok reports data that runs out. The bytes hold structs
 * and numbers in the host's memory layout, so the writer and the reader need the same layout and
 * byte order. ReplayScene uploads every texture once in its constructor, and each Frame then
 * clears the screen and replays the draws in their recorded order.
 */
#pragma once
// The 3D draws of one frame of the software device, recorded as they reach the pipeline
// (vertices, indices, transforms, textures with all their levels, sampler, depth, cull and
// blend states), turned into bytes for the llvmpipe peer and replayed there through
// OpenGL's fixed function: the same triangles, textures and states. Draws the replay
// cannot give the same meaning (lit, pre-transformed or tweened vertices, stage operations
// other than modulate) are counted and left out.

#include <GL/gl.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "bench/llvmpipe_peer.h"
#include "platform/gfx/pipeline3d/pipeline3d.h"

namespace benchsupport {

// The entries of widths, heights and levels line up by mip level, in the order of the texture's
// stores. Capture stops at the first store that gives no texels, so a texture can hold fewer
// levels than its stores.
struct CapturedTexture {
    std::vector<uint32_t> widths, heights;
    std::vector<std::vector<uint32_t>> levels;  // ARGB rows, tightly packed
};

struct CapturedStage {
    int32_t texture = -1;  // index into the frame's textures; -1: the stage is off
    // These are the device's raw enum values, turned into OpenGL terms only by Sampling and
    // Address at replay.
    uint32_t minFilter = 0, magFilter = 0, mipFilter = 0, addressU = 0, addressV = 0;
};

// position, diffuse and tex are byte offsets inside one vertex of `stride` bytes, and -1 marks a
// missing element.
struct CapturedDraw {
    float modelView[16], projection[16];  // world x view, and projection, as the device multiplies them
    // count is a primitive count: a list reads 3 x count vertices and a strip reads count + 2.
    uint32_t type = 0, count = 0;
    uint32_t stride = 0;
    int32_t position = -1, diffuse = -1, tex[2] = {-1, -1};
    std::vector<uint8_t> vertices;  // stream 0 from its first vertex
    std::vector<uint32_t> indices;  // base added; empty: vertices in order from `first`
    uint32_t first = 0;
    CapturedStage stages[2];
    uint32_t zEnable = 0, zWrite = 0, zFunc = 0, cull = 0, blend = 0, srcBlend = 0, destBlend = 0;
};

struct CapturedFrame {
    uint32_t width = 0, height = 0, clearColour = 0;
    std::vector<CapturedTexture> textures;
    std::vector<CapturedDraw> draws;
    uint32_t skipped = 0;  // draws left out
};

namespace capture {

// Row-major product with out[r*4+c] = sum over k of a[r][k] x b[k][c], so an identity `a` gives
// `b` unchanged.
inline void Multiply(const gfx::Matrix& a, const gfx::Matrix& b, float* out) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            float sum = 0;
            for (int k = 0; k < 4; ++k) sum += a.m[r][k] * b.m[k][c];
            out[r * 4 + c] = sum;
        }
}

// Records the draws `frame` makes into `out`.
inline void Record(CapturedFrame& out, const std::function<void()>& frame) {
    // Maps a device texture to its index in out.textures, so a texture used by many draws or by
    // both stages is copied once per Record.
    std::map<const gfx::Texture*, int32_t> known;
    gfx::test::ObserveDraws3D([&](const gfx::Device::Impl& d, const gfx::VertexLayout& layout, uint32_t type,
                                  uint32_t count, const gfx::VertexSource& vs, const gfx::IndexSource& is) {
        // Only stages up to the first disabled one are checked. If stage 0 modulates and stage 1
        // is disabled, the draw is kept. If stage 0 is disabled, the loop stops at once and the
        // draw is kept untextured.
        bool modulates = true;
        for (int i = 0; i < 2; ++i) {
            uint32_t op = d.tss[i][gfx::kTssColorOp];
            modulates = modulates && (op == gfx::kTopDisable || op == gfx::kTopModulate || op == gfx::kTopSelectArg1);
            if (op == gfx::kTopDisable) break;
        }
        // A draw that fails any one of these tests is only counted, and nothing of it is recorded.
        if (layout.transformed || layout.tweened || d.rs[gfx::kRsLighting] || layout.position[0] < 0 || !modulates ||
            (type != gfx::kTriangleList && type != gfx::kTriangleStrip)) {
            ++out.skipped;
            return;
        }
        CapturedDraw c;
        Multiply(d.transforms[gfx::kTransformWorld], d.transforms[gfx::kTransformView], c.modelView);
        std::memcpy(c.projection, d.transforms[gfx::kTransformProjection].m, sizeof c.projection);
        c.type = type;
        c.count = count;
        c.stride = vs.stride[0];
        c.position = layout.position[0];
        c.diffuse = layout.diffuse;
        // A set of coordinates is used only if it has at least two components. When stage 1 has
        // none, it samples with stage 0's coordinates.
        c.tex[0] = layout.texSize[0] >= 2 ? layout.tex[0] : -1;
        c.tex[1] = layout.texSize[1] >= 2 ? layout.tex[1] : c.tex[0];
        // Copies vs.count whole vertices of stream 0, starting at its data pointer.
        c.vertices.assign(vs.data[0], vs.data[0] + size_t(vs.count) * vs.stride[0]);
        // 10 triangles need 30 indices as a list and 12 as a strip. Reading also stops at
        // is.count, whichever comes first.
        uint32_t needed = type == gfx::kTriangleList ? 3 * count : count + 2;
        if (is.data) {
            for (uint32_t i = 0; i < std::min(needed, is.count); ++i) {
                uint32_t raw;
                // Index width comes from is.wide, 4 bytes or 2, and memcpy reads indices that may
                // not be aligned.
                if (is.wide) {
                    std::memcpy(&raw, is.data + size_t(i) * 4, 4);
                } else {
                    uint16_t r16;
                    std::memcpy(&r16, is.data + size_t(i) * 2, 2);
                    raw = r16;
                }
                // The base is added in 64 bits and the result stored in 32, so at replay the
                // indices point straight into the copied vertices.
                c.indices.push_back(uint32_t(is.base + int64_t(raw)));
            }
        } else {
            c.first = is.first;
        }
        // Stages after the first disabled one stay at texture -1. A stage with no texture bound
        // also stays -1, but the loop goes on to the next stage.
        for (int i = 0; i < 2; ++i) {
            CapturedStage& st = c.stages[i];
            if (d.tss[i][gfx::kTssColorOp] == gfx::kTopDisable) break;
            gfx::Texture* t = d.textures[i];
            if (!t) continue;
            auto it = known.find(t);
            if (it == known.end()) {
                CapturedTexture ct;
                for (gfx::SurfaceStore* store : t->impl()->stores) {
                    int32_t stride = 0;
                    const uint32_t* texels = store->Texels(&stride);
                    // Capture ends at the first level whose texels are not available.
                    if (!texels) break;
                    ct.widths.push_back(store->width);
                    ct.heights.push_back(store->height);
                    std::vector<uint32_t> level;
                    // stride counts uint32_t texels, not bytes. Each row keeps only `width`
                    // texels, which drops any padding at the row's end.
                    for (uint32_t y = 0; y < store->height; ++y)
                        level.insert(level.end(), texels + size_t(y) * stride,
                                     texels + size_t(y) * stride + store->width);
                    ct.levels.push_back(std::move(level));
                }
                // The new index is the size of out.textures before the push, so it matches the
                // texture's position in the vector.
                it = known.emplace(t, int32_t(out.textures.size())).first;
                out.textures.push_back(std::move(ct));
            }
            st.texture = it->second;
            // Sampler state is stored with every draw, but replay applies only the values from the
            // first draw that uses each texture.
            st.minFilter = d.ss[i][gfx::kSampMinFilter];
            st.magFilter = d.ss[i][gfx::kSampMagFilter];
            st.mipFilter = d.ss[i][gfx::kSampMipFilter];
            st.addressU = d.ss[i][gfx::kSampAddressU];
            st.addressV = d.ss[i][gfx::kSampAddressV];
        }
        c.zEnable = d.rs[gfx::kRsZEnable];
        c.zWrite = d.rs[gfx::kRsZWriteEnable];
        c.zFunc = d.rs[gfx::kRsZFunc];
        c.cull = d.rs[gfx::kRsCullMode];
        c.blend = d.rs[gfx::kRsAlphaBlendEnable];
        c.srcBlend = d.rs[gfx::kRsSrcBlend];
        c.destBlend = d.rs[gfx::kRsDestBlend];
        out.draws.push_back(std::move(c));
    });
    // The observer is active only while `frame` runs, and clearing it afterwards stops later draws
    // from being appended to `out`.
    frame();
    gfx::test::ObserveDraws3D(nullptr);
}

// Bytes in and out: fixed-size fields as they lie, vectors after their length.
struct Writer {
    std::vector<uint8_t> bytes;
    template <class T>
    void Put(const T& v) {
        const uint8_t* p = reinterpret_cast<const uint8_t*>(&v);
        bytes.insert(bytes.end(), p, p + sizeof v);
    }
    template <class T>
    void PutVector(const std::vector<T>& v) {
        // A vector of three uint32_t values takes 8 bytes of count plus 12 bytes of data, 20 in
        // all.
        Put(uint64_t(v.size()));
        const uint8_t* p = reinterpret_cast<const uint8_t*>(v.data());
        bytes.insert(bytes.end(), p, p + v.size() * sizeof(T));
    }
};

// `bytes` is held by reference and must outlive the Reader. Once ok turns false it stays false.
struct Reader {
    const std::vector<uint8_t>& bytes;
    size_t at = 0;
    bool ok = true;
    template <class T>
    void Get(T& v) {
        // When fewer than sizeof v bytes remain, v is left untouched.
        if (at + sizeof v > bytes.size()) {
            ok = false;
            return;
        }
        std::memcpy(&v, bytes.data() + at, sizeof v);
        at += sizeof v;
    }
    template <class T>
    void GetVector(std::vector<T>& v) {
        uint64_t n = 0;
        Get(n);
        // Dividing the remaining bytes by sizeof(T) rejects huge counts without the overflow that
        // n x sizeof(T) could cause. This relies on at never passing bytes.size().
        if (!ok || n > (bytes.size() - at) / sizeof(T)) {
            ok = false;
            return;
        }
        v.resize(n);
        std::memcpy(v.data(), bytes.data() + at, n * sizeof(T));
        at += n * sizeof(T);
    }
};

}  // namespace capture

// The field order here must match FromBytes exactly.
inline std::vector<uint8_t> ToBytes(const CapturedFrame& f) {
    capture::Writer w;
    w.Put(f.width), w.Put(f.height), w.Put(f.clearColour);
    w.Put(uint64_t(f.textures.size()));
    for (const CapturedTexture& t : f.textures) {
        w.PutVector(t.widths), w.PutVector(t.heights);
        w.Put(uint64_t(t.levels.size()));
        for (const auto& l : t.levels) w.PutVector(l);
    }
    w.Put(uint64_t(f.draws.size()));
    for (const CapturedDraw& d : f.draws) {
        // Arrays such as modelView (64 bytes) and stages are written whole, padding included.
        w.Put(d.modelView), w.Put(d.projection), w.Put(d.type), w.Put(d.count), w.Put(d.stride);
        w.Put(d.position), w.Put(d.diffuse), w.Put(d.tex), w.Put(d.first), w.Put(d.stages);
        w.Put(d.zEnable), w.Put(d.zWrite), w.Put(d.zFunc), w.Put(d.cull), w.Put(d.blend), w.Put(d.srcBlend);
        w.Put(d.destBlend);
        w.PutVector(d.vertices), w.PutVector(d.indices);
    }
    return std::move(w.bytes);
}

// `f` is appended to, not cleared. After a short read, the texture or draw being read when the
// data ran out is still appended, and false is returned.
inline bool FromBytes(const std::vector<uint8_t>& bytes, CapturedFrame& f) {
    capture::Reader r{bytes};
    r.Get(f.width), r.Get(f.height), r.Get(f.clearColour);
    uint64_t n = 0;
    r.Get(n);
    // The loops end at the first failure, so a corrupt large count cannot make them spin on.
    for (uint64_t i = 0; r.ok && i < n; ++i) {
        CapturedTexture t;
        r.GetVector(t.widths), r.GetVector(t.heights);
        uint64_t levels = 0;
        r.Get(levels);
        for (uint64_t l = 0; r.ok && l < levels; ++l) r.GetVector(t.levels.emplace_back());
        f.textures.push_back(std::move(t));
    }
    r.Get(n);
    for (uint64_t i = 0; r.ok && i < n; ++i) {
        CapturedDraw d;
        r.Get(d.modelView), r.Get(d.projection), r.Get(d.type), r.Get(d.count), r.Get(d.stride);
        r.Get(d.position), r.Get(d.diffuse), r.Get(d.tex), r.Get(d.first), r.Get(d.stages);
        r.Get(d.zEnable), r.Get(d.zWrite), r.Get(d.zFunc), r.Get(d.cull), r.Get(d.blend), r.Get(d.srcBlend);
        r.Get(d.destBlend);
        r.GetVector(d.vertices), r.GetVector(d.indices);
        f.draws.push_back(std::move(d));
    }
    return r.ok;
}

// The recorded frame drawn by OpenGL in the llvmpipe peer.
class ReplayScene : public PeerScene {
public:
    // frame_ is declared before context_, so it is moved in first and its width and height are
    // already set when context_ is built.
    explicit ReplayScene(CapturedFrame frame) : frame_(std::move(frame)), context_(frame_.width, frame_.height) {
        // If the context fails, no GL state is set up, and Ok() reports false.
        if (!context_.Ok()) return;
        glViewport(0, 0, GLsizei(frame_.width), GLsizei(frame_.height));
        glFrontFace(GL_CCW);
        names_.resize(frame_.textures.size());
        if (!names_.empty()) glGenTextures(GLsizei(names_.size()), names_.data());
        for (size_t i = 0; i < names_.size(); ++i) {
            const CapturedTexture& t = frame_.textures[i];
            glBindTexture(GL_TEXTURE_2D, names_[i]);
            // A 0xAARRGGBB texel stored little-endian lies in memory as B, G, R, A, which is what
            // GL_BGRA with unsigned bytes reads.
            for (size_t l = 0; l < t.levels.size(); ++l)
                glTexImage2D(GL_TEXTURE_2D, GLint(l), GL_RGBA8, GLsizei(t.widths[l]), GLsizei(t.heights[l]), 0, GL_BGRA,
                             GL_UNSIGNED_BYTE, t.levels[l].data());
            // Capping the maximum level at levels - 1 (2 for three levels) keeps mipmap filtering
            // within the levels that were uploaded.
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, GLint(t.levels.empty() ? 0 : t.levels.size() - 1));
        }
        // Each texture's sampling as its first draw sets it.
        std::vector<bool> set(names_.size());
        // Later draws that use other filters or address modes for the same texture do not change
        // it.
        for (const CapturedDraw& d : frame_.draws)
            for (const CapturedStage& st : d.stages)
                if (st.texture >= 0 && !set[size_t(st.texture)]) {
                    set[size_t(st.texture)] = true;
                    glBindTexture(GL_TEXTURE_2D, names_[size_t(st.texture)]);
                    Sampling(st);
                }
        glEnableClientState(GL_VERTEX_ARRAY);
    }

    bool Ok() const { return context_.Ok(); }
    std::vector<uint32_t> Picture() const { return context_.Picture(); }

    void Frame() override {
        const uint32_t c = frame_.clearColour;
        // 0xFF204080 clears to red 0x20/255, green 0x40/255, blue 0x80/255 and alpha 1.
        glClearColor(float(c >> 16 & 0xFF) / 255, float(c >> 8 & 0xFF) / 255, float(c & 0xFF) / 255,
                     float(c >> 24) / 255);
        // glClear obeys the depth mask, and a draw from the previous Frame may have left depth
        // writes off.
        glDepthMask(GL_TRUE);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        for (const CapturedDraw& d : frame_.draws) Draw(d);
        // glFinish waits until all the rendering is done, so a timed Frame includes the
        // rasterising.
        glFinish();
    }

private:
    static GLint Address(uint32_t a) {
        // Wrap and mirror map to their OpenGL modes, and any other value clamps to the edge.
        return a == gfx::kAddressWrap ? GL_REPEAT : a == gfx::kAddressMirror ? GL_MIRRORED_REPEAT : GL_CLAMP_TO_EDGE;
    }
    static void Sampling(const CapturedStage& st) {
        bool minLinear = st.minFilter >= gfx::kFilterLinear, magLinear = st.magFilter >= gfx::kFilterLinear;
        GLint min = minLinear ? GL_LINEAR : GL_NEAREST;
        // With mip filter point, the mipmap-nearest modes are used. With a mip filter at or above
        // linear, the mipmap-linear modes are used. Any other mip filter samples level 0 only.
        if (st.mipFilter == gfx::kFilterPoint) min = minLinear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
        if (st.mipFilter >= gfx::kFilterLinear) min = minLinear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, min);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, magLinear ? GL_LINEAR : GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, Address(st.addressU));
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, Address(st.addressV));
    }
    static GLenum BlendFactor(uint32_t f) {
        switch (f) {
        case gfx::kBlendZero: return GL_ZERO;
        case gfx::kBlendSrcAlpha: return GL_SRC_ALPHA;
        case gfx::kBlendInvSrcAlpha: return GL_ONE_MINUS_SRC_ALPHA;
        // Factors without a case here become GL_ONE.
        default: return GL_ONE;
        }
    }

    void Draw(const CapturedDraw& d) {
        glMatrixMode(GL_PROJECTION);
        // The device's clip depth runs 0 .. w, OpenGL's -w .. w: z' = 2z - w after the projection.
        float depthFix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 2, 0, 0, 0, -1, 1};
        float projection[16];
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) {
                float sum = 0;
                // The product is row-major. glLoadMatrixf reads column-major, so OpenGL receives
                // the transpose, the column-vector form of the device's row-vector matrix. For
                // example, z = 0.25 with w = 1 becomes z' = -0.5.
                for (int k = 0; k < 4; ++k) sum += d.projection[r * 4 + k] * depthFix[k * 4 + c];
                projection[r * 4 + c] = sum;
            }
        glLoadMatrixf(projection);
        glMatrixMode(GL_MODELVIEW);
        glLoadMatrixf(d.modelView);
        if (d.zEnable) {
            glEnable(GL_DEPTH_TEST);
            // zFunc 1 to 8 map in order from GL_NEVER, so 4 gives GL_LEQUAL. Values outside that
            // range give GL_NEVER + 7, which is GL_ALWAYS.
            glDepthFunc(GL_NEVER + (d.zFunc >= 1 && d.zFunc <= 8 ? d.zFunc - 1 : 7));
        } else {
            glDisable(GL_DEPTH_TEST);
        }
        glDepthMask(d.zWrite ? GL_TRUE : GL_FALSE);
        // The same matrices give OpenGL's window the device's screen picture upside down in
        // memory but the right way up on the screen, windings included: the device's
        // clockwise is OpenGL's clockwise, the back face here.
        if (d.cull == gfx::kCullCcw || d.cull == gfx::kCullCw) {
            glEnable(GL_CULL_FACE);
            // With GL_CCW as the front face, culling counter-clockwise triangles means culling
            // GL_FRONT.
            glCullFace(d.cull == gfx::kCullCcw ? GL_FRONT : GL_BACK);
        } else {
            glDisable(GL_CULL_FACE);
        }
        if (d.blend) {
            glEnable(GL_BLEND);
            glBlendFunc(BlendFactor(d.srcBlend), BlendFactor(d.destBlend));
        } else {
            glDisable(GL_BLEND);
        }
        const uint8_t* base = d.vertices.data();
        glVertexPointer(3, GL_FLOAT, GLsizei(d.stride), base + d.position);
        if (d.diffuse >= 0) {
            glEnableClientState(GL_COLOR_ARRAY);
            // A colour size of GL_BGRA reads each diffuse colour's bytes as B, G, R, A, the same
            // layout as the textures.
            glColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, GLsizei(d.stride), base + d.diffuse);
        } else {
            glDisableClientState(GL_COLOR_ARRAY);
            // Without vertex colours the colour is white, so modulating leaves the texture
            // unchanged.
            glColor4f(1, 1, 1, 1);
        }
        for (int i = 0; i < 2; ++i) {
            // Both units are set on every draw because GL state carries over from the previous
            // draw. The client unit is switched too, so glTexCoordPointer goes to unit i.
            glActiveTexture(GLenum(GL_TEXTURE0 + i));
            glClientActiveTexture(GLenum(GL_TEXTURE0 + i));
            const CapturedStage& st = d.stages[i];
            if (st.texture < 0 || d.tex[i] < 0) {
                glDisable(GL_TEXTURE_2D);
                glDisableClientState(GL_TEXTURE_COORD_ARRAY);
                continue;
            }
            glEnable(GL_TEXTURE_2D);
            glBindTexture(GL_TEXTURE_2D, names_[size_t(st.texture)]);
            glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
            glEnableClientState(GL_TEXTURE_COORD_ARRAY);
            glTexCoordPointer(2, GL_FLOAT, GLsizei(d.stride), base + d.tex[i]);
        }
        GLenum mode = d.type == gfx::kTriangleStrip ? GL_TRIANGLE_STRIP : GL_TRIANGLES;
        if (d.indices.empty()) {
            // Unindexed draws read count + 2 vertices for a strip and 3 x count for a list,
            // starting at `first`.
            GLsizei n = GLsizei(d.type == gfx::kTriangleStrip ? d.count + 2 : 3 * d.count);
            glDrawArrays(mode, GLint(d.first), n);
        } else {
            glDrawElements(mode, GLsizei(d.indices.size()), GL_UNSIGNED_INT, d.indices.data());
        }
    }

    CapturedFrame frame_;
    MesaContext context_;
    // names_[i] is the GL texture for frame_.textures[i], the same index that
    // CapturedStage::texture holds.
    std::vector<GLuint> names_;
};

}  // namespace benchsupport
