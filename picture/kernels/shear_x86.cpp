// RotateQRV's line shears, SSE2 (see shear.h).
//
// Each place is written once: the background only where no pixel lands. Should any red,
// green or blue result leave 0 ... 255 (the plain loop would then spill it into the next
// byte), the line or band is sheared again by the plain loop.
#include "picture/kernels/shear.h"
#include "picture/kernels/sse2.h"

#include <emmintrin.h>

namespace {

// The four bytes of a pixel word as 32-bit lanes, and back (red, green, blue only).
inline __m128i widen(uint32_t p)
{
    const __m128i zero = _mm_setzero_si128();
    return _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128((int)p), zero), zero);
}

inline uint32_t narrow(__m128i lanes)
{
    __m128i words = _mm_packs_epi32(lanes, lanes);
    return (uint32_t)_mm_cvtsi128_si32(_mm_packus_epi16(words, words)) & 0x00FFFFFF;
}

// trunc(f * lane) for each of the four lanes.
inline __m128i parts(__m128i lanes, __m128d f)
{
    __m128d lo = _mm_mul_pd(_mm_cvtepi32_pd(lanes), f);
    __m128d hi = _mm_mul_pd(_mm_cvtepi32_pd(_mm_shuffle_epi32(lanes, _MM_SHUFFLE(1, 0, 3, 2))), f);
    return _mm_unpacklo_epi64(_mm_cvttpd_epi32(lo), _mm_cvttpd_epi32(hi));
}

// Bits of red, green and blue results beyond a byte.
inline __m128i beyondByte(__m128i lanes)
{
    return _mm_and_si128(lanes, _mm_set_epi32(0, (int)0xFFFFFF00, (int)0xFFFFFF00, (int)0xFFFFFF00));
}

inline bool anyBits(__m128i v) { return _mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_setzero_si128())) != 0xFFFF; }

// The places of a line that pixels (or the blend after them) land on: first ... last,
// empty when first > last.
struct Span {
    int64_t first, last;
};

Span landing(int32_t n, int32_t m, int32_t k)
{
    Span s;
    s.first = k > 0 ? k : 0;
    s.last = (int64_t)k + n < m - 1 ? (int64_t)k + n : m - 1;
    return s;
}

const int32_t BAND = 16;  // columns a band: one 64-byte line of a row

// A row: shearLinePlain with both steps 1.
void shearRow(const uint32_t *from, int32_t n, uint32_t *to, int32_t m, int32_t k, double f, uint32_t background)
{
    Span span = landing(n, m, k);
    if (span.first > span.last) {
        for (int32_t i = 0; i < m; ++i)
            to[i] = background;
        return;
    }
    for (int64_t i = 0; i < span.first; ++i)
        to[i] = background;
    for (int64_t i = span.last + 1; i < m; ++i)
        to[i] = background;
    const __m128d fv = _mm_set1_pd(f);
    const __m128i bg = widen(background), zero = _mm_setzero_si128();
    // Pixels first ... end - 1 land on the places from span.first on.
    int32_t first = (int32_t)(span.first - k);
    int32_t end = span.last - k + 1 < n ? (int32_t)(span.last - k + 1) : n;
    const uint32_t *source = from + first;
    uint32_t *place = to + span.first;
    int32_t count = end - first, i = 0;
    __m128i carry = parts(first == 0 ? bg : widen(from[first - 1]), fv), spill = zero;
    for (; i + 4 <= count; i += 4) {
        __m128i v = loadBytes(source + i);
        __m128i lo = _mm_unpacklo_epi8(v, zero), hi = _mm_unpackhi_epi8(v, zero);
        __m128i p[4] = {_mm_unpacklo_epi16(lo, zero), _mm_unpackhi_epi16(lo, zero), _mm_unpacklo_epi16(hi, zero),
                        _mm_unpackhi_epi16(hi, zero)};
        __m128i out[4];
        for (int q = 0; q < 4; ++q) {
            __m128i part = parts(p[q], fv);
            out[q] = _mm_add_epi32(_mm_sub_epi32(p[q], part), carry);
            spill = _mm_or_si128(spill, out[q]);
            carry = part;
        }
        __m128i words = _mm_packus_epi16(_mm_packs_epi32(out[0], out[1]), _mm_packs_epi32(out[2], out[3]));
        storeBytes(place + i, noFourthByte(words));
    }
    for (; i < count; ++i) {
        __m128i p = widen(source[i]), part = parts(p, fv);
        __m128i out = _mm_add_epi32(_mm_sub_epi32(p, part), carry);
        spill = _mm_or_si128(spill, out);
        carry = part;
        place[i] = narrow(out);
    }
    int64_t after = (int64_t)k + n;
    if (after <= span.last) {
        __m128i out = _mm_add_epi32(_mm_sub_epi32(bg, parts(bg, fv)), carry);
        spill = _mm_or_si128(spill, out);
        to[after] = narrow(out);
    }
    if (anyBits(beyondByte(spill)))
        shearLinePlain(from, 1, n, to, 1, m, k, f, background);
}

