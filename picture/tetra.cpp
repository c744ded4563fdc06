// Tetrahedral interpolation, plain and branch-free (see tetra.h).
#include "picture/tetra.h"
#include "picture/numeric.h"

#include <emmintrin.h>
#include <string.h>

enum { LUT_POINTS = 18 };

namespace {

void lutAxis(LutAxis &a, int32_t stride, int32_t place)
{
    for (int v = 0; v < 256; ++v) {
        int i = v / 17;
        int j = i + 1 > 15 ? 15 : i + 1;
        a.base[v] = i * stride;
        a.step[v] = (j - i) * stride;
        a.fraction[v] = (double)(v % 17) / 17.0;
        a.remainder[v] = v % 17 * place;
    }
}

// The plain twin's choice of tetrahedron as channel indexes (0 red, 1 green, 2 blue) of
// the largest, middle and smallest fraction: the fractions m / 17 compare as the
// remainders m do.
int orderOf(int mr, int mg, int mb)
{
    int hi, mid, lo;
    if (mr <= mg) {
        if (mb <= mg) {
            if (mb <= mr)
                hi = 1, mid = 0, lo = 2;
            else
                hi = 1, mid = 2, lo = 0;
        } else {
            hi = 2, mid = 1, lo = 0;
        }
    } else if (mg <= mb) {
        if (mr <= mb)
            hi = 2, mid = 0, lo = 1;
        else
            hi = 0, mid = 2, lo = 1;
    } else {
        hi = 0, mid = 1, lo = 2;
    }
    return hi | mid << 2 | lo << 4;
}

}

void prepareLutGrid(LutGrid *grid, const double *table)
{
    grid->table = table;
    lutAxis(grid->red, LUT_POINTS * LUT_POINTS * 3, 17 * 17);
    lutAxis(grid->green, LUT_POINTS * 3, 17);
    lutAxis(grid->blue, 3, 1);
    for (int mr = 0; mr < 17; ++mr)
        for (int mg = 0; mg < 17; ++mg)
            for (int mb = 0; mb < 17; ++mb)
                grid->order[(mr * 17 + mg) * 17 + mb] = (uint8_t)orderOf(mr, mg, mb);
}

void lutRowPlain(const LutGrid *grid, const unsigned char *s, unsigned char *d, int32_t width)
{
    const double *t = grid->table;
    const LutAxis &red = grid->red, &green = grid->green, &blue = grid->blue;
    for (int32_t x = 0; x < width; ++x, s += 4, d += 4) {
        unsigned vb = s[0], vg = s[1], vr = s[2];
        double fr = red.fraction[vr], fg = green.fraction[vg], fb = blue.fraction[vb];
        int32_t sr = red.step[vr], sg = green.step[vg], sb = blue.step[vb];
        const double *p0 = t + red.base[vr] + green.base[vg] + blue.base[vb];
        const double *p3 = p0 + sr + sg + sb;  // P111
        const double *p1, *p2;
        double w0, w1, w2, w3;
        if (fr <= fg) {
            if (fb <= fg) {
                if (fb <= fr) {
                    w0 = 1 - fg, w1 = fg - fr, w2 = fr - fb, w3 = fb;
                    p1 = p0 + sg, p2 = p0 + sr + sg;       // P010, P110
                } else {
                    w0 = 1 - fg, w1 = fg - fb, w2 = fb - fr, w3 = fr;
                    p1 = p0 + sg, p2 = p0 + sg + sb;       // P010, P011
                }
            } else {
                w0 = 1 - fb, w1 = fb - fg, w2 = fg - fr, w3 = fr;
                p1 = p0 + sb, p2 = p0 + sg + sb;           // P001, P011
            }
        } else if (fg <= fb) {
            if (fr <= fb) {
                w0 = 1 - fb, w1 = fb - fr, w2 = fr - fg, w3 = fg;
                p1 = p0 + sb, p2 = p0 + sr + sb;           // P001, P101
            } else {
                w0 = 1 - fr, w1 = fr - fb, w2 = fb - fg, w3 = fg;
                p1 = p0 + sr, p2 = p0 + sr + sb;           // P100, P101
            }
        } else {
            w0 = 1 - fr, w1 = fr - fg, w2 = fg - fb, w3 = fb;
            p1 = p0 + sr, p2 = p0 + sr + sg;               // P100, P110
        }
        d[2] = saturateByteDouble(w0 * p0[0] + w1 * p1[0] + w2 * p2[0] + w3 * p3[0]);
        d[1] = saturateByteDouble(w0 * p0[1] + w1 * p1[1] + w2 * p2[1] + w3 * p3[1]);
        d[0] = saturateByteDouble(w0 * p0[2] + w1 * p1[2] + w2 * p2[2] + w3 * p3[2]);
        d[3] = 0;
    }
}

void lutRow(const LutGrid *grid, const unsigned char *s, unsigned char *d, int32_t width)
{
    const double *t = grid->table;
    const LutAxis &red = grid->red, &green = grid->green, &blue = grid->blue;
    for (int32_t x = 0; x < width; ++x, s += 4, d += 4) {
        unsigned vb = s[0], vg = s[1], vr = s[2];
        double f[3] = {red.fraction[vr], green.fraction[vg], blue.fraction[vb]};
        int32_t step[3] = {red.step[vr], green.step[vg], blue.step[vb]};
        const double *p0 = t + red.base[vr] + green.base[vg] + blue.base[vb];
        const double *p3 = p0 + step[0] + step[1] + step[2];  // P111
        unsigned order = grid->order[red.remainder[vr] + green.remainder[vg] + blue.remainder[vb]];
        unsigned hi = order & 3, mid = (order >> 2) & 3, lo = order >> 4;
        // The same weights and corners as the plain twin's case for this order.
        double w0 = 1 - f[hi], w1 = f[hi] - f[mid], w2 = f[mid] - f[lo], w3 = f[lo];
        const double *p1 = p0 + step[hi], *p2 = p0 + step[hi] + step[mid];
        // Red and green side by side, summed in the plain twin's order; then clamped as
        // saturateByteDouble does (max gives 0 for NaN, min 255 from 255 up) and truncated.
        __m128d rg = _mm_add_pd(_mm_add_pd(_mm_add_pd(_mm_mul_pd(_mm_set1_pd(w0), _mm_loadu_pd(p0)),
                                                      _mm_mul_pd(_mm_set1_pd(w1), _mm_loadu_pd(p1))),
                                           _mm_mul_pd(_mm_set1_pd(w2), _mm_loadu_pd(p2))),
                                _mm_mul_pd(_mm_set1_pd(w3), _mm_loadu_pd(p3)));
        __m128i channels = _mm_cvttpd_epi32(_mm_min_pd(_mm_max_pd(rg, _mm_setzero_pd()), _mm_set1_pd(255.0)));
        uint32_t r = (uint32_t)_mm_cvtsi128_si32(channels), g = (uint32_t)_mm_cvtsi128_si32(_mm_srli_si128(channels, 4));
        uint32_t b = saturateByteDouble(w0 * p0[2] + w1 * p1[2] + w2 * p2[2] + w3 * p3[2]);
        uint32_t word = r << 16 | g << 8 | b;
        memcpy(d, &word, 4);
    }
}
