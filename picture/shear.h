// The line shears behind RotateQRV's three passes. Each fast routine (SSE2) has a plain
// twin that gives the same words; RotateQRV calls the fast one, and the tests compare the
// two on random pictures.
//
// Shearing a line of n pixels into a target line of m places, moved by k places with
// weight f (0 <= f <= 1): every place first holds the background word; each pixel keeps
// 1 - f of its value (byte - trunc(f * byte) for red, green and blue) at place k + i and
// hands trunc(f * byte) on to the next place; the first place takes its share from the
// background, and place k + n blends the background with the last pixel's share. Moved
// pixels carry 0 in their fourth byte; places outside 0 ... m - 1 are not written.
//
// Steps and strides count 32-bit words and may be negative (DIB rows run upward).
#ifndef QRV_PICTURE_SHEAR_H
#define QRV_PICTURE_SHEAR_H

#include <stdint.h>

// One line whose pixels lie `fromStep` words apart, into places `toStep` words apart.
void shearLinePlain(const uint32_t *from, intptr_t fromStep, int32_t n, uint32_t *to, intptr_t toStep, int32_t m,
                    int32_t k, double f, uint32_t background);

// A row: the fast twin of shearLinePlain with both steps 1.
void shearRow(const uint32_t *from, int32_t n, uint32_t *to, int32_t m, int32_t k, double f, uint32_t background);

// `count` adjacent columns: column j runs down from from + j (rows fromStride words apart)
// into the column down from to + j (rows toStride words apart), moved by k[j] with weight
// f[j]. The plain twin shears one column after the other; the fast one works along rows
// of a band of columns at a time, so that it reads and writes whole cache lines.
void shearColumnsPlain(const uint32_t *from, intptr_t fromStride, int32_t n, uint32_t *to, intptr_t toStride,
                       int32_t m, int32_t count, const int32_t *k, const double *f, uint32_t background);
void shearColumns(const uint32_t *from, intptr_t fromStride, int32_t n, uint32_t *to, intptr_t toStride, int32_t m,
                  int32_t count, const int32_t *k, const double *f, uint32_t background);

#endif
