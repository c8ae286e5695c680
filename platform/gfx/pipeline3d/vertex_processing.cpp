// Fixed-function vertex processing: world, view and projection transforms, per-vertex
// lighting in camera space, texture-coordinate generation and texture transforms,
// tweening between two streams.

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/gfx/pipeline3d/pipeline3d.h"

namespace gfx {

namespace {

// Row-vector product: out = a times b, so the left matrix is applied first, as in world, then
// view, then projection. out must not alias a or b, because row i of out is written while row i of
// a is still being read.
void Multiply(const float a[4][4], const float b[4][4], float out[4][4]) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            out[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j] + a[i][3] * b[3][j];
}

// Inverse transpose of the upper 3x3, for normals; the matrix itself when singular.
void NormalMatrix(const float m[4][4], float out[3][3]) {
    // The work is done in double precision to limit cancellation in the cofactor products. a to i
    // are the 3x3 entries, row by row.
    double a = m[0][0], b = m[0][1], c = m[0][2], d = m[1][0], e = m[1][1], f = m[1][2], g = m[2][0], h = m[2][1],
           i = m[2][2];
    double A = e * i - f * h, B = -(d * i - f * g), C = d * h - e * g;
    double D = -(b * i - c * h), E = a * i - c * g, F = -(a * h - b * g);
    double G = b * f - c * e, H = -(a * f - c * d), I = a * e - b * d;
    // Determinant expanded along the first row. Example: a diagonal scale of 2, 3 and 4 gives
    // A=12, E=8, I=6 and det=24, so out is the diagonal 0.5, 1/3, 0.25.
    double det = a * A + b * B + c * C;
    // A zero or non-finite determinant, as from NaN or overflowing entries, copies the 3x3
    // unchanged instead of dividing.
    if (det == 0.0 || !std::isfinite(det)) {
        for (int r = 0; r < 3; ++r)
            for (int k = 0; k < 3; ++k) out[r][k] = m[r][k];
        return;
    }
    // The inverse's transpose is the cofactor matrix over the determinant.
    double cof[3][3] = {{A, B, C}, {D, E, F}, {G, H, I}};
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k) out[r][k] = float(cof[r][k] / det);
}

// Turns an ARGB word into 0..1 floats. Example: 0x80FF0000 gives r=1, g=0, b=0 and a=128/255. c >>
// 24 needs no mask because the shift leaves only the top byte.
ColourValue FromArgb(uint32_t c) {
    return ColourValue{float((c >> 16) & 0xFF) / 255.0f, float((c >> 8) & 0xFF) / 255.0f, float(c & 0xFF) / 255.0f,
                       float(c >> 24) / 255.0f};
}

