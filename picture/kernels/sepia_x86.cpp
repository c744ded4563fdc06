// The sepia rule, SSE2 (see sepia.h).
#include "picture/kernels/sepia.h"
#include "picture/kernels/sse2.h"

#include <emmintrin.h>

namespace {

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
template <bool WIDE, bool STREAM>
int32_t sepiaNear(const unsigned char *from, unsigned char *to, int32_t width, const SepiaWeights &w, const int32_t offset[3])
{
    const __m128i red = _mm_set1_epi16((short)offset[0]), green = _mm_set1_epi16((short)offset[1]);
    const __m128i blue = _mm_set1_epi16((short)offset[2]), zero = _mm_setzero_si128();
    int32_t x = 0;
    for (; x + 8 <= width; x += 8) {
        __m128i grey = _mm_packs_epi32(sepiaGrey<WIDE>(loadBytes(from + 4 * x), w), sepiaGrey<WIDE>(loadBytes(from + 4 * x + 16), w));
        __m128i blueRed = _mm_packus_epi16(_mm_adds_epi16(grey, blue), _mm_adds_epi16(grey, red));
        __m128i green0 = _mm_packus_epi16(_mm_adds_epi16(grey, green), zero);
        __m128i bg = _mm_unpacklo_epi8(blueRed, green0), r0 = _mm_unpackhi_epi8(blueRed, green0);
        storePixels<STREAM>(to + 4 * x, _mm_unpacklo_epi16(bg, r0));
        storePixels<STREAM>(to + 4 * x + 16, _mm_unpackhi_epi16(bg, r0));
    }
    return x;
}

// Any offsets: each pixel's grey value against the three offsets in 32 bits; the fourth
// channel gets an offset far below 0, so it saturates to 0.
template <bool WIDE, bool STREAM>
int32_t sepiaFar(const unsigned char *from, unsigned char *to, int32_t width, const SepiaWeights &w, const int32_t offset[3])
{
    const __m128i offsets = _mm_setr_epi32(offset[2], offset[1], offset[0], -(1 << 28));
    int32_t x = 0;
    for (; x + 4 <= width; x += 4) {
        __m128i grey = sepiaGrey<WIDE>(loadBytes(from + 4 * x), w);
        __m128i c0 = _mm_add_epi32(_mm_shuffle_epi32(grey, _MM_SHUFFLE(0, 0, 0, 0)), offsets);
        __m128i c1 = _mm_add_epi32(_mm_shuffle_epi32(grey, _MM_SHUFFLE(1, 1, 1, 1)), offsets);
        __m128i c2 = _mm_add_epi32(_mm_shuffle_epi32(grey, _MM_SHUFFLE(2, 2, 2, 2)), offsets);
        __m128i c3 = _mm_add_epi32(_mm_shuffle_epi32(grey, _MM_SHUFFLE(3, 3, 3, 3)), offsets);
        storePixels<STREAM>(to + 4 * x, packPixels(c0, c1, c2, c3));
    }
    return x;
}

template <bool WIDE, bool STREAM>
int32_t sepiaFast(const unsigned char *from, unsigned char *to, int32_t width, const SepiaWeights &w, const int32_t offset[3])
{
    const int32_t near = 1 << 14;
    for (int k = 0; k < 3; ++k)
        if (offset[k] > near || offset[k] < -near)
            return sepiaFar<WIDE, STREAM>(from, to, width, w, offset);
    return sepiaNear<WIDE, STREAM>(from, to, width, w, offset);
}

// One row of 32-bit sums. STREAM: stored past the caches from the row's first pixel on a
// 16-byte boundary on; the pixels before it by the plain rule.
template <bool STREAM>
void sepiaRow(const unsigned char *s, unsigned char *d, int32_t width, const int32_t w[3], const int32_t offset[3])
{
    int16_t rh, rl, gh, gl, bh, bl;
    splitWeight(w[0], rh, rl);
    splitWeight(w[1], gh, gl);
    splitWeight(w[2], bh, bl);
    SepiaWeights parts = {pairedParts(bh, rh), pairedParts(bl, rl), pairedParts(gh, 0), pairedParts(gl, 0)};
    int32_t x = STREAM ? pixelsBefore(d, 16, width) : 0;
    sepiaPixelsPlain(s, d, x, w, offset);
    x += (rh | gh | bh) ? sepiaFast<true, STREAM>(s + 4 * x, d + 4 * x, width - x, parts, offset)
                        : sepiaFast<false, STREAM>(s + 4 * x, d + 4 * x, width - x, parts, offset);
    sepiaPixelsPlain(s + 4 * x, d + 4 * x, width - x, w, offset);
}

}

void sepiaRowsSse2(const SepiaJob &job, Band rows)
{
    int32_t held[3];
    if (!sepiaFitsInt32(job, held)) {
        sepiaRowsPlain(job, rows);  // 64-bit sums
        return;
    }
    const Region &r = job.region;
    Band band = bandWithin(rows, r.y0, r.y1);
    bool streamed = streamedTarget(job.target.width, job.target.height);  // past the caches
    for (int32_t y = band.first; y < band.end; ++y)
        (streamed ? sepiaRow<true> : sepiaRow<false>)(pixelRowBytes(job.source, y) + (ptrdiff_t)r.x0 * 4,
                                                      pixelRowBytes(job.target, y) + (ptrdiff_t)r.x0 * 4, r.x1 - r.x0,
                                                      job.weight, held);
    if (streamed)
        _mm_sfence();  // the streamed stores are seen before any store that follows
}
