// The compositing globals' pixel loops, SSE2 and (blend, tint) AVX2 (see composite.h). The fast
// forms work on several pixels a step and finish a row's last pixels by the plain rule.
#include "picture/kernels/composite.h"
#include "picture/kernels/numeric.h"
#include "picture/kernels/sse2.h"

#include <emmintrin.h>
#include <immintrin.h>

namespace {

// ---- CombinePicturesQRV --------------------------------------------------------------------

// STREAM (here and below): the row stored past the caches, from its first pixel on a
// 16-byte boundary on; the pixels before it by the plain rule.
template <bool STREAM>
void combineRow(const uint32_t *red, const uint32_t *green, const uint32_t *blue, uint32_t *to, int32_t width)
{
    const __m128i r = _mm_set1_epi32(0xFF0000), g = _mm_set1_epi32(0xFF00), b = _mm_set1_epi32(0xFF);
    int32_t x = 0;
    auto plain = [&](int32_t end) {
        for (; x < end; ++x)
            to[x] = (red[x] & 0xFF0000) | (green[x] & 0xFF00) | (blue[x] & 0xFF);
    };
    if (STREAM)
        plain(pixelsBefore(to, 16, width));
    for (; x + 4 <= width; x += 4) {
        __m128i v = _mm_or_si128(_mm_and_si128(loadBytes(red + x), r), _mm_and_si128(loadBytes(green + x), g));
        storePixels<STREAM>(to + x, _mm_or_si128(v, _mm_and_si128(loadBytes(blue + x), b)));
    }
    plain(width);
}

// ---- BlendPicturesWithMaskQRV --------------------------------------------------------------

void maskRowTail(const uint32_t *source, const uint32_t *dest, const uint32_t *mask, uint32_t *to, int32_t width)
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
template <bool STREAM>
void maskRow(const uint32_t *source, const uint32_t *dest, const uint32_t *mask, uint32_t *to, int32_t width)
{
    const __m128i byte = _mm_set1_epi32(0xFF), third = _mm_set1_epi32(0xAAAB);
    const __m128i full = _mm_set1_epi16(255), by255 = _mm_set1_epi16((short)0x8081);
    const __m128i zero = _mm_setzero_si128();
    int32_t x = 0;
    if (STREAM) {
        x = pixelsBefore(to, 16, width);
        maskRowTail(source, dest, mask, to, x);
    }
    for (; x + 4 <= width; x += 4) {
        __m128i m = loadBytes(mask + x);
        __m128i sum = _mm_add_epi32(_mm_and_si128(m, byte), _mm_and_si128(_mm_srli_epi32(m, 8), byte));
        sum = _mm_add_epi32(sum, _mm_and_si128(_mm_srli_epi32(m, 16), byte));
        __m128i w = _mm_srli_epi32(_mm_mulhi_epu16(sum, third), 1);  // in the low half of each lane
        w = _mm_or_si128(w, _mm_slli_epi32(w, 16));
        __m128i w01 = _mm_unpacklo_epi32(w, w), w23 = _mm_unpackhi_epi32(w, w);
        __m128i s = loadBytes(source + x), d = loadBytes(dest + x);
        __m128i t01 = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(s, zero), _mm_sub_epi16(full, w01)),
                                    _mm_mullo_epi16(_mm_unpacklo_epi8(d, zero), w01));
        __m128i t23 = _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(s, zero), _mm_sub_epi16(full, w23)),
                                    _mm_mullo_epi16(_mm_unpackhi_epi8(d, zero), w23));
        t01 = _mm_srli_epi16(_mm_mulhi_epu16(t01, by255), 7);
        t23 = _mm_srli_epi16(_mm_mulhi_epu16(t23, by255), 7);
        storePixels<STREAM>(to + x, noFourthByte(_mm_packus_epi16(t01, t23)));
    }
    maskRowTail(source + x, dest + x, mask + x, to + x, width - x);
}

// ---- BlendPicturesQRV ----------------------------------------------------------------------

bool fits16(int32_t v) { return v >= -32768 && v <= 32767; }

