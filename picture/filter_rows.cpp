// The pixel rules of the kernel filter and the separable convolution, plain and SSE2 (see
// filter_rows.h).
#include "picture/filter_rows.h"

#include "picture/cpu.h"
#include "picture/numeric.h"

#include <immintrin.h>
#include <math.h>
#include <string.h>

namespace {

inline __m128i load(const unsigned char *p) { return _mm_loadu_si128((const __m128i *)p); }
inline void store(unsigned char *p, __m128i v) { _mm_storeu_si128((__m128i *)p, v); }

// saturateByteDouble on two lanes, as whole numbers in the low two 32-bit lanes: maxpd
// answers its second operand, 0, for a NaN, and truncation then does the rest.
inline __m128i saturateBytesDouble(__m128d v)
{
    v = _mm_min_pd(_mm_max_pd(v, _mm_setzero_pd()), _mm_set1_pd(255.0));
    return _mm_cvttpd_epi32(v);
}

// A byte mask of four pixels: 0xFF in the chosen channels (blue, green, red), 0 elsewhere.
inline __m128i channelMask(bool blue, bool green, bool red)
{
    uint32_t word = (blue ? 0xFFu : 0) | (green ? 0xFF00u : 0) | (red ? 0xFF0000u : 0);
    return _mm_set1_epi32((int32_t)word);
}

}

// ---- Kernel filter -----------------------------------------------------------------------

void makeKernelRule(KernelRule &k, const int32_t kernel[25], ptrdiff_t stride, int32_t displacement, double scale,
                    bool blue, bool green, bool red)
{
    k.count = 0;
    k.narrow = true;
    int64_t reach = 0;  // the largest magnitude a sum of this kernel can take
    for (int j = 0; j < 5; ++j)
        for (int i = 0; i < 5; ++i) {
            int32_t w = kernel[j * 5 + i];
            k.grid[j][i] = 0;
            if (w == 0 || w >= 255)
                continue;
            k.grid[j][i] = w;
            k.taps[k.count].offset = -(ptrdiff_t)(j - 2) * stride + (i - 2) * 4;
            k.taps[k.count].weight = w;
            ++k.count;
            reach += (w < 0 ? -(int64_t)w : (int64_t)w) * 255;
            if (w < -32768)
                k.narrow = false;
        }
    k.displacement = displacement;
    k.scale = scale;
    k.scaled = !(scale == 1.0);
    k.blue = blue;
    k.green = green;
    k.red = red;
    k.stride = stride;
    int64_t limit = reach + (displacement < 0 ? -(int64_t)displacement : displacement);
    k.wide = limit > INT32_MAX;
}

