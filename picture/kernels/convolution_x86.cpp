// The separable convolution, SSE2 and AVX2 (see convolution.h).
#include "picture/kernels/convolution.h"
#include "picture/kernels/numeric.h"
#include "picture/kernels/sse2.h"

#include <immintrin.h>

namespace {

// The exact way, four pixels a step: sums of whole m x value in 16-bit lanes (at most
// 128 x 255 in magnitude), shifted down, negatives and values past 255 held by the pack.
// A negative sum shifted is negative or -1, and truncating a negative quotient gives at
// most 0: 0 either way. N is the number of taps, so that the taps' loop is unrolled.
// Answers the pixels done.
template <int N>
int32_t convolveWhole(const unsigned char *const *taps, unsigned char *out, int32_t count, const ConvolutionRule &c)
{
    const __m128i zero = _mm_setzero_si128(), shift = _mm_cvtsi32_si128(c.shift);
    const __m128i chosen = channelMask(c.channel[0], c.channel[1], c.channel[2]);
    const __m128i copied = channelMask(!c.channel[0], !c.channel[1], !c.channel[2]);
    const __m128i fourth = _mm_set1_epi32((int32_t)0xFF000000u);
    __m128i whole[N];
    for (int k = 0; k < N; ++k)
        whole[k] = _mm_set1_epi16(c.whole[k]);
    int32_t x = 0;
    for (; x + 4 <= count; x += 4) {
        const ptrdiff_t at = (ptrdiff_t)x * 4;
        __m128i lo = zero, hi = zero;
#pragma GCC unroll 20
        for (int k = 0; k < N; ++k) {
            __m128i v = loadBytes(taps[k] + at);
            lo = _mm_add_epi16(lo, _mm_mullo_epi16(_mm_unpacklo_epi8(v, zero), whole[k]));
            hi = _mm_add_epi16(hi, _mm_mullo_epi16(_mm_unpackhi_epi8(v, zero), whole[k]));
        }
        __m128i bytes = _mm_packus_epi16(_mm_sra_epi16(lo, shift), _mm_sra_epi16(hi, shift));
        __m128i result = _mm_or_si128(_mm_and_si128(bytes, chosen), _mm_and_si128(loadBytes(taps[c.h] + at), copied));
        storeBytes(out + at, _mm_or_si128(result, _mm_and_si128(loadBytes(out + at), fourth)));
    }
    return x;
}

typedef int32_t (*WholeRow)(const unsigned char *const *, unsigned char *, int32_t, const ConvolutionRule &);
const WholeRow WHOLE_ROWS[CONVOLUTION_TAPS + 1] = {
    0, 0, convolveWhole<2>, convolveWhole<3>, convolveWhole<4>, convolveWhole<5>, convolveWhole<6>,
    convolveWhole<7>, convolveWhole<8>, convolveWhole<9>, convolveWhole<10>, convolveWhole<11>,
    convolveWhole<12>, convolveWhole<13>, convolveWhole<14>, convolveWhole<15>, convolveWhole<16>,
    convolveWhole<17>, convolveWhole<18>, convolveWhole<19>, convolveWhole<20>};

// Any coefficients: the products looked up, added in the same order from 0.0.
void convolveProducts(const unsigned char *const *taps, unsigned char *out, int32_t count, const ConvolutionRule &c)
{
    for (int32_t x = 0; x < count; ++x) {
        const ptrdiff_t at = (ptrdiff_t)x * 4;
        double sum[3] = {0.0, 0.0, 0.0};
        for (int32_t k = 0; k < c.n; ++k) {
            const unsigned char *p = taps[k] + at;
            const double *product = c.product[k];
            sum[0] += product[p[0]];
            sum[1] += product[p[1]];
            sum[2] += product[p[2]];
        }
        unsigned char *d = out + at;
        const unsigned char *centre = taps[c.h] + at;
        for (int ch = 0; ch < 3; ++ch)
            d[ch] = c.channel[ch] ? saturateByteDouble(sum[ch]) : centre[ch];
    }
}

// The same with AVX2, eight pixels a step (the 16-bit lanes pack within their halves, so
// the quarters are put back in order after the pack).
template <int N>
__attribute__((target("avx2"))) int32_t convolveWholeAvx2(const unsigned char *const *taps, unsigned char *out,
                                                          int32_t count, const ConvolutionRule &c)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m128i shift = _mm_cvtsi32_si128(c.shift);
    const __m256i chosen = _mm256_broadcastsi128_si256(channelMask(c.channel[0], c.channel[1], c.channel[2]));
    const __m256i copied = _mm256_broadcastsi128_si256(channelMask(!c.channel[0], !c.channel[1], !c.channel[2]));
    const __m256i fourth = _mm256_set1_epi32((int32_t)0xFF000000u);
    __m256i whole[N];
    for (int k = 0; k < N; ++k)
        whole[k] = _mm256_set1_epi16(c.whole[k]);
    int32_t x = 0;
    for (; x + 8 <= count; x += 8) {
        const ptrdiff_t at = (ptrdiff_t)x * 4;
        __m256i lo = zero, hi = zero;
#pragma GCC unroll 20
        for (int k = 0; k < N; ++k) {
            const unsigned char *p = taps[k] + at;
            lo = _mm256_add_epi16(lo, _mm256_mullo_epi16(_mm256_cvtepu8_epi16(loadBytes(p)), whole[k]));
            hi = _mm256_add_epi16(hi, _mm256_mullo_epi16(_mm256_cvtepu8_epi16(loadBytes(p + 16)), whole[k]));
        }
        __m256i bytes = _mm256_packus_epi16(_mm256_sra_epi16(lo, shift), _mm256_sra_epi16(hi, shift));
        bytes = _mm256_permute4x64_epi64(bytes, _MM_SHUFFLE(3, 1, 2, 0));
        __m256i centre = _mm256_loadu_si256((const __m256i *)(taps[c.h] + at));
        __m256i old = _mm256_loadu_si256((const __m256i *)(out + at));
        __m256i result = _mm256_or_si256(_mm256_and_si256(bytes, chosen), _mm256_and_si256(centre, copied));
        _mm256_storeu_si256((__m256i *)(out + at), _mm256_or_si256(result, _mm256_and_si256(old, fourth)));
    }
    return x;
}

