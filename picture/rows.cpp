// Row kernels, plain and SSE2 (see rows.h). The fast twins work on four pixels at a time
// and finish a row's last pixels with the plain twin.
#include "picture/rows.h"

#include "picture/numeric.h"

#include <emmintrin.h>
#include <immintrin.h>

namespace {

inline uint32_t blueOf(uint32_t p) { return p & 0xFF; }
inline uint32_t greenOf(uint32_t p) { return (p >> 8) & 0xFF; }
inline uint32_t redOf(uint32_t p) { return (p >> 16) & 0xFF; }
inline uint32_t pixel(uint32_t red, uint32_t green, uint32_t blue) { return red << 16 | green << 8 | blue; }

inline uint8_t clampByte(int32_t v) { return (uint8_t)(v < 0 ? 0 : v > 255 ? 255 : v); }

inline __m128i load(const uint32_t *p) { return _mm_loadu_si128((const __m128i *)p); }
inline void store(uint32_t *p, __m128i v) { _mm_storeu_si128((__m128i *)p, v); }
inline __m128i noFourthByte(__m128i v) { return _mm_and_si128(v, _mm_set1_epi32(0x00FFFFFF)); }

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

// Sum of products of 16-bit lanes with 32-bit weights given as parts: pmaddwd with both
// parts, joined. Exact whenever the true sums fit in 32 bits.
inline __m128i madd32(__m128i v, __m128i high, __m128i low)
{
    return _mm_add_epi32(_mm_slli_epi32(_mm_madd_epi16(v, high), 16), _mm_madd_epi16(v, low));
}

}

// ---- Channel tables ------------------------------------------------------------------------

void invertRowPlain(const uint32_t *from, uint32_t *to, int32_t width)
{
    for (int32_t x = 0; x < width; ++x) {
        uint32_t p = from[x];
        to[x] = pixel(255 - redOf(p), 255 - greenOf(p), 255 - blueOf(p));
    }
}

// 255 - c is c with its bits flipped.
void invertRow(const uint32_t *from, uint32_t *to, int32_t width)
{
    const __m128i channels = _mm_set1_epi32(0x00FFFFFF);
    int32_t x = 0;
    for (; x + 4 <= width; x += 4)
        store(to + x, _mm_andnot_si128(load(from + x), channels));
    invertRowPlain(from + x, to + x, width - x);
}

// ---- Compositing ---------------------------------------------------------------------------

void combineRowPlain(const uint32_t *red, const uint32_t *green, const uint32_t *blue, uint32_t *to, int32_t width)
{
    for (int32_t x = 0; x < width; ++x)
        to[x] = pixel(redOf(red[x]), greenOf(green[x]), blueOf(blue[x]));
}

void combineRow(const uint32_t *red, const uint32_t *green, const uint32_t *blue, uint32_t *to, int32_t width)
{
    const __m128i r = _mm_set1_epi32(0xFF0000), g = _mm_set1_epi32(0xFF00), b = _mm_set1_epi32(0xFF);
    int32_t x = 0;
    for (; x + 4 <= width; x += 4) {
        __m128i v = _mm_or_si128(_mm_and_si128(load(red + x), r), _mm_and_si128(load(green + x), g));
        store(to + x, _mm_or_si128(v, _mm_and_si128(load(blue + x), b)));
    }
    combineRowPlain(red + x, green + x, blue + x, to + x, width - x);
}

void blendRowPlain(const uint32_t *source, int32_t ws, const uint32_t *dest, int32_t wd, uint32_t *to, int32_t width)
{
    for (int32_t x = 0; x < width; ++x) {
        const unsigned char *s = (const unsigned char *)&source[x], *d = (const unsigned char *)&dest[x];
        unsigned char *t = (unsigned char *)&to[x];
        for (int k = 0; k < 3; ++k)
            t[k] = clampByte(((int32_t)s[k] * ws + (int32_t)d[k] * wd) / 1024);
        t[3] = 0;
    }
}