namespace {

template <typename Sum>
inline unsigned char kernelOutput(Sum sum, const KernelRule &k)
{
    Sum v = sum + (Sum)k.displacement;
    if (!k.scaled)
        return sizeof(Sum) == 4 ? saturateByte((int32_t)v) : saturateByte64((int64_t)v);
    return saturateByteDouble((double)v * k.scale);
}

// Sum is int32_t when no sum of this kernel can leave the 32-bit range, int64_t otherwise;
// both give the same bytes wherever the 32-bit sum fits.
template <typename Sum>
void kernelPixels(const unsigned char *s, unsigned char *d, int32_t count, const KernelRule &k)
{
    for (int32_t x = 0; x < count; ++x, s += 4, d += 4) {
        Sum b = 0, g = 0, rd = 0;
        for (int t = 0; t < k.count; ++t) {
            const unsigned char *q = s + k.taps[t].offset;
            Sum w = k.taps[t].weight;
            b += w * q[0];
            g += w * q[1];
            rd += w * q[2];
        }
        d[0] = k.blue ? kernelOutput(b, k) : 0;
        d[1] = k.green ? kernelOutput(g, k) : 0;
        d[2] = k.red ? kernelOutput(rd, k) : 0;
        d[3] = 0;
    }
}

// Two kernel entries summed by one pmaddwd: the pixels at offsets a and b, interleaved
// byte by byte and widened, times the weights (wa, wb) in every 32-bit lane.
struct KernelPair {
    ptrdiff_t a, b;
    __m128i weights;
};

// The pairs of a kernel whose entries fit in 16 bits: entries 0 and 1, and 2 and 3, of
// every row, and entry 4 of rows 0 and 1, 2 and 3, and 4 alone (beside a weight of 0).
// Pairs of two zero weights are left out. Answers the number of pairs.
int kernelPairs(const KernelRule &k, KernelPair pairs[13])
{
    int count = 0;
    for (int p = 0; p < 13; ++p) {
        int ia, ja, ib, jb;
        if (p < 10) {
            ja = jb = p / 2;
            ia = (p % 2) * 2;
            ib = ia + 1;
        } else {
            ia = ib = 4;
            ja = (p - 10) * 2;
            jb = ja + 1 < 5 ? ja + 1 : ja;
        }
        int32_t wa = k.grid[ja][ia], wb = jb != ja || ib != ia ? k.grid[jb][ib] : 0;
        if (wa == 0 && wb == 0)
            continue;
        pairs[count].a = -(ptrdiff_t)(ja - 2) * k.stride + (ia - 2) * 4;
        pairs[count].b = -(ptrdiff_t)(jb - 2) * k.stride + (ib - 2) * 4;
        pairs[count].weights = _mm_set1_epi32((int32_t)(((uint32_t)wb << 16) | ((uint32_t)wa & 0xFFFFu)));
        ++count;
    }
    return count;
}

// Four pixels' 32-bit sums (blue, green, red, fourth byte each) as four bytes a pixel:
// v = sum + displacement, clamped, or converted to double (the displacement added there,
// exactly), times the scale, truncated and clamped.
inline __m128i scaleAndPack(__m128i sum[4], const KernelRule &k, __m128i displacement, __m128d displacementDouble,
                            __m128d scale)
{
    if (!k.scaled) {
        for (int m = 0; m < 4; ++m)
            sum[m] = _mm_add_epi32(sum[m], displacement);
    } else {
        for (int m = 0; m < 4; ++m) {
            __m128d lo = _mm_cvtepi32_pd(sum[m]);
            __m128d hi = _mm_cvtepi32_pd(_mm_shuffle_epi32(sum[m], _MM_SHUFFLE(1, 0, 3, 2)));
            lo = _mm_mul_pd(_mm_add_pd(lo, displacementDouble), scale);
            hi = _mm_mul_pd(_mm_add_pd(hi, displacementDouble), scale);
            sum[m] = _mm_unpacklo_epi64(saturateBytesDouble(lo), saturateBytesDouble(hi));
        }
    }
    return _mm_packus_epi16(_mm_packs_epi32(sum[0], sum[1]), _mm_packs_epi32(sum[2], sum[3]));
}

}

void kernelRowPlain(const unsigned char *s, unsigned char *d, int32_t count, const KernelRule &k)
{
    if (k.wide)
        kernelPixels<int64_t>(s, d, count, k);
    else
        kernelPixels<int32_t>(s, d, count, k);
}