// s x ws + d x wd / 1024, truncated toward zero, for the eight channel bytes of two pixels
// interleaved with their partners' (s0 d0 s1 d1 ... as 16-bit lanes). With weights of 0 or
// more no sum is negative, and the shift alone truncates it.
template <bool NON_NEGATIVE>
inline __m128i blended(__m128i pairs, __m128i weights)
{
    __m128i sum = _mm_madd_epi16(pairs, weights);
    if (!NON_NEGATIVE)
        sum = _mm_add_epi32(sum, _mm_and_si128(_mm_srai_epi32(sum, 31), _mm_set1_epi32(1023)));
    return _mm_srai_epi32(sum, 10);
}

// Both weights in one 32-bit lane, source weight low: the partners of madd's pairs.
inline int32_t weightPair(int32_t ws, int32_t wd) { return (int32_t)((uint32_t)(uint16_t)ws | (uint32_t)(uint16_t)wd << 16); }

template <bool NON_NEGATIVE, bool STREAM>
void blendPixelsSse2(const unsigned char *s, const unsigned char *d, unsigned char *t, int32_t count,
                     __m128i weights)
{
    const __m128i zero = _mm_setzero_si128(), colour = _mm_set1_epi32(0x00FFFFFF);
    for (int32_t x = 0; x < count; x += 4, s += 16, d += 16, t += 16) {
        __m128i a = loadBytes(s), b = loadBytes(d);
        __m128i low = _mm_unpacklo_epi8(a, b), high = _mm_unpackhi_epi8(a, b);  // s0 d0 s1 d1 ... bytes
        __m128i q0 = blended<NON_NEGATIVE>(_mm_unpacklo_epi8(low, zero), weights);   // pixel 0's four channels
        __m128i q1 = blended<NON_NEGATIVE>(_mm_unpackhi_epi8(low, zero), weights);   // pixel 1
        __m128i q2 = blended<NON_NEGATIVE>(_mm_unpacklo_epi8(high, zero), weights);  // pixel 2
        __m128i q3 = blended<NON_NEGATIVE>(_mm_unpackhi_epi8(high, zero), weights);  // pixel 3
        __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(q0, q1), _mm_packs_epi32(q2, q3));  // saturated
        storePixels<STREAM>(t, _mm_and_si128(bytes, colour));
    }
}

// The rule of the 16-bit form for a row; whole groups of four pixels go through `pixels`,
// the rest (and any weight past 16 bits) through the plain rule.
template <bool STREAM>
void blendRow(const unsigned char *s, const unsigned char *d, unsigned char *t, int32_t width, int32_t ws,
              int32_t wd)
{
    int32_t x = 0;
    if (fits16(ws) && fits16(wd)) {
        if (STREAM) {
            x = pixelsBefore(t, 16, width);
            blendRowPlain(s, d, t, x, ws, wd);
        }
        int32_t end = x + ((width - x) & ~3);
        __m128i weights = _mm_set1_epi32(weightPair(ws, wd));
        if (ws >= 0 && wd >= 0)
            blendPixelsSse2<true, STREAM>(s + 4 * x, d + 4 * x, t + 4 * x, end - x, weights);
        else
            blendPixelsSse2<false, STREAM>(s + 4 * x, d + 4 * x, t + 4 * x, end - x, weights);
        x = end;
    }
    blendRowPlain(s + 4 * x, d + 4 * x, t + 4 * x, width - x, ws, wd);
}

// The same eight pixels a step: every AVX2 operation used works within each 128-bit half
// as its SSE2 namesake does, so each half gives the bytes of the SSE2 step on its four.
template <bool NON_NEGATIVE>
__attribute__((target("avx2"))) inline __m256i blended8(__m256i pairs, __m256i weights)
{
    __m256i sum = _mm256_madd_epi16(pairs, weights);
    if (!NON_NEGATIVE)
        sum = _mm256_add_epi32(sum, _mm256_and_si256(_mm256_srai_epi32(sum, 31), _mm256_set1_epi32(1023)));
    return _mm256_srai_epi32(sum, 10);
}