float Length3(const float* v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

// A zero-length vector (and a NaN length, which fails the test) is left as it is, so a zero normal
// stays zero rather than turning into NaN.
void Normalise3(float* v) {
    float l = Length3(v);
    if (l > 0.0f) {
        v[0] /= l;
        v[1] /= l;
        v[2] /= l;
    }
}

// memcpy reads from unaligned vertex bytes without breaking aliasing rules. The value is taken in
// native byte order.
float ReadFloat(const uint8_t* p) {
    float f;
    std::memcpy(&f, p, 4);
    return f;
}

uint32_t ReadWord(const uint8_t* p) {
    uint32_t w;
    std::memcpy(&w, p, 4);
    return w;
}

// Beyond this a clip-space value is taken as garbage: the primitive is dropped.
constexpr float kMaxClipValue = 1e18f;

// Infinities exceed the limit, and any comparison with NaN is false.
bool Finite(float v) { return std::fabs(v) <= kMaxClipValue; }  // false for NaN too

// ProcessVertex for a simple set-up, with the general path's sums: each clip coordinate
// is ((x m0 + y m1) + z m2) + m3, on four lanes at once.
void ProcessSimpleVertex(const VertexSetup& vs, const uint8_t* p0, ClipVertex* out) {
    // Reached only when MakeVertexSetup marked the set-up simple: untransformed, unlit, untweened,
    // with pass-through coordinates and no texture transform.
    const VertexLayout& l = vs.layout;
    const float(*m)[4] = vs.worldViewProj;
    const uint8_t* position = p0 + l.position[0];
    // The position's x, y and z are each splatted and multiplied by rows 0 to 2, then row 3 is
    // added. This gives the same addition order as TransformVertex's scalar sums.
    __m128 clip =
        _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(ReadFloat(position)), _mm_loadu_ps(m[0])),
                                         _mm_mul_ps(_mm_set1_ps(ReadFloat(position + 4)), _mm_loadu_ps(m[1]))),
                              _mm_mul_ps(_mm_set1_ps(ReadFloat(position + 8)), _mm_loadu_ps(m[2]))),
                   _mm_loadu_ps(m[3]));
    // The four-float store to &out->x relies on x, y, z and w being consecutive in ClipVertex.
    _mm_storeu_ps(&out->x, clip);
    // Clearing the sign bits gives each lane's magnitude. cmple is false for NaN lanes, and the
    // mask equals 0xF only when all four lanes pass, which matches Finite.
    const __m128 magnitude = _mm_and_ps(clip, _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF)));
    out->ok = _mm_movemask_ps(_mm_cmple_ps(magnitude, _mm_set1_ps(kMaxClipValue))) == 0xF;

    const __m128i zero = _mm_setzero_si128();
    // A missing diffuse colour becomes opaque white and a missing specular becomes zero, the same
    // defaults the general path uses.
    uint32_t diffuse = l.diffuse >= 0 ? ReadWord(p0 + l.diffuse) : 0xFFFFFFFFu;
    uint32_t specular = l.specular >= 0 ? ReadWord(p0 + l.specular) : 0;
    // Bytes b, g, r, a to floats a, r, g, b; the specular's r, g, b follow.
    __m128i argb = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(int32_t(diffuse)), zero), zero);
    __m128i spec = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(int32_t(specular)), zero), zero);
    float* a = out->a;
    _mm_storeu_ps(a + kAttrDiffuse, _mm_cvtepi32_ps(_mm_shuffle_epi32(argb, _MM_SHUFFLE(0, 1, 2, 3))));
    alignas(16) float s[4];
    // _mm_store_ps needs 16-byte alignment, hence the alignas on s. Lanes 0 to 2 hold b, g and r,
    // so they are written back in reverse.
    _mm_store_ps(s, _mm_cvtepi32_ps(spec));
    a[kAttrSpecular + 0] = s[2];
    a[kAttrSpecular + 1] = s[1];
    a[kAttrSpecular + 2] = s[0];
    for (int i = 0; i < kTexSets3D; ++i) {
        // A source index above 7 falls back to set 0.
        uint32_t set = vs.tex[i].source < 8 ? vs.tex[i].source : 0;
        float u = 0.0f, v = 0.0f;
        if (l.tex[set] >= 0) {
            // A texSize below 1 leaves u at 0, a one-component set leaves v at 0, and non-finite
            // reads become 0.
            if (l.texSize[set] > 0) u = ReadFloat(p0 + l.tex[set]);
            if (l.texSize[set] > 1) v = ReadFloat(p0 + l.tex[set] + 4);
            if (!std::isfinite(u)) u = 0.0f;
            if (!std::isfinite(v)) v = 0.0f;
        }
        a[kAttrTex + 2 * i] = u;
        a[kAttrTex + 2 * i + 1] = v;
    }
}

// The stages of ProcessVertex, each inlined into it.

// Model-space position and normal, tweened toward stream 1 when it is given.
[[gnu::always_inline]] inline void ReadModelVertex(const VertexSetup& vs, const uint8_t* p0, const uint8_t* p1,
                                                   float (&pos)[3], float (&nrm)[3]) {
    // position[0] and normal[0] are offsets into stream 0; position[1] and normal[1] are offsets
    // into stream 1.
    const VertexLayout& l = vs.layout;
    pos[0] = ReadFloat(p0 + l.position[0]);
    pos[1] = ReadFloat(p0 + l.position[0] + 4);
    pos[2] = ReadFloat(p0 + l.position[0] + 8);
    // Without a normal, nrm keeps the caller's zeros.
    bool hasNormal = l.normal[0] >= 0;
    if (hasNormal)
        for (int k = 0; k < 3; ++k) nrm[k] = ReadFloat(p0 + l.normal[0] + 4 * k);
    if (p1) {
        // Tweening: position and normal run from stream 0's to stream 1's by the factor.
        for (int k = 0; k < 3; ++k) {
            float target = ReadFloat(p1 + l.position[1] + 4 * k);
            // Linear blend: a tween of 0 keeps stream 0 and a tween of 1 reaches stream 1.
            // Example: x running from 2 to 6 at 0.25 gives 3. MakeVertexSetup has already made the
            // tween finite.
            pos[k] += (target - pos[k]) * vs.tween;
        }
        // The normal blends only when both streams carry one; otherwise stream 0's normal is kept.
        // It is not renormalised here.
        if (hasNormal && l.normal[1] >= 0)
            for (int k = 0; k < 3; ++k) {
                float target = ReadFloat(p1 + l.normal[1] + 4 * k);
                nrm[k] += (target - nrm[k]) * vs.tween;
            }
    }
}