// Four pixels a step. Entries within 16 bits keep every sum within 25 x 32768 x 255 <
// 2^28, so 32-bit lanes hold them exactly; a displacement held to +-2^30 then gives the
// same clamped bytes (the scaled way adds it in double instead, where it is exact).
void kernelRow(const unsigned char *s, unsigned char *d, int32_t count, const KernelRule &k)
{
    if (!k.narrow) {
        kernelRowPlain(s, d, count, k);
        return;
    }
    KernelPair pairs[13];
    int n = kernelPairs(k, pairs);
    const int32_t bound = 1 << 30;
    int32_t held = k.displacement > bound ? bound : k.displacement < -bound ? -bound : k.displacement;
    const __m128i displacement = _mm_set1_epi32(held);
    const __m128d displacementDouble = _mm_set1_pd((double)k.displacement), scale = _mm_set1_pd(k.scale);
    const __m128i mask = channelMask(k.blue, k.green, k.red), zero = _mm_setzero_si128();
    int32_t x = 0;
    for (; x + 4 <= count; x += 4, s += 16, d += 16) {
        __m128i sum[4] = {zero, zero, zero, zero};
        for (int p = 0; p < n; ++p) {
            __m128i a = load(s + pairs[p].a), b = load(s + pairs[p].b);
            __m128i lo = _mm_unpacklo_epi8(a, b), hi = _mm_unpackhi_epi8(a, b);
            sum[0] = _mm_add_epi32(sum[0], _mm_madd_epi16(_mm_unpacklo_epi8(lo, zero), pairs[p].weights));
            sum[1] = _mm_add_epi32(sum[1], _mm_madd_epi16(_mm_unpackhi_epi8(lo, zero), pairs[p].weights));
            sum[2] = _mm_add_epi32(sum[2], _mm_madd_epi16(_mm_unpacklo_epi8(hi, zero), pairs[p].weights));
            sum[3] = _mm_add_epi32(sum[3], _mm_madd_epi16(_mm_unpackhi_epi8(hi, zero), pairs[p].weights));
        }
        store(d, _mm_and_si128(scaleAndPack(sum, k, displacement, displacementDouble, scale), mask));
    }
    kernelRowPlain(s, d, count - x, k);
}

// ---- Separable convolution -------------------------------------------------------------------

void makeConvolutionRule(ConvolutionRule &c, const double *coefficients, int32_t n, const bool channel[3])
{
    c.n = n;
    c.h = n / 2;
    for (int ch = 0; ch < 3; ++ch)
        c.channel[ch] = channel[ch];
    memcpy(c.coefficient, coefficients, sizeof c.coefficient);
    c.exact = false;
    c.shift = 0;
    for (int32_t shift = 0; shift <= 15 && !c.exact; ++shift) {
        double power = ldexp(1.0, shift);
        int32_t total = 0;
        bool whole = true;
        for (int32_t k = 0; k < n && whole; ++k) {
            double m = coefficients[k] * power;  // exact: a power of two
            whole = m >= -128 && m <= 128 && m == floor(m);
            if (whole) {
                c.whole[k] = (int16_t)m;
                total += c.whole[k] < 0 ? -c.whole[k] : c.whole[k];
            }
        }
        if (whole && total <= 128) {
            c.exact = true;
            c.shift = shift;
        }
    }
    for (int32_t k = 0; k < n; ++k)
        for (int v = 0; v < 256; ++v)
            c.product[k][v] = c.coefficient[k] * v;
}

void convolveRowPlain(const unsigned char *const *taps, unsigned char *out, int32_t count, const ConvolutionRule &c)
{
    for (int32_t x = 0; x < count; ++x) {
        const ptrdiff_t at = (ptrdiff_t)x * 4;
        unsigned char *d = out + at;
        for (int ch = 0; ch < 3; ++ch) {
            if (!c.channel[ch]) {
                d[ch] = taps[c.h][at + ch];
                continue;
            }
            double sum = 0.0;
            for (int32_t k = 0; k < c.n; ++k)
                sum += c.coefficient[k] * taps[k][at + ch];
            d[ch] = saturateByteDouble(sum);
        }
    }
}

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
            __m128i v = load(taps[k] + at);
            lo = _mm_add_epi16(lo, _mm_mullo_epi16(_mm_unpacklo_epi8(v, zero), whole[k]));
            hi = _mm_add_epi16(hi, _mm_mullo_epi16(_mm_unpackhi_epi8(v, zero), whole[k]));
        }
        __m128i bytes = _mm_packus_epi16(_mm_sra_epi16(lo, shift), _mm_sra_epi16(hi, shift));
        __m128i result = _mm_or_si128(_mm_and_si128(bytes, chosen), _mm_and_si128(load(taps[c.h] + at), copied));
        store(out + at, _mm_or_si128(result, _mm_and_si128(load(out + at), fourth)));
    }
    return x;
}