// Each channel's sum s x ws + d x wd from pmaddwd on (s, d) pairs. Division toward zero
// and an arithmetic shift differ only for negative sums, which saturate to 0 either way.
void blendRow(const uint32_t *source, int32_t ws, const uint32_t *dest, int32_t wd, uint32_t *to, int32_t width)
{
    int16_t sh, sl, dh, dl;
    splitWeight(ws, sh, sl);
    splitWeight(wd, dh, dl);
    const __m128i high = _mm_set1_epi32((int32_t)((uint32_t)(uint16_t)dh << 16 | (uint16_t)sh));
    const __m128i low = _mm_set1_epi32((int32_t)((uint32_t)(uint16_t)dl << 16 | (uint16_t)sl));
    const __m128i zero = _mm_setzero_si128();
    int32_t x = 0;
    for (; x + 4 <= width; x += 4) {
        __m128i s = load(source + x), d = load(dest + x);
        __m128i s01 = _mm_unpacklo_epi8(s, zero), s23 = _mm_unpackhi_epi8(s, zero);
        __m128i d01 = _mm_unpacklo_epi8(d, zero), d23 = _mm_unpackhi_epi8(d, zero);
        __m128i p0 = madd32(_mm_unpacklo_epi16(s01, d01), high, low);
        __m128i p1 = madd32(_mm_unpackhi_epi16(s01, d01), high, low);
        __m128i p2 = madd32(_mm_unpacklo_epi16(s23, d23), high, low);
        __m128i p3 = madd32(_mm_unpackhi_epi16(s23, d23), high, low);
        store(to + x, noFourthByte(packPixels(_mm_srai_epi32(p0, 10), _mm_srai_epi32(p1, 10),
                                              _mm_srai_epi32(p2, 10), _mm_srai_epi32(p3, 10))));
    }
    blendRowPlain(source + x, ws, dest + x, wd, to + x, width - x);
}

void maskRowPlain(const uint32_t *source, const uint32_t *dest, const uint32_t *mask, uint32_t *to, int32_t width)
{
    for (int32_t x = 0; x < width; ++x) {
        const unsigned char *s = (const unsigned char *)&source[x], *d = (const unsigned char *)&dest[x];
        const unsigned char *m = (const unsigned char *)&mask[x];
        unsigned char *t = (unsigned char *)&to[x];
        int32_t w = (m[0] + m[1] + m[2]) / 3;
        for (int k = 0; k < 3; ++k)
            t[k] = (unsigned char)((s[k] * (255 - w) + d[k] * w) / 255);
        t[3] = 0;
    }
}

// In 16-bit lanes: n / 3 = (n x 0xAAAB) >> 17 for n up to 765, and n / 255 =
// (n x 0x8081) >> 23 for any 16-bit n; every product s x (255 - m) + d x m fits in 16 bits.
void maskRow(const uint32_t *source, const uint32_t *dest, const uint32_t *mask, uint32_t *to, int32_t width)
{
    const __m128i byte = _mm_set1_epi32(0xFF), third = _mm_set1_epi32(0xAAAB);
    const __m128i full = _mm_set1_epi16(255), by255 = _mm_set1_epi16((short)0x8081);
    const __m128i zero = _mm_setzero_si128();
    int32_t x = 0;
    for (; x + 4 <= width; x += 4) {
        __m128i m = load(mask + x);
        __m128i sum = _mm_add_epi32(_mm_and_si128(m, byte), _mm_and_si128(_mm_srli_epi32(m, 8), byte));
        sum = _mm_add_epi32(sum, _mm_and_si128(_mm_srli_epi32(m, 16), byte));
        __m128i w = _mm_srli_epi32(_mm_mulhi_epu16(sum, third), 1);  // in the low half of each lane
        w = _mm_or_si128(w, _mm_slli_epi32(w, 16));
        __m128i w01 = _mm_unpacklo_epi32(w, w), w23 = _mm_unpackhi_epi32(w, w);
        __m128i s = load(source + x), d = load(dest + x);
        __m128i t01 = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(s, zero), _mm_sub_epi16(full, w01)),
                                    _mm_mullo_epi16(_mm_unpacklo_epi8(d, zero), w01));
        __m128i t23 = _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(s, zero), _mm_sub_epi16(full, w23)),
                                    _mm_mullo_epi16(_mm_unpackhi_epi8(d, zero), w23));
        t01 = _mm_srli_epi16(_mm_mulhi_epu16(t01, by255), 7);
        t23 = _mm_srli_epi16(_mm_mulhi_epu16(t23, by255), 7);
        store(to + x, noFourthByte(_mm_packus_epi16(t01, t23)));
    }
    maskRowPlain(source + x, dest + x, mask + x, to + x, width - x);
}