// Clip coordinates, and the camera-space position and normal where lighting or generated
// texture coordinates need them.
[[gnu::always_inline]] inline void TransformVertex(const VertexSetup& vs, const uint8_t* p0, const float (&pos)[3],
                                                   const float (&nrm)[3], ClipVertex* out, float (&cam)[3],
                                                   float (&camN)[3]) {
    // Pre-transformed vertices carry screen x, y and z, with the reciprocal of w at offset 12.
    if (vs.transformed) {
        // Screen position back to clip space, so that one clipper and rasteriser serve both.
        float rhw = ReadFloat(p0 + vs.layout.position[0] + 12);
        // An rhw of 0 gives w = 0, so every clip coordinate becomes zero instead of infinite.
        float w = rhw != 0.0f ? 1.0f / rhw : 0.0f;
        // Undoes the viewport mapping, with y flipped. Example: vp.x 0, halfW 320 and screen x 480
        // give 0.5, which is then scaled by w.
        out->x = ((pos[0] - vs.vp.x) / vs.vp.halfW - 1.0f) * w;
        out->y = (1.0f - (pos[1] - vs.vp.y) / vs.vp.halfH) * w;
        // Maps z from minZ..minZ+zRange back to 0..1. A zero range uses z as it stands.
        out->z = (vs.vp.zRange != 0.0f ? (pos[2] - vs.vp.minZ) / vs.vp.zRange : pos[2]) * w;
        out->w = w;
    } else {
        const float(*m)[4] = vs.worldViewProj;
        // Row-vector transform of the point, with an implied w of 1.
        out->x = pos[0] * m[0][0] + pos[1] * m[1][0] + pos[2] * m[2][0] + m[3][0];
        out->y = pos[0] * m[0][1] + pos[1] * m[1][1] + pos[2] * m[2][1] + m[3][1];
        out->z = pos[0] * m[0][2] + pos[1] * m[1][2] + pos[2] * m[2][2] + m[3][2];
        out->w = pos[0] * m[0][3] + pos[1] * m[1][3] + pos[2] * m[2][3] + m[3][3];
        // Only lighting, or generation on set 0 or set 1, triggers this. Otherwise cam and camN
        // stay at the caller's zeros.
        bool needCamera = vs.lighting || vs.tex[0].generate || vs.tex[1].generate;
        if (needCamera) {
            const float(*wv)[4] = vs.worldView;
            for (int k = 0; k < 3; ++k) cam[k] = pos[0] * wv[0][k] + pos[1] * wv[1][k] + pos[2] * wv[2][k] + wv[3][k];
            const float(*n)[3] = vs.normalMatrix;
            // The inverse-transpose keeps normals perpendicular to surfaces under non-uniform
            // scale.
            for (int k = 0; k < 3; ++k) camN[k] = nrm[0] * n[0][k] + nrm[1] * n[1][k] + nrm[2] * n[2][k];
            // Without normalisation, a scaled world matrix leaves normals non-unit, which scales
            // N·L and the specular term.
            if (vs.normalize) Normalise3(camN);
        }
    }
    // Both paths apply this check, so pre-transformed vertices with garbage values are dropped
    // too.
    out->ok = Finite(out->x) && Finite(out->y) && Finite(out->z) && Finite(out->w);
}

// The vertex's own colours, as they stand when lighting is off.
[[gnu::always_inline]] inline void WriteUnlitColours(uint32_t vDiffuse, uint32_t vSpecular, float* a) {
    // Channels are stored a, r, g, b on a 0..255 scale, the same as the simple path. Specular
    // alpha is not written.
    a[kAttrDiffuse + 0] = float(vDiffuse >> 24);
    a[kAttrDiffuse + 1] = float((vDiffuse >> 16) & 0xFF);
    a[kAttrDiffuse + 2] = float((vDiffuse >> 8) & 0xFF);
    a[kAttrDiffuse + 3] = float(vDiffuse & 0xFF);
    a[kAttrSpecular + 0] = float((vSpecular >> 16) & 0xFF);
    a[kAttrSpecular + 1] = float((vSpecular >> 8) & 0xFF);
    a[kAttrSpecular + 2] = float(vSpecular & 0xFF);
}

