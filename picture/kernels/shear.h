// The line shears behind RotateQRV's three passes.
//
// Shearing a line of n pixels into a target line of m places, moved by k places with
// weight f (0 <= f <= 1): every place first holds the background word; each pixel keeps
// 1 - f of its value (byte - trunc(f * byte) for red, green and blue) at place k + i and
// hands trunc(f * byte) on to the next place; the first place takes its share from the
// background, and place k + n blends the background with the last pixel's share. Moved
// pixels carry 0 in their fourth byte; places outside 0 ... m - 1 are not written.
//
// A line moves by its shift v: k = floor(v) and f = v - floor(v).
#ifndef QRV_PICTURE_KERNELS_SHEAR_H
#define QRV_PICTURE_KERNELS_SHEAR_H

#include "picture/kernels/view.h"

// The places and weight of a shift.
void splitShift(double v, int32_t *offset, double *weight);

// Passes 1 and 3: every source row y into target row y (target height = source height),
// shifted by v(y). Pass 1 (running false): v(y) = (y + 0.5) x step. Pass 3 (running true):
// v(0) = start and v(y + 1) = v(y) + step, a running sum rounded at every addition, which
// a band reproduces by adding from row 0.
struct ShearRowsJob {
    PixelView source, target;
    bool running;
    double start, step;
    uint32_t background;
};

// Pass 2: every source column x into target column x (target width = source width),
// moved by offset[x] with weight[x]; the caller works these out in column order.
struct ShearColumnsJob {
    PixelView source, target;
    const int32_t *offset;
    const double *weight;
    uint32_t background;
};

// The fast forms compute trunc(f * byte) for the four bytes of a pixel in two SSE2 double
// multiplications, the very IEEE operations of the plain loop, and work along rows of a
// band of columns at a time in pass 2, so that they read and write whole cache lines.
void shearRowsPlain(const ShearRowsJob &job, Band rows);
void shearRowsSse2(const ShearRowsJob &job, Band rows);
void shearColumnsPlain(const ShearColumnsJob &job, Band columns);
void shearColumnsSse2(const ShearColumnsJob &job, Band columns);

// One line whose pixels lie `fromStep` words apart, into places `toStep` words apart
// (steps may be negative: DIB rows run upward).
void shearLinePlain(const uint32_t *from, intptr_t fromStep, int32_t n, uint32_t *to, intptr_t toStep, int32_t m,
                    int32_t k, double f, uint32_t background);

// The shifts of pass 1 and 3 row by row, written once (shear.cpp), with the row shear of
// one form (shearLinePlain with both steps 1, or its fast twin).
typedef void (*ShearRow)(const uint32_t *from, int32_t n, uint32_t *to, int32_t m, int32_t k, double f,
                         uint32_t background);
void shearRowsWith(const ShearRowsJob &job, Band rows, ShearRow shear);

#endif
