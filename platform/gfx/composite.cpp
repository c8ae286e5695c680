// Where source pixels meet the render target: alpha test, blending and the write mask,
// with SSE2 (AVX2 where the processor has it) for the blend the engine uses everywhere
// (source alpha, inverse source alpha).

#include <immintrin.h>

#include <algorithm>
#include <cstring>

#include "platform/gfx/pixel_ops.h"

namespace gfx {

namespace {

bool IsPlainAlphaBlend(const BlendSetup& b) {
    bool classic = (b.src == kBlendSrcAlpha && b.dst == kBlendInvSrcAlpha) || b.src == kBlendBothSrcAlpha;
    bool alphaSame = !b.separateAlpha ||
                     ((b.srcAlpha == kBlendSrcAlpha && b.dstAlpha == kBlendInvSrcAlpha) && b.opAlpha == kBlendOpAdd);
    return classic && b.op == kBlendOpAdd && alphaSame;
}

bool IsCopy(const BlendSetup& b) {
    if (!b.enabled) return true;
    bool alphaSame = !b.separateAlpha || (b.srcAlpha == kBlendOne && b.dstAlpha == kBlendZero &&
                                          (b.opAlpha == kBlendOpAdd || b.opAlpha == kBlendOpSubtract));
    return b.src == kBlendOne && b.dst == kBlendZero && (b.op == kBlendOpAdd || b.op == kBlendOpSubtract) && alphaSame;
}

// round((s * a + d * (255 - a)) / 255) per channel, alpha included, two pixels at a time.
inline __m128i BlendTwo(__m128i s16, __m128i d16, __m128i a16) {
    const __m128i k255 = _mm_set1_epi16(255);
    const __m128i k128 = _mm_set1_epi16(128);
    const __m128i k257 = _mm_set1_epi16(257);
    __m128i ia = _mm_sub_epi16(k255, a16);
    __m128i x = _mm_add_epi16(_mm_mullo_epi16(s16, a16), _mm_mullo_epi16(d16, ia));
    x = _mm_add_epi16(x, k128);
    return _mm_mulhi_epu16(x, k257);
}

inline __m128i AlphaOf(__m128i p16) {
    // Each pixel's alpha word (lane 3 and 7) spread over its four lanes.
    __m128i lo = _mm_shufflelo_epi16(p16, _MM_SHUFFLE(3, 3, 3, 3));
    return _mm_shufflehi_epi16(lo, _MM_SHUFFLE(3, 3, 3, 3));
}

void AlphaBlendSpanSse2(uint32_t* dst, const uint32_t* src, int n) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i alphaMask = _mm_set1_epi32(int(0xFF000000u));
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        __m128i a = _mm_and_si128(s, alphaMask);
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(a, zero)) == 0xFFFF) continue;
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(a, alphaMask)) == 0xFFFF) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), s);
            continue;
        }
        __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
        __m128i slo = _mm_unpacklo_epi8(s, zero), shi = _mm_unpackhi_epi8(s, zero);
        __m128i dlo = _mm_unpacklo_epi8(d, zero), dhi = _mm_unpackhi_epi8(d, zero);
        __m128i lo = BlendTwo(slo, dlo, AlphaOf(slo));
        __m128i hi = BlendTwo(shi, dhi, AlphaOf(shi));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_packus_epi16(lo, hi));
    }
    for (; i < n; ++i) {
        uint32_t s = src[i], a = s >> 24;
        if (a == 0) continue;
        if (a == 255) {
            dst[i] = s;
            continue;
        }
        uint32_t d = dst[i], ia = 255 - a;
        dst[i] = Pack(Div255(a * a + Ch(d, 24) * ia), Div255(Ch(s, 16) * a + Ch(d, 16) * ia),
                      Div255(Ch(s, 8) * a + Ch(d, 8) * ia), Div255(Ch(s, 0) * a + Ch(d, 0) * ia));
    }
}

void AlphaBlendConstSpanSse2(uint32_t* dst, uint32_t s, int n) {
    uint32_t a = s >> 24;
    uint32_t ia = 255 - a;
    // s * a + 128 is the same for every pixel; only d * (255 - a) varies.
    const __m128i zero = _mm_setzero_si128();
    const __m128i k257 = _mm_set1_epi16(257);
    __m128i s16 = _mm_unpacklo_epi8(_mm_set1_epi32(int(s)), zero);
    __m128i sa = _mm_add_epi16(_mm_mullo_epi16(s16, _mm_set1_epi16(int16_t(a))), _mm_set1_epi16(128));
    __m128i ia16 = _mm_set1_epi16(int16_t(ia));
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
        __m128i lo = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(d, zero), ia16), sa);
        __m128i hi = _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(d, zero), ia16), sa);
        lo = _mm_mulhi_epu16(lo, k257);
        hi = _mm_mulhi_epu16(hi, k257);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_packus_epi16(lo, hi));
    }
    for (; i < n; ++i) {
        uint32_t d = dst[i];
        dst[i] = Pack(Div255(a * a + Ch(d, 24) * ia), Div255(Ch(s, 16) * a + Ch(d, 16) * ia),
                      Div255(Ch(s, 8) * a + Ch(d, 8) * ia), Div255(Ch(s, 0) * a + Ch(d, 0) * ia));
    }
}