// One light's share of the ambient, diffuse and specular sums.
[[gnu::always_inline]] inline void AddLight(const VertexSetup& vs, const VertexSetup::CameraLight& lt, bool hasNormal,
                                            const float (&cam)[3], const float (&camN)[3], float (&amb)[3],
                                            float (&dif)[3], float (&spe)[3]) {
    // toLight ends up as the unit vector from the vertex toward the light, in camera space.
    float toLight[3];
    float atten = 1.0f, spot = 1.0f;
    if (lt.type == kLightDirectional) {
        // Directional lights keep atten and spot at 1. Their direction was normalised in
        // MakeVertexSetup.
        for (int k = 0; k < 3; ++k) toLight[k] = -lt.direction[k];
    } else {
        for (int k = 0; k < 3; ++k) toLight[k] = lt.position[k] - cam[k];
        float dist = Length3(toLight);
        if (dist > lt.range) return;  // out of range: the light adds nothing, not even ambient
        // At zero distance toLight stays a zero vector, so N·L is 0 and the light gives no
        // diffuse.
        if (dist > 0.0f)
            for (float& t : toLight) t /= dist;
        // Example: att0 1, att1 0, att2 0.5 and dist 2 give den 3, so atten is 1/3. A non-positive
        // den means no attenuation.
        float den = lt.att0 + lt.att1 * dist + lt.att2 * dist * dist;
        atten = den > 0.0f ? 1.0f / den : 1.0f;
        if (lt.type == kLightSpot) {
            // rho is the cosine between the light's direction and the ray from the light to the
            // vertex. Inside the theta cone spot stays 1 and outside phi it is 0. Example:
            // cosHalfPhi 0.8, cosHalfTheta 0.9 and rho 0.85 give t = 0.5, which falloff 2 turns
            // into 0.25.
            float rho = -(toLight[0] * lt.direction[0] + toLight[1] * lt.direction[1] + toLight[2] * lt.direction[2]);
            if (rho <= lt.cosHalfPhi) {
                spot = 0.0f;
            } else if (rho <= lt.cosHalfTheta) {
                float t = (rho - lt.cosHalfPhi) / (lt.cosHalfTheta - lt.cosHalfPhi);
                // A falloff of 1 skips the pow call.
                spot = lt.falloff == 1.0f ? t : std::pow(t, lt.falloff);
            }
        }
    }
    // Ambient is scaled by attenuation and spot as well, so a spot light's ambient vanishes
    // outside its cone.
    float f = atten * spot;
    amb[0] += lt.ambient.r * f;
    amb[1] += lt.ambient.g * f;
    amb[2] += lt.ambient.b * f;
    // Without a normal a light contributes ambient only.
    if (!hasNormal) return;
    float nl = camN[0] * toLight[0] + camN[1] * toLight[1] + camN[2] * toLight[2];
    // A light behind the surface adds neither diffuse nor specular.
    if (nl <= 0.0f) return;
    dif[0] += lt.diffuse.r * nl * f;
    dif[1] += lt.diffuse.g * nl * f;
    dif[2] += lt.diffuse.b * nl * f;
    if (vs.specular && vs.material.power > 0.0f) {
        float h[3];
        // The eye sits at the camera-space origin, so -cam points from the vertex to the viewer.
        // The half vector sums that direction with toLight.
        if (vs.localViewer) {
            float eye[3] = {-cam[0], -cam[1], -cam[2]};
            Normalise3(eye);
            for (int k = 0; k < 3; ++k) h[k] = eye[k] + toLight[k];
        } else {
            h[0] = toLight[0];
            h[1] = toLight[1];
            h[2] = toLight[2] - 1.0f;  // the viewer looks along +z: toward it is -z
        }
        Normalise3(h);
        float nh = camN[0] * h[0] + camN[1] * h[1] + camN[2] * h[2];
        if (nh > 0.0f) {
            // Blinn term: (N·H) raised to the material power, then scaled by attenuation and spot.
            float p = std::pow(nh, vs.material.power) * f;
            spe[0] += lt.specular.r * p;
            spe[1] += lt.specular.g * p;
            spe[2] += lt.specular.b * p;
        }
    }
}