void tintRowPlain(const uint32_t *from, uint32_t *to, int32_t width, const TintFactors &f)
{
    for (int32_t x = 0; x < width; ++x) {
        uint32_t p = from[x];
        double u = greenOf(p) * f.gg + redOf(p) * f.gr + blueOf(p) * f.gb;
        to[x] = pixel(saturateByteDouble(u * f.tr), saturateByteDouble(u * f.tg), saturateByteDouble(u * f.tb));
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

}

namespace {

// Four pixels from their blue, green and red values (32-bit lanes, each 0...765),
// saturated to bytes, fourth byte 0.
inline __m128i tintPixels(__m128i blue, __m128i green, __m128i red)
{
    __m128i blueRed = _mm_packs_epi32(blue, red), green0 = _mm_packs_epi32(green, _mm_setzero_si128());
    __m128i bg = _mm_unpacklo_epi16(blueRed, green0), r0 = _mm_unpackhi_epi16(blueRed, green0);
    return _mm_packus_epi16(_mm_unpacklo_epi32(bg, r0), _mm_unpackhi_epi32(bg, r0));
}

}

// The same double operations two pixels at a time. The products stay below 766, so the
// truncated integers are exact and the packing saturates them to 255 as the plain twin does.
void tintRowSSE2(const uint32_t *from, uint32_t *to, int32_t width, const TintFactors &f)
{
    const __m128d w[3] = {_mm_set1_pd(f.gr), _mm_set1_pd(f.gg), _mm_set1_pd(f.gb)};
    const __m128d tr = _mm_set1_pd(f.tr), tg = _mm_set1_pd(f.tg), tb = _mm_set1_pd(f.tb);
    const __m128i byte = _mm_set1_epi32(0xFF);
    int32_t x = 0;
    for (; x + 4 <= width; x += 4) {
        __m128i p = load(from + x);
        __m128i b = _mm_and_si128(p, byte), g = _mm_and_si128(_mm_srli_epi32(p, 8), byte);
        __m128i r = _mm_and_si128(_mm_srli_epi32(p, 16), byte);
        __m128d u01 = greyPair(lowPair(r), lowPair(g), lowPair(b), w);
        __m128d u23 = greyPair(highPair(r), highPair(g), highPair(b), w);
        store(to + x, tintPixels(tinted(u01, u23, tb), tinted(u01, u23, tg), tinted(u01, u23, tr)));
    }
    tintRowPlain(from + x, to + x, width - x, f);
}

// Four pixels a step in 256-bit registers, with the very operations of the other twins:
// only AVX2 is enabled here, not FMA, so no multiply and add can be fused.
__attribute__((target("avx2"))) void tintRowAVX2(const uint32_t *from, uint32_t *to, int32_t width,
                                                 const TintFactors &f)
{
    const __m256d gr = _mm256_set1_pd(f.gr), gg = _mm256_set1_pd(f.gg), gb = _mm256_set1_pd(f.gb);
    const __m256d tr = _mm256_set1_pd(f.tr), tg = _mm256_set1_pd(f.tg), tb = _mm256_set1_pd(f.tb);
    const __m128i byte = _mm_set1_epi32(0xFF);
    int32_t x = 0;
    for (; x + 4 <= width; x += 4) {
        __m128i p = _mm_loadu_si128((const __m128i *)(from + x));
        __m256d b = _mm256_cvtepi32_pd(_mm_and_si128(p, byte));
        __m256d g = _mm256_cvtepi32_pd(_mm_and_si128(_mm_srli_epi32(p, 8), byte));
        __m256d r = _mm256_cvtepi32_pd(_mm_and_si128(_mm_srli_epi32(p, 16), byte));
        __m256d u = _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(g, gg), _mm256_mul_pd(r, gr)), _mm256_mul_pd(b, gb));
        __m128i blue = _mm256_cvttpd_epi32(_mm256_mul_pd(u, tb)), green = _mm256_cvttpd_epi32(_mm256_mul_pd(u, tg));
        __m128i red = _mm256_cvttpd_epi32(_mm256_mul_pd(u, tr));
        _mm_storeu_si128((__m128i *)(to + x), tintPixels(blue, green, red));
    }
    tintRowPlain(from + x, to + x, width - x, f);
}

bool hasAVX2()
{
    static int known = -1;
    if (known < 0) {
        __builtin_cpu_init();
        known = __builtin_cpu_supports("avx2") ? 1 : 0;
    }
    return known == 1;
}

void tintRow(const uint32_t *from, uint32_t *to, int32_t width, const TintFactors &f)
{
    if (hasAVX2())
        tintRowAVX2(from, to, width, f);
    else
        tintRowSSE2(from, to, width, f);
}
