// RotateQRV's line shears, plain (see shear.h).
#include "picture/kernels/shear.h"
#include "picture/kernels/numeric.h"

#include <math.h>

void splitShift(double v, int32_t *offset, double *weight)
{
    double whole = floor(v);
    *offset = truncToInt32(whole);
    *weight = v - whole;
}

void shearLinePlain(const uint32_t *from, intptr_t fromStep, int32_t n, uint32_t *to, intptr_t toStep, int32_t m,
                    int32_t k, double f, uint32_t background)
{
    for (int32_t i = 0; i < m; ++i)
        to[i * toStep] = background;
    int32_t bg[3], carry[3];
    for (int c = 0; c < 3; ++c) {
        bg[c] = (int32_t)((background >> (8 * c)) & 0xFF);
        carry[c] = (int32_t)(f * bg[c]);
    }
    for (int32_t i = 0; i < n; ++i) {
        uint32_t p = from[i * fromStep];
        uint32_t out = 0;
        for (int c = 0; c < 3; ++c) {
            int32_t value = (int32_t)((p >> (8 * c)) & 0xFF);
            int32_t part = (int32_t)(f * value);
            out |= (uint32_t)(value - part + carry[c]) << (8 * c);
            carry[c] = part;
        }
        int64_t at = (int64_t)k + i;
        if (at >= 0 && at < m)
            to[at * toStep] = out;
    }
    int64_t after = (int64_t)k + n;
    if (after >= 0 && after < m) {
        uint32_t out = 0;
        for (int c = 0; c < 3; ++c)
            out |= (uint32_t)(bg[c] - (int32_t)(f * bg[c]) + carry[c]) << (8 * c);
        to[after * toStep] = out;
    }
}

namespace {

void shearRowPlain(const uint32_t *from, int32_t n, uint32_t *to, int32_t m, int32_t k, double f, uint32_t background)
{
    shearLinePlain(from, 1, n, to, 1, m, k, f, background);
}

}

void shearRowsPlain(const ShearRowsJob &job, Band rows) { shearRowsWith(job, rows, shearRowPlain); }

void shearColumnsPlain(const ShearColumnsJob &job, Band columns)
{
    const uint32_t *from = pixelRow(job.source, 0);
    uint32_t *to = pixelRow(job.target, 0);
    intptr_t fromStride = -(intptr_t)job.source.stride / 4, toStride = -(intptr_t)job.target.stride / 4;
    for (int32_t x = columns.first; x < columns.end; ++x)
        shearLinePlain(from + x, fromStride, job.source.height, to + x, toStride, job.target.height, job.offset[x],
                       job.weight[x], job.background);
}