// Lit colours: the material's (or the vertex's) colours weighed by the light sums.
[[gnu::always_inline]] inline void WriteLitColours(const VertexSetup& vs, bool hasDiffuse, bool hasSpecular,
                                                   uint32_t vDiffuse, uint32_t vSpecular, bool hasNormal,
                                                   const float (&cam)[3], const float (&camN)[3], float* a) {
    const Material& m = vs.material;
    // A vertex colour replaces the material's only when colourVertex is set, the source names
    // Colour1 or Colour2, and the vertex actually carries that colour. Any other source value uses
    // the material.
    auto source = [&](uint32_t which, const ColourValue& fromMaterial) {
        if (vs.colourVertex && which == kMcsColour1 && hasDiffuse) return FromArgb(vDiffuse);
        if (vs.colourVertex && which == kMcsColour2 && hasSpecular) return FromArgb(vSpecular);
        return fromMaterial;
    };
    ColourValue cd = source(vs.diffuseSource, m.diffuse);
    ColourValue ca = source(vs.ambientSource, m.ambient);
    ColourValue cs = source(vs.specularSource, m.specular);
    ColourValue ce = source(vs.emissiveSource, m.emissive);
    // Global ambient seeds the ambient sum, and each light adds to it.
    float amb[3] = {vs.globalAmbient.r, vs.globalAmbient.g, vs.globalAmbient.b};
    float dif[3] = {0, 0, 0}, spe[3] = {0, 0, 0};
    // In the lit-without-normals case lightCount is 0, leaving global ambient and emissive.
    for (int i = 0; i < vs.lightCount; ++i) AddLight(vs, vs.lights[i], hasNormal, cam, camN, amb, dif, spe);
    // Example: ce.r 0.1, ca.r 0.5, amb 0.4, cd.r 1 and dif 0.3 sum to 0.6, which the clamp and
    // scale turn into 153.
    auto channel = [](float v) { return std::clamp(v, 0.0f, 1.0f) * 255.0f; };
    // Alpha comes straight from the diffuse source, unaffected by the lights.
    a[kAttrDiffuse + 0] = channel(cd.a);
    a[kAttrDiffuse + 1] = channel(ce.r + ca.r * amb[0] + cd.r * dif[0]);
    a[kAttrDiffuse + 2] = channel(ce.g + ca.g * amb[1] + cd.g * dif[1]);
    a[kAttrDiffuse + 3] = channel(ce.b + ca.b * amb[2] + cd.b * dif[2]);
    a[kAttrSpecular + 0] = channel(cs.r * spe[0]);
    a[kAttrSpecular + 1] = channel(cs.g * spe[1]);
    a[kAttrSpecular + 2] = channel(cs.b * spe[2]);
}

// A texture set's input coordinates, generated or read from the vertex.
[[gnu::always_inline]] inline void TexCoordInput(const VertexSetup& vs, const VertexSetup::TexGen& t, const uint8_t* p0,
                                                 const float (&cam)[3], const float (&camN)[3], float (&in)[4]) {
    const VertexLayout& l = vs.layout;
    // generate holds the high 16 bits of the coordinate index. The three camera-space modes yield
    // a point with in[3] = 1.
    switch (t.generate) {
    case kTciCameraSpaceNormal: in[0] = camN[0], in[1] = camN[1], in[2] = camN[2], in[3] = 1.0f; break;
    case kTciCameraSpacePosition: in[0] = cam[0], in[1] = cam[1], in[2] = cam[2], in[3] = 1.0f; break;
    // e is the normalised eye-to-vertex direction, reflected about the normal as e - 2(e·n)n. The
    // result is a true reflection only when camN is unit length.
    case kTciCameraSpaceReflection: {
        float e[3] = {cam[0], cam[1], cam[2]};
        Normalise3(e);
        float en = e[0] * camN[0] + e[1] * camN[1] + e[2] * camN[2];
        for (int k = 0; k < 3; ++k) in[k] = e[k] - 2.0f * en * camN[k];
        in[3] = 1.0f;
        break;
    }
    // Any other mode, pass-through included, reads the coordinates from the vertex.
    default: {
        uint32_t set = t.source < 8 ? t.source : 0;
        if (l.tex[set] >= 0) {
            int size = l.texSize[set];
            // A size of 2 leaves the caller's in[2] = 1 and in[3] = 0, so a texture matrix's third
            // row acts as a 2D translation.
            for (int k = 0; k < size; ++k) in[k] = ReadFloat(p0 + l.tex[set] + 4 * k);
            if (size == 1) in[1] = 0.0f;
        } else {
            // A set the vertex lacks reads as (0, 0) with the caller's third and fourth
            // components.
            in[0] = in[1] = 0.0f;
        }
        break;
    }
    }
}