// The same two blends eight pixels at a time. s * a + d * (255 - a) is computed as
// d * 255 + (s - d) * a in 16-bit lanes: the wrapped products sum to the exact value, which
// never exceeds 65153 with the rounding term, so the result equals the SSE2 and scalar ones.
// Rows shorter than eight pixels go through masked loads and stores, never touching memory
// past n; longer ones end with an overlapping block of eight.
__attribute__((target("avx2"))) inline __m256i TailMask(int k) {
    return _mm256_cmpgt_epi32(_mm256_set1_epi32(k), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
}

__attribute__((target("avx2"))) inline __m256i BlendEight(__m256i s, __m256i d) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i k128 = _mm256_set1_epi16(128);
    const __m256i k257 = _mm256_set1_epi16(257);
    // Each pixel's alpha byte spread over its four 16-bit lanes (shuffles stay within 128 bits).
    const __m256i spreadLo = _mm256_setr_epi8(3, -1, 3, -1, 3, -1, 3, -1, 7, -1, 7, -1, 7, -1, 7, -1,  //
                                              3, -1, 3, -1, 3, -1, 3, -1, 7, -1, 7, -1, 7, -1, 7, -1);
    const __m256i spreadHi = _mm256_setr_epi8(11, -1, 11, -1, 11, -1, 11, -1, 15, -1, 15, -1, 15, -1, 15, -1,  //
                                              11, -1, 11, -1, 11, -1, 11, -1, 15, -1, 15, -1, 15, -1, 15, -1);
    __m256i dlo = _mm256_unpacklo_epi8(d, zero), dhi = _mm256_unpackhi_epi8(d, zero);
    __m256i lo =
        _mm256_mullo_epi16(_mm256_sub_epi16(_mm256_unpacklo_epi8(s, zero), dlo), _mm256_shuffle_epi8(s, spreadLo));
    __m256i hi =
        _mm256_mullo_epi16(_mm256_sub_epi16(_mm256_unpackhi_epi8(s, zero), dhi), _mm256_shuffle_epi8(s, spreadHi));
    lo = _mm256_add_epi16(_mm256_add_epi16(lo, k128), _mm256_sub_epi16(_mm256_slli_epi16(dlo, 8), dlo));
    hi = _mm256_add_epi16(_mm256_add_epi16(hi, k128), _mm256_sub_epi16(_mm256_slli_epi16(dhi, 8), dhi));
    return _mm256_packus_epi16(_mm256_mulhi_epu16(lo, k257), _mm256_mulhi_epu16(hi, k257));
}

__attribute__((target("avx2"))) inline void BlendEightInPlace(uint32_t* dst, const uint32_t* src, __m256i alphaMask) {
    __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src));
    if (_mm256_testz_si256(s, alphaMask)) return;  // all transparent: the blend keeps d
    if (_mm256_testc_si256(s, alphaMask)) {        // all opaque: the blend gives s
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst), s);
        return;
    }
    __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst), BlendEight(s, d));
}

__attribute__((target("avx2"))) void AlphaBlendSpanAvx2(uint32_t* dst, const uint32_t* src, int n) {
    const __m256i alphaMask = _mm256_set1_epi32(int(0xFF000000u));
    if (n > 8 && n % 8) {
        // The last eight pixels, blended from the destination as it is now and stored after
        // the loop: the loop writes the same values where the two overlap.
        int k = n - 8;
        __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + k));
        __m256i last = BlendEight(s, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst + k)));
        for (int i = 0; i < k; i += 8) BlendEightInPlace(dst + i, src + i, alphaMask);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + k), last);
        return;
    }
    int i = 0;
    for (; i + 8 <= n; i += 8) BlendEightInPlace(dst + i, src + i, alphaMask);
    if (i < n) {
        __m256i m = TailMask(n - i);
        __m256i s = _mm256_maskload_epi32(reinterpret_cast<const int*>(src + i), m);
        __m256i d = _mm256_maskload_epi32(reinterpret_cast<const int*>(dst + i), m);
        _mm256_maskstore_epi32(reinterpret_cast<int*>(dst + i), m, BlendEight(s, d));
    }
}

