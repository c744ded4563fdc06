// Tetrahedral interpolation, plain (see lut3d.h).
#include "picture/kernels/lut3d.h"
#include "picture/kernels/numeric.h"

namespace {

enum { KINDS = 18 };  // value mod 17, and 255

void lutAxis(LutAxis &a, int32_t stride, int32_t place)
{
    for (int v = 0; v < 256; ++v) {
        int i = v / 17;
        int j = i + 1 > 15 ? 15 : i + 1;
        a.base[v] = i * stride;
        a.step[v] = (j - i) * stride;
        a.fraction[v] = (double)(v % 17) / 17.0;
        a.kindAndBase[v] = (v == 255 ? 17 : v % 17) * place << 16 | a.base[v];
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

// The corners of every three kinds, worked out on first use from a value of each kind.
struct LutCorners {
    LutCorner at[KINDS * KINDS * KINDS];
    LutCorners()
    {
        LutAxis axes[3];
        lutAxis(axes[0], LUT_POINTS * LUT_POINTS * 3, 0);
        lutAxis(axes[1], LUT_POINTS * 3, 0);
        lutAxis(axes[2], 3, 0);
        for (int kr = 0; kr < KINDS; ++kr)
            for (int kg = 0; kg < KINDS; ++kg)
                for (int kb = 0; kb < KINDS; ++kb) {
                    const int value[3] = {kr == 17 ? 255 : kr, kg == 17 ? 255 : kg, kb == 17 ? 255 : kb};
                    double f[3];
                    int32_t step[3];
                    for (int c = 0; c < 3; ++c) {
                        f[c] = axes[c].fraction[value[c]];
                        step[c] = axes[c].step[value[c]];
                    }
                    int order = orderOf(value[0] % 17, value[1] % 17, value[2] % 17);
                    int hi = order & 3, mid = (order >> 2) & 3, lo = order >> 4;
                    LutCorner &k = at[(kr * KINDS + kg) * KINDS + kb];
                    k.weight[0] = 1 - f[hi], k.weight[1] = f[hi] - f[mid], k.weight[2] = f[mid] - f[lo];
                    k.weight[3] = f[lo];
                    k.offset[0] = 0;
                    k.offset[1] = (int16_t)step[hi];
                    k.offset[2] = (int16_t)(step[hi] + step[mid]);
                    k.offset[3] = (int16_t)(step[0] + step[1] + step[2]);  // P111
                }
    }
};

}

void prepareLutGrid(LutGrid *grid, const double *table)
{
    static const LutCorners corners;
    grid->table = table;
    lutAxis(grid->red, LUT_POINTS * LUT_POINTS * 3, KINDS * KINDS);
    lutAxis(grid->green, LUT_POINTS * 3, KINDS);
    lutAxis(grid->blue, 3, 1);
    grid->corners = corners.at;
}

namespace {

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

}

void lutRowsPlain(const LutJob &job, Band rows) { lutRowsWith(job, rows, lutRowPlain); }