// The set's output u and v: through the texture transform and its projection, if any.
[[gnu::always_inline]] inline void WriteTexCoord(const VertexSetup::TexGen& t, const float (&in)[4], float* uv) {
    float u = in[0], v = in[1];
    if (t.transform) {
        const float(*m)[4] = t.matrix;
        float r[4];
        // Row-vector product of the four-component input.
        for (int k = 0; k < 4; ++k) r[k] = in[0] * m[0][k] + in[1] * m[1][k] + in[2] * m[2][k] + in[3] * m[3][k];
        u = r[0];
        v = r[1];
        if (t.projected && t.count >= 2) {
            // Divided by the last of the components the count keeps.
            float q = r[t.count - 1] != 0.0f ? r[t.count - 1] : 1.0f;
            u /= q;
            v = t.count == 2 ? 0.0f : v / q;
        }
    }
    // Non-finite results, from any source, become 0.
    if (!std::isfinite(u)) u = 0.0f;
    if (!std::isfinite(v)) v = 0.0f;
    uv[0] = u;
    uv[1] = v;
}

}  // namespace

// ProcessVertex reads only this snapshot, so later changes to device transforms, lights or states
// take effect only once it is rebuilt.
void MakeVertexSetup(const Device::Impl& d, const VertexLayout& layout, VertexSetup* vs) {
    vs->layout = layout;
    const Matrix& world = d.transforms[kTransformWorld];
    const Matrix& view = d.transforms[kTransformView];
    const Matrix& proj = d.transforms[kTransformProjection];
    // The normal matrix is built from worldView, so normals land in camera space, where the lights
    // also sit.
    Multiply(world.m, view.m, vs->worldView);
    std::memcpy(vs->projection, proj.m, sizeof vs->projection);
    Multiply(vs->worldView, proj.m, vs->worldViewProj);
    NormalMatrix(vs->worldView, vs->normalMatrix);

    vs->transformed = layout.transformed;
    vs->vp = ViewportMap::Of(d.viewport);

    // Lights need an untransformed layout with normals.
    vs->lighting = d.rs[kRsLighting] != 0 && !layout.transformed && layout.normal[0] >= 0;
    // Without normals a lit vertex gets the ambient and emissive terms only.
    bool litWithoutNormals = d.rs[kRsLighting] != 0 && !layout.transformed && layout.normal[0] < 0;
    vs->specular = d.rs[kRsSpecularEnable] != 0;
    vs->localViewer = d.rs[kRsLocalViewer] != 0;
    vs->normalize = d.rs[kRsNormalizeNormals] != 0;
    vs->colourVertex = d.rs[kRsColorVertex] != 0;
    // The source values are kept raw and compared with kMcsColour1 and kMcsColour2 in
    // WriteLitColours.
    vs->diffuseSource = d.rs[kRsDiffuseMaterialSource];
    vs->specularSource = d.rs[kRsSpecularMaterialSource];
    vs->ambientSource = d.rs[kRsAmbientMaterialSource];
    vs->emissiveSource = d.rs[kRsEmissiveMaterialSource];
    vs->globalAmbient = FromArgb(d.rs[kRsAmbient]);
    vs->material = d.material;
    vs->lightCount = 0;
    // Lights are collected only when normals exist. The lit-without-normals case switches lighting
    // on after this loop, with lightCount still 0.
    if (vs->lighting) {
        // The first kMaxActiveLights enabled slots are taken in order; later enabled slots are
        // ignored.
        for (const LightSlot& slot : d.lights) {
            if (!slot.enabled) continue;
            if (vs->lightCount == int(kMaxActiveLights)) break;
            const Light& l = slot.light;
            VertexSetup::CameraLight& c = vs->lights[vs->lightCount++];
            c.type = l.type;
            c.diffuse = l.diffuse;
            c.specular = l.specular;
            c.ambient = l.ambient;
            const float(*v)[4] = view.m;
            const Vector3& p = l.position;
            // Lights are in world space, so only the view matrix applies. The position takes row
            // 3's translation and the direction does not.
            for (int k = 0; k < 3; ++k) c.position[k] = p.x * v[0][k] + p.y * v[1][k] + p.z * v[2][k] + v[3][k];
            const Vector3& dir = l.direction;
            for (int k = 0; k < 3; ++k) c.direction[k] = dir.x * v[0][k] + dir.y * v[1][k] + dir.z * v[2][k];
            // A zero direction stays zero.
            Normalise3(c.direction);
            c.range = l.range;
            c.falloff = l.falloff;
            c.att0 = l.attenuation0;
            c.att1 = l.attenuation1;
            c.att2 = l.attenuation2;
            // theta and phi are full cone angles, so half of each is used. Example: theta π/3
            // gives cos(π/6), about 0.866.
            c.cosHalfTheta = std::cos(l.theta * 0.5f);
            c.cosHalfPhi = std::cos(l.phi * 0.5f);
        }
    }
    if (litWithoutNormals) vs->lighting = true;  // ambient and emissive only: no lights apply

    // The texture loop below can still clear simple.
    vs->simple = !vs->transformed && !vs->lighting && !layout.tweened;
    vs->tween = 0.0f;
    // The tween factor is stored as a float's bits in the render-state word. memcpy reinterprets
    // them, and a non-finite value falls back to 0, which keeps stream 0.
    if (layout.tweened) std::memcpy(&vs->tween, &d.rs[kRsTweenFactor], 4);
    if (!std::isfinite(vs->tween)) vs->tween = 0.0f;

    for (int i = 0; i < kTexSets3D; ++i) {
        VertexSetup::TexGen& t = vs->tex[i];
        uint32_t index = d.tss[i][kTssTexCoordIndex];
        // The low 16 bits pick the coordinate set and the high 16 bits the generation mode.
        t.source = index & 0xFFFF;
        t.generate = index & 0xFFFF0000u;
        uint32_t flags = d.tss[i][kTssTextureTransformFlags];
        // The low byte is the component count. Pre-transformed layouts never take a texture
        // transform, and capping count at 4 keeps r[count - 1] in range.
        t.transform = !layout.transformed && (flags & 0xFF) != kTtffDisable;
        t.projected = (flags & kTtffProjected) != 0;
        t.count = std::min<uint32_t>(flags & 0xFF, 4);
        std::memcpy(t.matrix, d.transforms[kTransformTexture0 + i].m, sizeof t.matrix);
        // Any generation or texture transform forces the general path.
        if (t.generate != kTciPassThru || t.transform) vs->simple = false;
    }
}

