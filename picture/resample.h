// The pixel loops of ScaleQRV: block averaging, and the two steps of cubic interpolation
// for one target row. Each fast routine (SSE2) has a plain twin that gives the same pixels;
// ScaleQRV calls the fast one, and the tests compare the two on random pictures.
//
// The routines read and write memory only through the `top`, `stride`, `width` and
// `height` fields of the pixel records, so tests can hand them plain buffers.
#ifndef QRV_PICTURE_RESAMPLE_H
#define QRV_PICTURE_RESAMPLE_H

#include "picture/pixels.h"

#include <stdint.h>

// ---- block averaging ----------------------------------------------------------------------

// Target (X, Y) = the red, green and blue sums of the ceil(w / W) x ceil(h / H) block at
// (trunc(X * w / W), trunc(Y * h / H)), cut off at the source's last row and column, each
// divided by the full block area and truncated; fourth byte 0. Every target pixel is written.
void averageBlocksPlain(const SourcePixels *s, const TargetPixels *t);
void averageBlocks(const SourcePixels *s, const TargetPixels *t);

// ---- cubic interpolation ------------------------------------------------------------------

const int CUBIC_TAPS = 4;

// The working tables of one interpolating scale: four tap positions (each inside the
// source) and four weights per target column and row, the row buffer of four floats per
// source column, and the two-tap form of the column taps (`pairs`, null when not made).
struct Interpolation {
    int32_t *columns, *rows;
    float *columnWeights, *rowWeights;
    float *line;
    // When the outer two weights of every column are +0, which adds nothing to any sum:
    // per target column the two inner tap positions and their weights as doubles.
    int32_t *pairColumns;
    double *pairWeights;
};

// The map of one axis (N target positions from n source lines): four tap positions and
// four weights per target position, for the kernel with the interpolation constant 0.
void buildCubicMap(int32_t N, int32_t n, int32_t *taps, float *weights);

// Target row Y (W pixels into `out`): every byte of every source column summed down the
// row taps in single precision, then along the column taps in double precision from 0.5,
// saturated and truncated.
void interpolateRowPlain(const SourcePixels *s, const Interpolation *k, int32_t Y, uint32_t *out, int32_t W);
void interpolateRow(const SourcePixels *s, const Interpolation *k, int32_t Y, uint32_t *out, int32_t W);

// Fills pairColumns and pairWeights (already allocated for W columns) when the outer
// weights of every column are +0; false, leaving the fast routine on four taps, otherwise.
bool preparePairs(Interpolation *k, int32_t W);

#endif
