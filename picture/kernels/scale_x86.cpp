// ScaleQRV's pixel loops, SSE2 (see scale.h).
#include "picture/kernels/numeric.h"
#include "picture/kernels/scale.h"
#include "picture/kernels/sse2.h"
#include "platform/sizes.h"

#include <emmintrin.h>
#include <stdlib.h>

// ---- block averaging ----------------------------------------------------------------------

namespace {

const int32_t LARGEST_SMALL_BLOCK = 257;  // 257 * 255 sums still fit 16 bits

// sums[4 * x + c] = byte c of source pixel x summed over the rows.
void sumRows(const unsigned char *const *rows, int32_t count, int32_t width, uint16_t *sums)
{
    const __m128i zero = _mm_setzero_si128();
    int32_t x = 0;
    for (; x + 4 <= width; x += 4) {
        __m128i lo = zero, hi = zero;
        for (int32_t r = 0; r < count; ++r) {
            __m128i v = loadBytes(rows[r] + (size_t)x * 4);
            lo = _mm_add_epi16(lo, _mm_unpacklo_epi8(v, zero));
            hi = _mm_add_epi16(hi, _mm_unpackhi_epi8(v, zero));
        }
        storeBytes(sums + (size_t)x * 4, lo);
        storeBytes(sums + (size_t)x * 4 + 8, hi);
    }
    for (; x < width; ++x) {
        for (int c = 0; c < 4; ++c) {
            uint16_t sum = 0;
            for (int32_t r = 0; r < count; ++r)
                sum = (uint16_t)(sum + rows[r][(size_t)x * 4 + c]);
            sums[(size_t)x * 4 + c] = sum;
        }
    }
}

// log2 of the area when it is a power of two, else -1.
int powerOfTwo(int32_t area)
{
    for (int k = 0; k < 31; ++k)
        if (area == (int32_t)1 << k)
            return k;
    return -1;
}

}

bool makeBlockPlan(BlockPlan *plan, const ScaleJob &job)
{
    BlockGrid g = blockGrid(job);
    int32_t w = job.source.width, W = job.target.width;
    int64_t area = (int64_t)g.bw * g.bh;
    if (g.bw < 1 || g.bh < 1 || area > LARGEST_SMALL_BLOCK)
        return false;
    plan->shift = powerOfTwo((int32_t)area);
    plan->first = (int32_t *)allocateBytes(sizeProduct((size_t)W, sizeof(int32_t)));
    plan->count = (int32_t *)allocateBytes(sizeProduct((size_t)W, sizeof(int32_t)));
    plan->quotient = plan->shift < 0 ? (uint8_t *)malloc((size_t)area * 255 + 1) : 0;  // area <= 257
    if (!plan->first || !plan->count || (plan->shift < 0 && !plan->quotient)) {
        freeBlockPlan(plan);
        return false;
    }
    for (int32_t X = 0; X < W; ++X) {
        plan->first[X] = truncToInt32(X * g.sx);
        plan->count[X] = blockEnd(plan->first[X], g.bw, w) - plan->first[X];
    }
    if (plan->shift < 0)
        for (int32_t v = 0; v <= area * 255; ++v)
            plan->quotient[v] = (uint8_t)truncToInt32((double)v / g.area);
    // Blocks two columns wide that tile the rows exactly, with a shift for the division.
    plan->pairs = plan->shift >= 0 && g.bw == 2;
    for (int32_t X = 0; plan->pairs && X < W; ++X)
        plan->pairs = plan->first[X] == 2 * X && plan->count[X] == 2;
    return true;
}

void freeBlockPlan(BlockPlan *plan)
{
    free(plan->first);
    free(plan->count);
    free(plan->quotient);
    plan->first = plan->count = 0;
    plan->quotient = 0;
}

size_t blockSumsCount(const ScaleJob &job) { return sizeProduct(sizeSum((size_t)job.source.width, 1), 4); }

void averageBlocksSse2(const ScaleJob &job, Band band, uint16_t *sums)
{
    const BlockPlan *plan = job.plan;
    if (!plan) {
        averageBlocksPlain(job, band, sums);
        return;
    }
    const PixelView &s = job.source, &t = job.target;
    BlockGrid g = blockGrid(job);
    int32_t w = s.width, W = t.width;
    const int32_t *first = plan->first, *count = plan->count;
    const uint8_t *quotient = plan->quotient;
    int shift = plan->shift;
    const unsigned char *rows[LARGEST_SMALL_BLOCK];
    const __m128i rgb = _mm_cvtsi32_si128(0x00FFFFFF), bits = _mm_cvtsi32_si128(shift < 0 ? 0 : shift);
    for (int32_t Y = band.first; Y < band.end; ++Y) {
        int32_t y0 = truncToInt32(Y * g.sy);
        int32_t y1 = blockEnd(y0, g.bh, s.height);
        for (int32_t y = y0; y < y1; ++y)
            rows[y - y0] = pixelRowBytes(s, y);
        sumRows(rows, y1 - y0, w, sums);
        uint32_t *out = pixelRow(t, Y);
        int32_t X = 0;
        if (plan->pairs) {  // two target pixels from four columns at once
            const __m128i rgb2 = _mm_set_epi32(0, 0, 0x00FFFFFF, 0x00FFFFFF);
            for (; X + 2 <= W; X += 2) {
                __m128i a = loadBytes(sums + (size_t)X * 8);
                __m128i b = loadBytes(sums + (size_t)X * 8 + 8);
                __m128i q = _mm_srl_epi16(_mm_add_epi16(_mm_unpacklo_epi64(a, b), _mm_unpackhi_epi64(a, b)), bits);
                _mm_storel_epi64((__m128i *)(out + X), _mm_and_si128(_mm_packus_epi16(q, q), rgb2));
            }
        }
        for (; X < W; ++X) {
            const uint16_t *column = sums + (size_t)first[X] * 4;
            __m128i sum = _mm_setzero_si128();
            for (int32_t c = 0; c < count[X]; ++c)
                sum = _mm_add_epi16(sum, _mm_loadl_epi64((const __m128i *)(column + (size_t)c * 4)));
            if (shift >= 0) {
                __m128i q = _mm_srl_epi16(sum, bits);
                out[X] = (uint32_t)_mm_cvtsi128_si32(_mm_and_si128(_mm_packus_epi16(q, q), rgb));
            } else {
                uint16_t lanes[8];
                storeBytes(lanes, sum);
                out[X] = quotient[lanes[0]] | (uint32_t)quotient[lanes[1]] << 8 | (uint32_t)quotient[lanes[2]] << 16;
            }
        }
    }
}