const WholeRow WHOLE_ROWS_AVX2[CONVOLUTION_TAPS + 1] = {
    0, 0, convolveWholeAvx2<2>, convolveWholeAvx2<3>, convolveWholeAvx2<4>, convolveWholeAvx2<5>,
    convolveWholeAvx2<6>, convolveWholeAvx2<7>, convolveWholeAvx2<8>, convolveWholeAvx2<9>,
    convolveWholeAvx2<10>, convolveWholeAvx2<11>, convolveWholeAvx2<12>, convolveWholeAvx2<13>,
    convolveWholeAvx2<14>, convolveWholeAvx2<15>, convolveWholeAvx2<16>, convolveWholeAvx2<17>,
    convolveWholeAvx2<18>, convolveWholeAvx2<19>, convolveWholeAvx2<20>};

// A row by the exact way of `rows`, or by the products; the pixels the vector steps leave
// by the plain rule.
void convolveRowWith(const WholeRow *rows, const unsigned char *const *taps, unsigned char *out, int32_t count,
                     const ConvolutionRule &c)
{
    if (!c.exact) {
        convolveProducts(taps, out, count, c);
        return;
    }
    int32_t done = rows[c.n](taps, out, count, c);
    const unsigned char *rest[CONVOLUTION_TAPS];
    for (int32_t k = 0; k < c.n; ++k)
        rest[k] = taps[k] + (ptrdiff_t)done * 4;
    convolveLinePlain(rest, out + (ptrdiff_t)done * 4, count - done, c);
}

}

void convolveLineSse2(const unsigned char *const *taps, unsigned char *out, int32_t count, const ConvolutionRule &c)
{
    convolveRowWith(WHOLE_ROWS, taps, out, count, c);
}

void convolveLineAvx2(const unsigned char *const *taps, unsigned char *out, int32_t count, const ConvolutionRule &c)
{
    convolveRowWith(WHOLE_ROWS_AVX2, taps, out, count, c);
}

void convolveRowsSse2(const ConvolutionJob &job, Band rows, unsigned char *ring)
{
    convolveRowsWith(job, rows, ring, convolveLineSse2);
}

void convolveRowsAvx2(const ConvolutionJob &job, Band rows, unsigned char *ring)
{
    convolveRowsWith(job, rows, ring, convolveLineAvx2);
}
