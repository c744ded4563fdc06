// The sepia and tint rules on a row, plain, SSE2 and (tint) AVX2 (see grey.h).
#include "picture/grey.h"
#include "picture/cpu.h"
#include "picture/numeric.h"

#include <emmintrin.h>
#include <immintrin.h>

void sepiaRowPlain(const unsigned char *s, unsigned char *d, int32_t width, const int32_t w[3], const int32_t offset[3])
{
    sepiaPixels<int32_t>(s, d, width, w, offset);
}

namespace {

inline __m128i load(const unsigned char *p) { return _mm_loadu_si128((const __m128i *)p); }
inline void store(unsigned char *p, __m128i v) { _mm_storeu_si128((__m128i *)p, v); }

// Four pixels of signed 32-bit channel values each, blue, green, red, fourth, saturated
// to bytes.
inline __m128i packPixels(__m128i p0, __m128i p1, __m128i p2, __m128i p3)
{
    return _mm_packus_epi16(_mm_packs_epi32(p0, p1), _mm_packs_epi32(p2, p3));
}

// A 32-bit weight as a high and a low signed 16-bit part, w = high x 65536 + low; the
// weights here are at most 2^31 / 255, so the high part fits as well.
inline void splitWeight(int32_t w, int16_t &high, int16_t &low)
{
    low = (int16_t)(uint16_t)(w & 0xFFFF);
    high = (int16_t)(((int64_t)w - low) >> 16);
}

// The sepia weights as pmaddwd takes them: blue and red paired on each pixel's word halves
// (its bytes 0 and 2), green alone; each weight in a high and a low 16-bit part.
struct SepiaWeights {
    __m128i blueRedHigh, blueRedLow, greenHigh, greenLow;
};

inline __m128i pairedParts(int16_t lowHalf, int16_t highHalf)
{
    return _mm_set1_epi32((int32_t)((uint32_t)(uint16_t)highHalf << 16 | (uint16_t)lowHalf));
}

// The grey values of four pixels: the sum of the products (exact while it fits in 32 bits,
// as the weights ensure), divided toward zero as an arithmetic shift of the sum raised by
// 1023 when negative. Weights whose high parts are all 0 skip those products.
template <bool WIDE>
inline __m128i sepiaGrey(__m128i p, const SepiaWeights &w)
{
    __m128i blueRed = _mm_and_si128(p, _mm_set1_epi32(0x00FF00FF));
    __m128i green = _mm_and_si128(_mm_srli_epi32(p, 8), _mm_set1_epi32(0xFF));
    __m128i sum = _mm_add_epi32(_mm_madd_epi16(blueRed, w.blueRedLow), _mm_madd_epi16(green, w.greenLow));
    if (WIDE) {
        __m128i high = _mm_add_epi32(_mm_madd_epi16(blueRed, w.blueRedHigh), _mm_madd_epi16(green, w.greenHigh));
        sum = _mm_add_epi32(sum, _mm_slli_epi32(high, 16));
    }
    __m128i bias = _mm_and_si128(_mm_srai_epi32(sum, 31), _mm_set1_epi32(1023));
    return _mm_srai_epi32(_mm_add_epi32(sum, bias), 10);
}

// Offsets of at most 2^14 either way: the grey values saturated to 16 bits give the same
// bytes (a grey value beyond +-32767 stays beyond 0...255 after any such offset), eight
// pixels a round.
template <bool WIDE>
int32_t sepiaNear(const unsigned char *from, unsigned char *to, int32_t width, const SepiaWeights &w, const int32_t offset[3])
{
    const __m128i red = _mm_set1_epi16((short)offset[0]), green = _mm_set1_epi16((short)offset[1]);
    const __m128i blue = _mm_set1_epi16((short)offset[2]), zero = _mm_setzero_si128();
    int32_t x = 0;
    for (; x + 8 <= width; x += 8) {
        __m128i grey = _mm_packs_epi32(sepiaGrey<WIDE>(load(from + 4 * x), w), sepiaGrey<WIDE>(load(from + 4 * x + 16), w));
        __m128i blueRed = _mm_packus_epi16(_mm_adds_epi16(grey, blue), _mm_adds_epi16(grey, red));
        __m128i green0 = _mm_packus_epi16(_mm_adds_epi16(grey, green), zero);
        __m128i bg = _mm_unpacklo_epi8(blueRed, green0), r0 = _mm_unpackhi_epi8(blueRed, green0);
        store(to + 4 * x, _mm_unpacklo_epi16(bg, r0));
        store(to + 4 * x + 16, _mm_unpackhi_epi16(bg, r0));
    }
    return x;
}

// Any offsets: each pixel's grey value against the three offsets in 32 bits; the fourth
// channel gets an offset far below 0, so it saturates to 0.
template <bool WIDE>
int32_t sepiaFar(const unsigned char *from, unsigned char *to, int32_t width, const SepiaWeights &w, const int32_t offset[3])
{
    const __m128i offsets = _mm_setr_epi32(offset[2], offset[1], offset[0], -(1 << 28));
    int32_t x = 0;
    for (; x + 4 <= width; x += 4) {
        __m128i grey = sepiaGrey<WIDE>(load(from + 4 * x), w);
        __m128i c0 = _mm_add_epi32(_mm_shuffle_epi32(grey, _MM_SHUFFLE(0, 0, 0, 0)), offsets);
        __m128i c1 = _mm_add_epi32(_mm_shuffle_epi32(grey, _MM_SHUFFLE(1, 1, 1, 1)), offsets);
        __m128i c2 = _mm_add_epi32(_mm_shuffle_epi32(grey, _MM_SHUFFLE(2, 2, 2, 2)), offsets);
        __m128i c3 = _mm_add_epi32(_mm_shuffle_epi32(grey, _MM_SHUFFLE(3, 3, 3, 3)), offsets);
        store(to + 4 * x, packPixels(c0, c1, c2, c3));
    }
    return x;
}

template <bool WIDE>
int32_t sepiaFast(const unsigned char *from, unsigned char *to, int32_t width, const SepiaWeights &w, const int32_t offset[3])
{
    const int32_t near = 1 << 14;
    for (int k = 0; k < 3; ++k)
        if (offset[k] > near || offset[k] < -near)
            return sepiaFar<WIDE>(from, to, width, w, offset);
    return sepiaNear<WIDE>(from, to, width, w, offset);
}

}