__attribute__((target("avx2"))) void AlphaBlendSpanOverAvx2(uint32_t* out, const uint32_t* under, const uint32_t* src,
                                                            int n) {
    const __m256i alphaMask = _mm256_set1_epi32(int(0xFF000000u));
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
        __m256i r = s;
        if (!_mm256_testc_si256(s, alphaMask)) {  // not all opaque: the pixels under take part
            __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(under + i));
            r = _mm256_testz_si256(s, alphaMask) ? d : BlendEight(s, d);
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), r);
    }
    if (i < n) {
        __m256i m = TailMask(n - i);
        __m256i s = _mm256_maskload_epi32(reinterpret_cast<const int*>(src + i), m);
        __m256i d = _mm256_maskload_epi32(reinterpret_cast<const int*>(under + i), m);
        _mm256_maskstore_epi32(reinterpret_cast<int*>(out + i), m, BlendEight(s, d));
    }
}

// sa holds s * a + 128 and ia 255 - a in every lane.
__attribute__((target("avx2"))) inline __m256i BlendEightConst(__m256i d, __m256i sa, __m256i ia) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i k257 = _mm256_set1_epi16(257);
    __m256i lo = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(d, zero), ia), sa);
    __m256i hi = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(d, zero), ia), sa);
    return _mm256_packus_epi16(_mm256_mulhi_epu16(lo, k257), _mm256_mulhi_epu16(hi, k257));
}

__attribute__((target("avx2"))) void AlphaBlendConstSpanAvx2(uint32_t* dst, uint32_t s, int n) {
    uint32_t a = s >> 24;
    const __m256i zero = _mm256_setzero_si256();
    __m256i s16 = _mm256_unpacklo_epi8(_mm256_set1_epi32(int(s)), zero);
    __m256i sa = _mm256_add_epi16(_mm256_mullo_epi16(s16, _mm256_set1_epi16(int16_t(a))), _mm256_set1_epi16(128));
    __m256i ia = _mm256_set1_epi16(int16_t(255 - a));
    if (n > 8 && n % 8) {
        // As in AlphaBlendSpanAvx2: the overlapping last eight, worked out before the loop.
        int k = n - 8;
        __m256i last = BlendEightConst(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst + k)), sa, ia);
        for (int i = 0; i < k; i += 8) {
            __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst + i));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), BlendEightConst(d, sa, ia));
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + k), last);
        return;
    }
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst + i));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), BlendEightConst(d, sa, ia));
    }
    if (i < n) {
        __m256i m = TailMask(n - i);
        __m256i d = _mm256_maskload_epi32(reinterpret_cast<const int*>(dst + i), m);
        _mm256_maskstore_epi32(reinterpret_cast<int*>(dst + i), m, BlendEightConst(d, sa, ia));
    }
}

bool ProcessorHasAvx2() {
    __builtin_cpu_init();  // runs before main, so the processor table may not be filled yet
    return __builtin_cpu_supports("avx2");
}
// Not const: tests switch the AVX2 loops off to check the SSE2 ones on this machine too.
bool gUseAvx2 = ProcessorHasAvx2();

inline uint32_t ResultOf(const BlendSetup& b, uint32_t s, uint32_t d) {
    uint32_t r = b.enabled ? BlendPixel(b, s, d) : s;
    return b.writeMask == 0xF ? r : MaskWrite(b.writeMask, r, d);
}

}  // namespace

void ClassifyBlend(BlendSetup* b) {
    b->kind = BlendSetup::kGeneric;
    if (b->alphaTest || b->writeMask != 0xF) return;
    if (IsCopy(*b))
        b->kind = BlendSetup::kCopy;
    else if (IsPlainAlphaBlend(*b))
        b->kind = BlendSetup::kSourceAlpha;
}

bool HaveAvx2() { return gUseAvx2; }

namespace test {
void UseAvx2(bool on) {
    FinishQueuedDraws3D();  // recorded 3D draws composite as they were made to
    gUseAvx2 = on && ProcessorHasAvx2();
}
}  // namespace test

SpanBlender DirectSpanBlender(const BlendSetup& b) {
    if (b.kind == BlendSetup::kSourceAlpha) return gUseAvx2 ? AlphaBlendSpanAvx2 : AlphaBlendSpanSse2;
    if (b.kind == BlendSetup::kCopy)
        return [](uint32_t* dst, const uint32_t* src, int n) { std::memcpy(dst, src, size_t(n) * 4); };
    return nullptr;
}

SpanBlenderOver DirectSpanBlenderOver(const BlendSetup& b) {
    return b.kind == BlendSetup::kSourceAlpha && gUseAvx2 ? AlphaBlendSpanOverAvx2 : nullptr;
}