typedef int32_t (*WholeRow)(const unsigned char *const *, unsigned char *, int32_t, const ConvolutionRule &);
const WholeRow kWholeRows[CONVOLUTION_TAPS + 1] = {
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
            lo = _mm256_add_epi16(lo, _mm256_mullo_epi16(_mm256_cvtepu8_epi16(load(p)), whole[k]));
            hi = _mm256_add_epi16(hi, _mm256_mullo_epi16(_mm256_cvtepu8_epi16(load(p + 16)), whole[k]));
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

const WholeRow kWholeRowsAvx2[CONVOLUTION_TAPS + 1] = {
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
    convolveRowPlain(rest, out + (ptrdiff_t)done * 4, count - done, c);
}

}

void convolveRowSse2(const unsigned char *const *taps, unsigned char *out, int32_t count, const ConvolutionRule &c)
{
    convolveRowWith(kWholeRows, taps, out, count, c);
}

void convolveRow(const unsigned char *const *taps, unsigned char *out, int32_t count, const ConvolutionRule &c)
{
    convolveRowWith(cpuHasAvx2() ? kWholeRowsAvx2 : kWholeRows, taps, out, count, c);
}

namespace {

// The rule of a row of either pass, plain or fast.
typedef void (*RowRule)(const unsigned char *const *, unsigned char *, int32_t, const ConvolutionRule &);

// Row y of the source through the row pass into `out`, its row of the buffer.
void rowPassRow(RowRule rule, const PixelRows &src, int32_t y, unsigned char *out, const ConvolutionRule &c)
{
    const int32_t first = c.h, last = src.width - 2 * c.h;
    if (first > last)
        return;
    const unsigned char *row = pixelRow(src, y) + (ptrdiff_t)(first - c.h) * 4;
    const unsigned char *taps[CONVOLUTION_TAPS];
    for (int32_t k = 0; k < c.n; ++k)
        taps[k] = row + (ptrdiff_t)k * 4;
    rule(taps, out + (size_t)first * 4, last - first + 1, c);
}

// Row y of the destination through the column pass: tap k is buffer row y - h + k, kept
// in row (y - h + k) mod rowsKept.
void columnPassRow(RowRule rule, const unsigned char *buffer, int32_t rowsKept, const PixelRows &dst, int32_t y,
                   const ConvolutionRule &c)
{
    const size_t bufferStride = (size_t)dst.width * 4;
    const unsigned char *taps[CONVOLUTION_TAPS];
    for (int32_t k = 0; k < c.n; ++k)
        taps[k] = buffer + (size_t)((y - c.h + k) % rowsKept) * bufferStride;
    rule(taps, pixelRow(dst, y), dst.width, c);
}

}

void convolvePicturePlain(const PixelRows &src, unsigned char *buffer, const PixelRows &dst,
                          const ConvolutionRule &rows, const ConvolutionRule &columns)
{
    for (int32_t y = 0; y < src.height; ++y)
        rowPassRow(convolveRowPlain, src, y, buffer + (size_t)y * src.width * 4, rows);
    for (int32_t y = columns.h; y <= dst.height - 2 * columns.h; ++y)
        columnPassRow(convolveRowPlain, buffer, dst.height, dst, y, columns);
}

// Each buffer row is made just before the column pass first needs it, so that the n rows
// in use stay in the cache; the columns the row pass does not compute keep their zero fill
// in every kept row, and the rows no computed row reads are not made at all.
void convolvePicture(const PixelRows &src, unsigned char *buffer, const PixelRows &dst, const ConvolutionRule &rows,
                     const ConvolutionRule &columns)
{
    const int32_t n = rows.n, h = rows.h;
    int32_t made = 0;  // buffer rows made so far
    for (int32_t y = h; y <= dst.height - 2 * h; ++y) {
        for (; made <= y - h + n - 1; ++made)
            rowPassRow(convolveRow, src, made, buffer + (size_t)(made % n) * src.width * 4, rows);
        columnPassRow(convolveRow, buffer, n, dst, y, columns);
    }
}