// ---- cubic interpolation ------------------------------------------------------------------

namespace {

// The four bytes of a pixel word as single-precision floats.
inline __m128 pixelFloats(__m128i bytes16, bool high)
{
    const __m128i zero = _mm_setzero_si128();
    return _mm_cvtepi32_ps(high ? _mm_unpackhi_epi16(bytes16, zero) : _mm_unpacklo_epi16(bytes16, zero));
}

void interpolateRow(const InterpolationJob &job, int32_t Y, float *line)
{
    const Interpolation *k = job.map;
    const PixelView &s = job.source;
    const int32_t W = job.target.width;
    uint32_t *out = pixelRow(job.target, Y);
    const int32_t *rowTaps = k->rows + (size_t)Y * CUBIC_TAPS;
    const float *rowWeights = k->rowWeights + (size_t)Y * CUBIC_TAPS;
    if (!k->pairWeights || !positiveZero(rowWeights[0]) || !positiveZero(rowWeights[3])) {
        interpolateRowPlain(job, Y, line);
        return;
    }
    // Vertical step: entry = (0 + w1 * b1) + w2 * b2 per byte, four pixels at a time.
    const unsigned char *upper = pixelRowBytes(s, rowTaps[1]);
    const unsigned char *lower = pixelRowBytes(s, rowTaps[2]);
    const __m128 w1 = _mm_set1_ps(rowWeights[1]), w2 = _mm_set1_ps(rowWeights[2]), zeroF = _mm_setzero_ps();
    const __m128i zero = _mm_setzero_si128();
    int32_t x = 0;
    for (; x + 4 <= s.width; x += 4) {
        __m128i a = loadBytes(upper + (size_t)x * 4);
        __m128i b = loadBytes(lower + (size_t)x * 4);
        __m128i a16[2] = {_mm_unpacklo_epi8(a, zero), _mm_unpackhi_epi8(a, zero)};
        __m128i b16[2] = {_mm_unpacklo_epi8(b, zero), _mm_unpackhi_epi8(b, zero)};
        float *entry = line + (size_t)x * 4;
        for (int q = 0; q < 4; ++q) {
            __m128 v = _mm_add_ps(zeroF, _mm_mul_ps(w1, pixelFloats(a16[q / 2], q % 2)));
            v = _mm_add_ps(v, _mm_mul_ps(w2, pixelFloats(b16[q / 2], q % 2)));
            _mm_storeu_ps(entry + q * 4, v);
        }
    }
    for (; x < s.width; ++x) {
        float *entry = line + (size_t)x * 4;
        for (int c = 0; c < 4; ++c) {
            float v = 0;
            v = v + rowWeights[1] * (float)upper[(size_t)x * 4 + c];
            v = v + rowWeights[2] * (float)lower[(size_t)x * 4 + c];
            entry[c] = v;
        }
    }
    // Horizontal step: sum = (0.5 + e1 * w1) + e2 * w2 in double, two channels a register.
    const __m128d half = _mm_set1_pd(0.5), low = _mm_setzero_pd(), high = _mm_set1_pd(255);
    for (int32_t X = 0; X < W; ++X) {
        const int32_t *taps = k->pairColumns + (size_t)X * 2;
        const double *weights = k->pairWeights + (size_t)X * 2;
        __m128 e1 = _mm_loadu_ps(line + (size_t)taps[0] * 4);
        __m128 e2 = _mm_loadu_ps(line + (size_t)taps[1] * 4);
        __m128d v1 = _mm_set1_pd(weights[0]), v2 = _mm_set1_pd(weights[1]);
        __m128d sumLo = _mm_add_pd(half, _mm_mul_pd(_mm_cvtps_pd(e1), v1));
        __m128d sumHi = _mm_add_pd(half, _mm_mul_pd(_mm_cvtps_pd(_mm_movehl_ps(e1, e1)), v1));
        sumLo = _mm_add_pd(sumLo, _mm_mul_pd(_mm_cvtps_pd(e2), v2));
        sumHi = _mm_add_pd(sumHi, _mm_mul_pd(_mm_cvtps_pd(_mm_movehl_ps(e2, e2)), v2));
        // saturateByteDouble: 0 for 0 or less, 255 from 255, else truncation.
        sumLo = _mm_min_pd(_mm_max_pd(sumLo, low), high);
        sumHi = _mm_min_pd(_mm_max_pd(sumHi, low), high);
        __m128i channels = _mm_unpacklo_epi64(_mm_cvttpd_epi32(sumLo), _mm_cvttpd_epi32(sumHi));
        channels = _mm_packs_epi32(channels, channels);
        out[X] = (uint32_t)_mm_cvtsi128_si32(_mm_packus_epi16(channels, channels));
    }
}

}

void interpolateRowsSse2(const InterpolationJob &job, Band rows, float *line)
{
    for (int32_t Y = rows.first; Y < rows.end; ++Y)
        interpolateRow(job, Y, line);
}