void ProcessVertex(const VertexSetup& vs, const uint8_t* p0, const uint8_t* p1, ClipVertex* out) {
    // A second stream always takes the general path.
    if (vs.simple && !p1) {
        ProcessSimpleVertex(vs, p0, out);
        return;
    }
    const VertexLayout& l = vs.layout;
    float pos[3], nrm[3] = {0.0f, 0.0f, 0.0f};
    ReadModelVertex(vs, p0, p1, pos, nrm);
    bool hasNormal = l.normal[0] >= 0;
    bool hasDiffuse = l.diffuse >= 0, hasSpecular = l.specular >= 0;
    // The same defaults as in ProcessSimpleVertex.
    uint32_t vDiffuse = hasDiffuse ? ReadWord(p0 + l.diffuse) : 0xFFFFFFFFu;
    uint32_t vSpecular = hasSpecular ? ReadWord(p0 + l.specular) : 0;

    float cam[3] = {0, 0, 0}, camN[3] = {0, 0, 0};
    // The transform must run before colours and texture coordinates, since both read cam and camN.
    TransformVertex(vs, p0, pos, nrm, out, cam, camN);

    if (!vs.lighting)
        WriteUnlitColours(vDiffuse, vSpecular, out->a);
    else
        WriteLitColours(vs, hasDiffuse, hasSpecular, vDiffuse, vSpecular, hasNormal, cam, camN, out->a);

    for (int i = 0; i < kTexSets3D; ++i) {
        float in[4] = {0.0f, 0.0f, 1.0f, 0.0f};  // two-component sets take the third row as translation
        TexCoordInput(vs, vs.tex[i], p0, cam, camN, in);
        WriteTexCoord(vs.tex[i], in, out->a + kAttrTex + 2 * i);
    }
}

}  // namespace gfx