void sepiaRow(const unsigned char *s, unsigned char *d, int32_t width, const int32_t w[3], const int32_t offset[3])
{
    int16_t rh, rl, gh, gl, bh, bl;
    splitWeight(w[0], rh, rl);
    splitWeight(w[1], gh, gl);
    splitWeight(w[2], bh, bl);
    SepiaWeights parts = {pairedParts(bh, rh), pairedParts(bl, rl), pairedParts(gh, 0), pairedParts(gl, 0)};
    int32_t x = (rh | gh | bh) ? sepiaFast<true>(s, d, width, parts, offset) : sepiaFast<false>(s, d, width, parts, offset);
    sepiaRowPlain(s + 4 * x, d + 4 * x, width - x, w, offset);
}

void tintRowPlain(const unsigned char *s, unsigned char *t, int32_t width, const double grey[3], const double tint[3])
{
    for (int32_t x = 0; x < width; ++x, s += 4, t += 4) {
        double u = s[1] * grey[1] + s[2] * grey[0] + s[0] * grey[2];
        t[0] = saturateByteDouble(u * tint[2]);
        t[1] = saturateByteDouble(u * tint[1]);
        t[2] = saturateByteDouble(u * tint[0]);
        t[3] = 0;
    }
}

namespace {

// Channel values of two pixels (lanes 0 and 1 of `c`) as doubles.
inline __m128d lowPair(__m128i c) { return _mm_cvtepi32_pd(c); }
inline __m128d highPair(__m128i c) { return _mm_cvtepi32_pd(_mm_shuffle_epi32(c, _MM_SHUFFLE(3, 2, 3, 2))); }

// u of two pixels, in the plain twin's order of operations.
inline __m128d greyPair(__m128d r, __m128d g, __m128d b, const __m128d *w)
{
    return _mm_add_pd(_mm_add_pd(_mm_mul_pd(g, w[1]), _mm_mul_pd(r, w[0])), _mm_mul_pd(b, w[2]));
}

// u x factor truncated, for four pixels from two pairs of u.
inline __m128i tinted(__m128d u01, __m128d u23, __m128d factor)
{
    return _mm_unpacklo_epi64(_mm_cvttpd_epi32(_mm_mul_pd(u01, factor)), _mm_cvttpd_epi32(_mm_mul_pd(u23, factor)));
}

// Four pixels from their blue, green and red values (32-bit lanes, each 0...765),
// saturated to bytes, fourth byte 0.
inline __m128i tintPixels(__m128i blue, __m128i green, __m128i red)
{
    __m128i blueRed = _mm_packs_epi32(blue, red), green0 = _mm_packs_epi32(green, _mm_setzero_si128());
    __m128i bg = _mm_unpacklo_epi16(blueRed, green0), r0 = _mm_unpackhi_epi16(blueRed, green0);
    return _mm_packus_epi16(_mm_unpacklo_epi32(bg, r0), _mm_unpackhi_epi32(bg, r0));
}

}