template <bool NON_NEGATIVE, bool STREAM>
__attribute__((target("avx2"))) void blendPixelsAvx2(const unsigned char *s, const unsigned char *d,
                                                     unsigned char *t, int32_t count, int32_t weightWord)
{
    const __m256i zero = _mm256_setzero_si256(), colour = _mm256_set1_epi32(0x00FFFFFF);
    const __m256i weights = _mm256_set1_epi32(weightWord);
    for (int32_t x = 0; x < count; x += 8, s += 32, d += 32, t += 32) {
        __m256i a = _mm256_loadu_si256((const __m256i *)s), b = _mm256_loadu_si256((const __m256i *)d);
        __m256i low = _mm256_unpacklo_epi8(a, b), high = _mm256_unpackhi_epi8(a, b);
        __m256i q0 = blended8<NON_NEGATIVE>(_mm256_unpacklo_epi8(low, zero), weights);
        __m256i q1 = blended8<NON_NEGATIVE>(_mm256_unpackhi_epi8(low, zero), weights);
        __m256i q2 = blended8<NON_NEGATIVE>(_mm256_unpacklo_epi8(high, zero), weights);
        __m256i q3 = blended8<NON_NEGATIVE>(_mm256_unpackhi_epi8(high, zero), weights);
        __m256i bytes = _mm256_packus_epi16(_mm256_packs_epi32(q0, q1), _mm256_packs_epi32(q2, q3));
        if (STREAM)
            _mm256_stream_si256((__m256i *)t, _mm256_and_si256(bytes, colour));
        else
            _mm256_storeu_si256((__m256i *)t, _mm256_and_si256(bytes, colour));
    }
}

// STREAM: the pixels from the first one on a 32-byte boundary on are stored past the
// caches, eight a step; those before it by the SSE2 rule.
template <bool STREAM>
void blendRowAvx2(const unsigned char *s, const unsigned char *d, unsigned char *t, int32_t width, int32_t ws,
                  int32_t wd)
{
    int32_t x = 0;
    if (fits16(ws) && fits16(wd)) {
        if (STREAM) {
            x = pixelsBefore(t, 32, width);
            blendRow<false>(s, d, t, x, ws, wd);
        }
        int32_t end = x + ((width - x) & ~7);
        if (ws >= 0 && wd >= 0)
            blendPixelsAvx2<true, STREAM>(s + 4 * x, d + 4 * x, t + 4 * x, end - x, weightPair(ws, wd));
        else
            blendPixelsAvx2<false, STREAM>(s + 4 * x, d + 4 * x, t + 4 * x, end - x, weightPair(ws, wd));
        x = end;
    }
    blendRow<false>(s + 4 * x, d + 4 * x, t + 4 * x, width - x, ws, wd);
}

// ---- TintPictureQRV ------------------------------------------------------------------------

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

// The weights and tints are components / 255, so u lies in 0...765 and so does every
// product: its truncation is exact in 32 bits, and the packing saturates it to 255 as the
// plain twin does.
template <bool STREAM>
void tintRowSse2(const unsigned char *s, unsigned char *t, int32_t width, const double grey[3], const double tint[3])
{
    const __m128d w[3] = {_mm_set1_pd(grey[0]), _mm_set1_pd(grey[1]), _mm_set1_pd(grey[2])};
    const __m128d tr = _mm_set1_pd(tint[0]), tg = _mm_set1_pd(tint[1]), tb = _mm_set1_pd(tint[2]);
    const __m128i byte = _mm_set1_epi32(0xFF);
    int32_t x = 0;
    if (STREAM) {
        x = pixelsBefore(t, 16, width);
        tintRowPlain(s, t, x, grey, tint);
    }
    for (; x + 4 <= width; x += 4) {
        __m128i p = loadBytes(s + 4 * x);
        __m128i b = _mm_and_si128(p, byte), g = _mm_and_si128(_mm_srli_epi32(p, 8), byte);
        __m128i r = _mm_and_si128(_mm_srli_epi32(p, 16), byte);
        __m128d u01 = greyPair(lowPair(r), lowPair(g), lowPair(b), w);
        __m128d u23 = greyPair(highPair(r), highPair(g), highPair(b), w);
        storePixels<STREAM>(t + 4 * x, tintPixels(tinted(u01, u23, tb), tinted(u01, u23, tg), tinted(u01, u23, tr)));
    }
    tintRowPlain(s + 4 * x, t + 4 * x, width - x, grey, tint);
}