// `count` adjacent columns: column j runs down from from + j (rows fromStride words apart)
// into the column down from to + j (rows toStride words apart), moved by k[j] with weight
// f[j], a band of BAND columns at a time.
void shearColumns(const uint32_t *from, intptr_t fromStride, int32_t n, uint32_t *to, intptr_t toStride, int32_t m,
                  int32_t count, const int32_t *k, const double *f, uint32_t background)
{
    const __m128i bg = widen(background);
    for (int32_t band = 0; band < count; band += BAND) {
        int32_t columns = count - band < BAND ? count - band : BAND;
        const uint32_t *source = from + band;
        uint32_t *target = to + band;
        const int32_t *offset = k + band;
        __m128d weight[BAND];
        __m128i carry[BAND];
        Span span[BAND];
        int64_t allFrom = 0, allTo = (int64_t)m - 1;  // rows that every column of the band lands on
        for (int32_t j = 0; j < columns; ++j) {
            weight[j] = _mm_set1_pd(f[band + j]);
            carry[j] = parts(bg, weight[j]);
            span[j] = landing(n, m, offset[j]);
            allFrom = span[j].first > allFrom ? span[j].first : allFrom;
            allTo = span[j].last < allTo ? span[j].last : allTo;
        }
        __m128i spill = _mm_setzero_si128();
        for (int32_t i = 0; i < n; ++i) {
            const uint32_t *row = source + i * fromStride;
            for (int32_t j = 0; j < columns; ++j) {
                __m128i p = widen(row[j]), part = parts(p, weight[j]);
                __m128i out = _mm_add_epi32(_mm_sub_epi32(p, part), carry[j]);
                spill = _mm_or_si128(spill, out);
                carry[j] = part;
                int64_t at = (int64_t)offset[j] + i;
                if (at >= span[j].first && at <= span[j].last)
                    target[(intptr_t)at * toStride + j] = narrow(out);
            }
        }
        for (int32_t j = 0; j < columns; ++j) {
            int64_t at = (int64_t)offset[j] + n;
            if (at >= span[j].first && at <= span[j].last) {
                __m128i out = _mm_add_epi32(_mm_sub_epi32(bg, parts(bg, weight[j])), carry[j]);
                spill = _mm_or_si128(spill, out);
                target[(intptr_t)at * toStride + j] = narrow(out);
            }
        }
        // The background where no pixel of a column lands, row by row.
        for (int64_t r = 0; r < m; ++r) {
            if (r == allFrom && allFrom <= allTo) {
                r = allTo;
                continue;
            }
            uint32_t *row = target + (intptr_t)r * toStride;
            for (int32_t j = 0; j < columns; ++j)
                if (r < span[j].first || r > span[j].last)
                    row[j] = background;
        }
        if (anyBits(beyondByte(spill)))
            for (int32_t j = 0; j < columns; ++j)
                shearLinePlain(source + j, fromStride, n, target + j, toStride, m, offset[j], f[band + j], background);
    }
}

}

void shearRowsSse2(const ShearRowsJob &job, Band rows) { shearRowsWith(job, rows, shearRow); }

void shearColumnsSse2(const ShearColumnsJob &job, Band columns)
{
    if (columns.end <= columns.first)
        return;
    shearColumns(pixelRow(job.source, 0) + columns.first, -(intptr_t)job.source.stride / 4, job.source.height,
                 pixelRow(job.target, 0) + columns.first, -(intptr_t)job.target.stride / 4, job.target.height,
                 columns.end - columns.first, job.offset + columns.first, job.weight + columns.first, job.background);
}
