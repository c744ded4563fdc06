// The pixel loops of ScaleQRV: block averaging, and cubic interpolation.
#ifndef QRV_PICTURE_KERNELS_SCALE_H
#define QRV_PICTURE_KERNELS_SCALE_H

#include "picture/kernels/view.h"

// ---- block averaging ----------------------------------------------------------------------

// Target (X, Y) = the red, green and blue sums of the ceil(w / W) x ceil(h / H) block at
// (trunc(X * w / W), trunc(Y * h / H)), cut off at the source's last row and column, each
// divided by the full block area and truncated; fourth byte 0. Every pixel of the band's
// rows is written.
struct BlockPlan;
struct ScaleJob {
    PixelView source, target;
    const BlockPlan *plan;  // for the fast form; without one it runs the plain loop
};

// The fast form sums the block rows of a target row once per source column into 16-bit
// lanes (`sums`, blockSumsCount(job) of them, private to the call), then each target pixel
// adds the columns of its block and divides: by a shift when the area is a power of two
// (the double division is then exact), else through a table of the plain quotients;
// two-column blocks that tile the rows give two target pixels a step.
void averageBlocksPlain(const ScaleJob &job, Band rows, uint16_t *sums);
void averageBlocksSse2(const ScaleJob &job, Band rows, uint16_t *sums);
// SIZE_MAX when the count would not fit a block (see platform/sizes.h).
size_t blockSumsCount(const ScaleJob &job);

// What the fast form works from, made once per scale: per target column the first source
// column and the width of its block, the shift that divides by the area when it is a
// power of two (else -1, and `quotient` holds the plain quotient of every sum), and
// whether two-column blocks tile the rows.
struct BlockPlan {
    int32_t *first, *count;
    uint8_t *quotient;
    int shift;
    bool pairs;
};
// Allocates and fills the plan; false, with nothing to free, for blocks of more than 257
// pixels (whose sums do not fit 16 bits) and when the memory is short.
bool makeBlockPlan(BlockPlan *plan, const ScaleJob &job);
void freeBlockPlan(BlockPlan *plan);

// The block grid of a scale, shared by both forms: the source steps per target pixel, the
// block's width and height (rounded up) and its area.
struct BlockGrid {
    double sx, sy, area;
    int32_t bw, bh;
};
BlockGrid blockGrid(const ScaleJob &job);

// The end (exclusive) of a block of `size` from `origin`, cut off at `limit`, never before
// the origin.
static inline int32_t blockEnd(int32_t origin, int32_t size, int32_t limit)
{
    int64_t end = (int64_t)origin + size;
    if (end > limit)
        end = limit;
    return end < origin ? origin : (int32_t)end;
}

// ---- cubic interpolation ------------------------------------------------------------------

const int CUBIC_TAPS = 4;

// The maps of one interpolating scale: four tap positions (each inside the source) and
// four weights per target column and row, and the two-tap form of the column taps
// (`pairs`, null when not made).
struct Interpolation {
    int32_t *columns, *rows;
    float *columnWeights, *rowWeights;
    // When the outer two weights of every column are +0, which adds nothing to any sum:
    // per target column the two inner tap positions and their weights as doubles.
    int32_t *pairColumns;
    double *pairWeights;
};

// The map of one axis (N target positions from n source lines): four tap positions and
// four weights per target position, for the kernel with the interpolation constant 0.
void buildCubicMap(int32_t N, int32_t n, int32_t *taps, float *weights);

// Fills pairColumns and pairWeights (already allocated for W columns) when the outer
// weights of every column are +0; false, leaving the fast form on four taps, otherwise.
bool preparePairs(Interpolation *k, int32_t W);

struct InterpolationJob {
    PixelView source, target;
    const Interpolation *map;
};

// Target row Y: every byte of every source column summed down the row taps in single
// precision into `line` (4 floats a source column, private to the call), then along the
// column taps in double precision from 0.5, saturated and truncated.
//
// The fast form: with the interpolation constant 0 the outer two weights of every tap are
// +0; each such term adds +0 (or -0) to a sum that is never -0, which leaves the sum
// unchanged, so only the inner two taps are computed, four channels at once, in the same
// order and the same precision as the plain loop.
void interpolateRowsPlain(const InterpolationJob &job, Band rows, float *line);
void interpolateRowsSse2(const InterpolationJob &job, Band rows, float *line);

// One target row by the plain rule.
void interpolateRowPlain(const InterpolationJob &job, int32_t Y, float *line);

// Whether a weight is +0 (not -0, not anything else).
bool positiveZero(float v);

#endif