ConstSpanBlender DirectConstSpanBlender(const BlendSetup& b, uint32_t src) {
    uint32_t a = src >> 24;
    if (b.kind == BlendSetup::kSourceAlpha && a == 0) return [](uint32_t*, uint32_t, int) {};
    if (b.kind == BlendSetup::kCopy || (b.kind == BlendSetup::kSourceAlpha && a == 255))
        return [](uint32_t* dst, uint32_t s, int n) { std::fill(dst, dst + n, s); };
    if (b.kind == BlendSetup::kSourceAlpha) return gUseAvx2 ? AlphaBlendConstSpanAvx2 : AlphaBlendConstSpanSse2;
    return nullptr;
}

void CompositeSpan(const BlendSetup& b, uint32_t* dst, const uint32_t* src, int n) {
    if (n <= 0) return;
    if (b.kind == BlendSetup::kCopy) {
        std::memcpy(dst, src, size_t(n) * 4);
        return;
    }
    if (b.kind == BlendSetup::kSourceAlpha) {
        if (gUseAvx2)
            AlphaBlendSpanAvx2(dst, src, n);
        else
            AlphaBlendSpanSse2(dst, src, n);
        return;
    }
    for (int i = 0; i < n; ++i) {
        if (b.alphaTest && !AlphaTestPasses(b, src[i] >> 24)) continue;
        dst[i] = ResultOf(b, src[i], dst[i]);
    }
}

void CompositeConstSpan(const BlendSetup& b, uint32_t* dst, uint32_t src, int n) {
    if (n <= 0) return;
    if (b.alphaTest && !AlphaTestPasses(b, src >> 24)) return;
    if (b.kind == BlendSetup::kCopy) {
        for (int i = 0; i < n; ++i) dst[i] = src;
        return;
    }
    if (b.kind == BlendSetup::kSourceAlpha) {
        uint32_t a = src >> 24;
        if (a == 0) return;
        if (a == 255) {
            for (int i = 0; i < n; ++i) dst[i] = src;
        } else if (gUseAvx2) {
            AlphaBlendConstSpanAvx2(dst, src, n);
        } else {
            AlphaBlendConstSpanSse2(dst, src, n);
        }
        return;
    }
    for (int i = 0; i < n; ++i) dst[i] = ResultOf(b, src, dst[i]);
}

namespace {

bool ReadsDestAlpha(const BlendSetup& b) {
    auto reads = [](uint32_t f) { return f == kBlendDestAlpha || f == kBlendInvDestAlpha || f == kBlendSrcAlphaSat; };
    return b.enabled && (reads(b.src) || reads(b.dst) || (b.separateAlpha && (reads(b.srcAlpha) || reads(b.dstAlpha))));
}

}  // namespace

// X8R8G8B8 keeps whatever lands in its unused byte (every reader takes it as 0xFF), so it
// is written in place unless the blend reads the destination's alpha.
bool TargetInPlace(Format format, const BlendSetup& b) {
    return format == kFormatA8R8G8B8 || (format == kFormatX8R8G8B8 && !ReadsDestAlpha(b));
}

namespace {

// Blends n pixels at (x, y) of the target: in place where its format allows, otherwise
// through 32-bit ARGB in chunks. blend(dst, first, count) blends pixels first..first+count-1.
template <typename Blend>
void BlendIntoTarget(const Target& t, int x, int y, int n, Blend blend) {
    if (n <= 0) return;
    uint8_t* row = t.pixels + size_t(y) * t.pitch;
    if (t.inPlace) {
        blend(reinterpret_cast<uint32_t*>(row) + x, 0, n);
        return;
    }
    int bpp = BytesPerPixel(t.format);
    uint32_t tmp[256];
    for (int done = 0; done < n; done += 256) {
        int k = std::min(256, n - done);
        RowToArgb(t.format, row + size_t(x + done) * bpp, tmp, size_t(k));
        blend(tmp, done, k);
        RowFromArgb(t.format, tmp, row + size_t(x + done) * bpp, size_t(k));
    }
}

}  // namespace

void WriteSpan(const Target& t, int x, int y, const uint32_t* src, int n, const BlendSetup& b) {
    BlendIntoTarget(t, x, y, n,
                    [&](uint32_t* dst, int first, int count) { CompositeSpan(b, dst, src + first, count); });
}

void WriteConstSpan(const Target& t, int x, int y, uint32_t src, int n, const BlendSetup& b) {
    BlendIntoTarget(t, x, y, n, [&](uint32_t* dst, int, int count) { CompositeConstSpan(b, dst, src, count); });
}

}  // namespace gfx
