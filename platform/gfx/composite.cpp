// Where source pixels meet the render target: alpha test, blending and the write mask,
// with SSE2 for the blend the engine uses everywhere (source alpha, inverse source alpha).

#include <emmintrin.h>

#include <cstring>

#include "platform/gfx/pixel_ops.h"

namespace gfx {

namespace {

bool IsPlainAlphaBlend(const BlendSetup& b) {
  bool classic = (b.src == kBlendSrcAlpha && b.dst == kBlendInvSrcAlpha) || b.src == kBlendBothSrcAlpha;
  bool alphaSame = !b.separateAlpha ||
                   ((b.srcAlpha == kBlendSrcAlpha && b.dstAlpha == kBlendInvSrcAlpha) &&
                    b.opAlpha == kBlendOpAdd);
  return classic && b.op == kBlendOpAdd && alphaSame;
}

bool IsCopy(const BlendSetup& b) {
  if (!b.enabled) return true;
  bool alphaSame = !b.separateAlpha || (b.srcAlpha == kBlendOne && b.dstAlpha == kBlendZero &&
                                        (b.opAlpha == kBlendOpAdd || b.opAlpha == kBlendOpSubtract));
  return b.src == kBlendOne && b.dst == kBlendZero &&
         (b.op == kBlendOpAdd || b.op == kBlendOpSubtract) && alphaSame;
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

void AlphaBlendSpan(uint32_t* dst, const uint32_t* src, int n) {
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

void AlphaBlendConstSpan(uint32_t* dst, uint32_t s, int n) {
  uint32_t a = s >> 24;
  if (a == 0) return;
  if (a == 255) {
    for (int i = 0; i < n; ++i) dst[i] = s;
    return;
  }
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

void CompositeSpan(const BlendSetup& b, uint32_t* dst, const uint32_t* src, int n) {
  if (n <= 0) return;
  if (b.kind == BlendSetup::kCopy) {
    std::memcpy(dst, src, size_t(n) * 4);
    return;
  }
  if (b.kind == BlendSetup::kSourceAlpha) {
    AlphaBlendSpan(dst, src, n);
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
    AlphaBlendConstSpan(dst, src, n);
    return;
  }
  for (int i = 0; i < n; ++i) dst[i] = ResultOf(b, src, dst[i]);
}

namespace {


bool ReadsDestAlpha(const BlendSetup& b) {
  auto reads = [](uint32_t f) {
    return f == kBlendDestAlpha || f == kBlendInvDestAlpha || f == kBlendSrcAlphaSat;
  };
  return b.enabled && (reads(b.src) || reads(b.dst) || (b.separateAlpha && (reads(b.srcAlpha) || reads(b.dstAlpha))));
}

}  // namespace

// X8R8G8B8 keeps whatever lands in its unused byte (every reader takes it as 0xFF), so it
// is written in place unless the blend reads the destination's alpha.
bool TargetInPlace(Format format, const BlendSetup& b) {
  return format == kFormatA8R8G8B8 || (format == kFormatX8R8G8B8 && !ReadsDestAlpha(b));
}

void WriteSpan(const Target& t, int x, int y, const uint32_t* src, int n, const BlendSetup& b) {
  if (n <= 0) return;
  uint8_t* row = t.pixels + size_t(y) * t.pitch;
  if (t.inPlace) {
    CompositeSpan(b, reinterpret_cast<uint32_t*>(row) + x, src, n);
    return;
  }
  int bpp = BytesPerPixel(t.format);
  uint32_t tmp[256];
  for (int done = 0; done < n; done += 256) {
    int k = std::min(256, n - done);
    RowToArgb(t.format, row + size_t(x + done) * bpp, tmp, size_t(k));
    CompositeSpan(b, tmp, src + done, k);
    RowFromArgb(t.format, tmp, row + size_t(x + done) * bpp, size_t(k));
  }
}

void WriteConstSpan(const Target& t, int x, int y, uint32_t src, int n, const BlendSetup& b) {
  if (n <= 0) return;
  uint8_t* row = t.pixels + size_t(y) * t.pitch;
  if (t.inPlace) {
    CompositeConstSpan(b, reinterpret_cast<uint32_t*>(row) + x, src, n);
    return;
  }
  int bpp = BytesPerPixel(t.format);
  uint32_t tmp[256];
  for (int done = 0; done < n; done += 256) {
    int k = std::min(256, n - done);
    RowToArgb(t.format, row + size_t(x + done) * bpp, tmp, size_t(k));
    CompositeConstSpan(b, tmp, src, k);
    RowFromArgb(t.format, tmp, row + size_t(x + done) * bpp, size_t(k));
  }
}

}  // namespace gfx