// Eight pixels a step in 256-bit registers, with the very operations of the other twins:
// only AVX2 is enabled here, not FMA, so no multiply and add can be fused.
template <bool STREAM>
__attribute__((target("avx2"))) void tintRowAvx2(const unsigned char *s, unsigned char *t, int32_t width,
                                                 const double grey[3], const double tint[3])
{
    const __m256d gr = _mm256_set1_pd(grey[0]), gg = _mm256_set1_pd(grey[1]), gb = _mm256_set1_pd(grey[2]);
    const __m256d tr = _mm256_set1_pd(tint[0]), tg = _mm256_set1_pd(tint[1]), tb = _mm256_set1_pd(tint[2]);
    const __m256i byte = _mm256_set1_epi32(0xFF);
    int32_t x = 0;
    if (STREAM) {
        x = pixelsBefore(t, 32, width);
        tintRowSse2<false>(s, t, x, grey, tint);
    }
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
        if (STREAM)
            _mm256_stream_si256((__m256i *)(t + 4 * x), out);
        else
            _mm256_storeu_si256((__m256i *)(t + 4 * x), out);
    }
    tintRowSse2<false>(s + 4 * x, t + 4 * x, width - x, grey, tint);
}

}

// A target larger than the caches is stored past them (see streamedTarget).
void combineRowsSse2(const CombineJob &job, Band rows)
{
    bool streamed = streamedTarget(job.target.width, job.target.height);
    for (int32_t y = rows.first; y < rows.end; ++y)
        (streamed ? combineRow<true> : combineRow<false>)(pixelRow(job.red, y), pixelRow(job.green, y),
                                                          pixelRow(job.blue, y), pixelRow(job.target, y), job.target.width);
    if (streamed)
        _mm_sfence();  // the streamed stores are seen before any store that follows
}

void blendRowsSse2(const BlendJob &job, Band rows)
{
    if (!blendFitsInt32(job.sourceWeight, job.destWeight)) {
        blendRowsPlain(job, rows);  // 64-bit sums
        return;
    }
    bool streamed = streamedTarget(job.target.width, job.target.height);
    for (int32_t y = rows.first; y < rows.end; ++y)
        (streamed ? blendRow<true> : blendRow<false>)(pixelRowBytes(job.source, y), pixelRowBytes(job.dest, y),
                                                      pixelRowBytes(job.target, y), job.target.width, job.sourceWeight,
                                                      job.destWeight);
    if (streamed)
        _mm_sfence();
}

void blendRowsAvx2(const BlendJob &job, Band rows)
{
    if (!blendFitsInt32(job.sourceWeight, job.destWeight)) {
        blendRowsPlain(job, rows);
        return;
    }
    bool streamed = streamedTarget(job.target.width, job.target.height);
    for (int32_t y = rows.first; y < rows.end; ++y)
        (streamed ? blendRowAvx2<true> : blendRowAvx2<false>)(pixelRowBytes(job.source, y), pixelRowBytes(job.dest, y),
                                                              pixelRowBytes(job.target, y), job.target.width,
                                                              job.sourceWeight, job.destWeight);
    if (streamed)
        _mm_sfence();
}

void maskBlendRowsSse2(const MaskBlendJob &job, Band rows)
{
    bool streamed = streamedTarget(job.target.width, job.target.height);
    for (int32_t y = rows.first; y < rows.end; ++y)
        (streamed ? maskRow<true> : maskRow<false>)(pixelRow(job.source, y), pixelRow(job.dest, y), pixelRow(job.mask, y),
                                                    pixelRow(job.target, y), job.target.width);
    if (streamed)
        _mm_sfence();
}

void tintRowsSse2(const TintJob &job, Band rows)
{
    bool streamed = streamedTarget(job.target.width, job.target.height);
    for (int32_t y = rows.first; y < rows.end; ++y)
        (streamed ? tintRowSse2<true> : tintRowSse2<false>)(pixelRowBytes(job.source, y), pixelRowBytes(job.target, y),
                                                            job.target.width, job.grey, job.tint);
    if (streamed)
        _mm_sfence();
}

void tintRowsAvx2(const TintJob &job, Band rows)
{
    bool streamed = streamedTarget(job.target.width, job.target.height);
    for (int32_t y = rows.first; y < rows.end; ++y)
        (streamed ? tintRowAvx2<true> : tintRowAvx2<false>)(pixelRowBytes(job.source, y), pixelRowBytes(job.target, y),
                                                            job.target.width, job.grey, job.tint);
    if (streamed)
        _mm_sfence();
}