// The weights and tints are components / 255, so u lies in 0...765 and so does every
// product: its truncation is exact in 32 bits, and the packing saturates it to 255 as the
// plain twin does.
void tintRowSSE2(const unsigned char *s, unsigned char *t, int32_t width, const double grey[3], const double tint[3])
{
    const __m128d w[3] = {_mm_set1_pd(grey[0]), _mm_set1_pd(grey[1]), _mm_set1_pd(grey[2])};
    const __m128d tr = _mm_set1_pd(tint[0]), tg = _mm_set1_pd(tint[1]), tb = _mm_set1_pd(tint[2]);
    const __m128i byte = _mm_set1_epi32(0xFF);
    int32_t x = 0;
    for (; x + 4 <= width; x += 4) {
        __m128i p = load(s + 4 * x);
        __m128i b = _mm_and_si128(p, byte), g = _mm_and_si128(_mm_srli_epi32(p, 8), byte);
        __m128i r = _mm_and_si128(_mm_srli_epi32(p, 16), byte);
        __m128d u01 = greyPair(lowPair(r), lowPair(g), lowPair(b), w);
        __m128d u23 = greyPair(highPair(r), highPair(g), highPair(b), w);
        store(t + 4 * x, tintPixels(tinted(u01, u23, tb), tinted(u01, u23, tg), tinted(u01, u23, tr)));
    }
    tintRowPlain(s + 4 * x, t + 4 * x, width - x, grey, tint);
}

// Eight pixels a step in 256-bit registers, with the very operations of the other twins:
// only AVX2 is enabled here, not FMA, so no multiply and add can be fused.
__attribute__((target("avx2"))) void tintRowAVX2(const unsigned char *s, unsigned char *t, int32_t width,
                                                 const double grey[3], const double tint[3])
{
    const __m256d gr = _mm256_set1_pd(grey[0]), gg = _mm256_set1_pd(grey[1]), gb = _mm256_set1_pd(grey[2]);
    const __m256d tr = _mm256_set1_pd(tint[0]), tg = _mm256_set1_pd(tint[1]), tb = _mm256_set1_pd(tint[2]);
    const __m256i byte = _mm256_set1_epi32(0xFF);
    int32_t x = 0;
    for (; x + 8 <= width; x += 8) {
        __m256i p = _mm256_loadu_si256((const __m256i *)(s + 4 * x));
        __m256i b = _mm256_and_si256(p, byte), g = _mm256_and_si256(_mm256_srli_epi32(p, 8), byte);
        __m256i r = _mm256_and_si256(_mm256_srli_epi32(p, 16), byte);
        __m256d u[2];
        for (int h = 0; h < 2; ++h) {
            __m256d bh = _mm256_cvtepi32_pd(h ? _mm256_extracti128_si256(b, 1) : _mm256_castsi256_si128(b));
            __m256d gh = _mm256_cvtepi32_pd(h ? _mm256_extracti128_si256(g, 1) : _mm256_castsi256_si128(g));
            __m256d rh = _mm256_cvtepi32_pd(h ? _mm256_extracti128_si256(r, 1) : _mm256_castsi256_si128(r));
            u[h] = _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(gh, gg), _mm256_mul_pd(rh, gr)), _mm256_mul_pd(bh, gb));
        }
        // u x tint truncated (0...765, exact in 32 bits), then at most 255
        __m256i channel[3];
        const __m256d factor[3] = {tb, tg, tr};
        for (int c = 0; c < 3; ++c) {
            __m256i v = _mm256_castsi128_si256(_mm256_cvttpd_epi32(_mm256_mul_pd(u[0], factor[c])));
            v = _mm256_inserti128_si256(v, _mm256_cvttpd_epi32(_mm256_mul_pd(u[1], factor[c])), 1);
            channel[c] = _mm256_min_epi32(v, byte);
        }
        __m256i out = _mm256_or_si256(channel[0], _mm256_or_si256(_mm256_slli_epi32(channel[1], 8),
                                                                   _mm256_slli_epi32(channel[2], 16)));
        _mm256_storeu_si256((__m256i *)(t + 4 * x), out);
    }
    tintRowSSE2(s + 4 * x, t + 4 * x, width - x, grey, tint);
}

void tintRow(const unsigned char *s, unsigned char *t, int32_t width, const double grey[3], const double tint[3])
{
    if (cpuHasAvx2())
        tintRowAVX2(s, t, width, grey, tint);
    else
        tintRowSSE2(s, t, width, grey, tint);
}
