// Tetrahedral interpolation through the colour grid of PictureLut3DQRV: 18 x 18 x 18 grid
// points of three doubles (red, green, blue output on the 0...255 scale), entry (r, g, b, x)
// at ((r x 18 + g) x 18 + b) x 3 + x; grid point i stands for the channel value 17 x i, and
// points 0 to 15 are read. Each output channel is truncated into a byte (saturating), the
// fourth byte is 0.
//
// The plain form decides a pixel's tetrahedron by comparing its fractions; the fast forms
// look it up from the kinds of its values instead, without branches.
#ifndef QRV_PICTURE_KERNELS_LUT3D_H
#define QRV_PICTURE_KERNELS_LUT3D_H

#include "picture/kernels/view.h"

enum { LUT_POINTS = 18, LUT_ENTRIES = LUT_POINTS * LUT_POINTS * LUT_POINTS * 3 };

// Where a channel value lies on one axis of the grid: the table offset of its lower grid
// point (value div 17), the step to the next one (none from point 15, the last one read)
// and the fraction between them; and for the fast forms, the value's kind on this axis
// (value mod 17, or 17 for 255, which has no step) times the axis's place in the corners,
// in the upper 16 bits, with the base in the lower ones: the three axes' sum holds the
// index of the corners and the table offset of corner 0 (at most 5831 and 15435).
struct LutAxis {
    int32_t base[256];
    int32_t step[256];
    double fraction[256];
    int32_t kindAndBase[256];
};

// What a pixel's tetrahedron is, given the kinds of its three values: the four weights
// (1 - f1, f1 - f2, f2 - f3, f3 for the fractions largest first, as the plain twin forms
// them) and where its corners 1 to 3 lie from corner 0 in the table, in doubles.
struct LutCorner {
    double weight[4];
    int16_t offset[4];  // offset[0] is 0; at most 1029
};

// What a run works out once: the three axes, and the corners of every three kinds (red
// kind x 324 + green kind x 18 + blue kind), which are the same for every table.
struct LutGrid {
    const double *table;
    LutAxis red, green, blue;
    const LutCorner *corners;
};

void prepareLutGrid(LutGrid *grid, const double *table);

// The region's pixels, each at its own place in the target; other target pixels are not
// written. The SSE2 form takes red and green side by side, the AVX2 form all three
// channels and two pixels a step.
struct LutJob {
    PixelView source, target;
    Region region;
    const LutGrid *grid;
};
void lutRowsPlain(const LutJob &job, Band rows);
void lutRowsSse2(const LutJob &job, Band rows);
void lutRowsAvx2(const LutJob &job, Band rows);

// The region's rows, written once (lut3d.cpp), with the row rule of one form.
typedef void (*LutRow)(const LutGrid *grid, const unsigned char *from, unsigned char *to, int32_t width);
void lutRowsWith(const LutJob &job, Band rows, LutRow row);

#endif
