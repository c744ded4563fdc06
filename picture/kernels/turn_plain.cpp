// The exact turns and mirrors, plain (see turn.h).
#include "picture/kernels/turn.h"

#include <string.h>

void reverseWordsPlain(const uint32_t *from, uint32_t *to, int32_t width)
{
    for (int32_t x = 0, r = width - 1; x < width; ++x, --r)
        to[x] = from[r];
}

void gatherWordsPlain(const unsigned char *base, intptr_t stepX, intptr_t stepY, unsigned char *top, intptr_t stride,
                      int32_t width, int32_t height)
{
    for (int32_t y = 0; y < height; ++y) {
        uint32_t *out = (uint32_t *)(top - (intptr_t)y * stride);
        const unsigned char *p = base + stepY * y;
        for (int32_t x = 0; x < width; ++x, p += stepX)
            memcpy(&out[x], p, 4);
    }
}

void turnRowsPlain(const TurnJob &job, Band rows) { turnRowsWith(job, rows, gatherWordsPlain, reverseWordsPlain); }
