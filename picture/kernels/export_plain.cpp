// Exported pixel layouts, plain (see export.h).
#include "picture/kernels/export.h"

void packRGBPlain(const uint32_t *from, unsigned char *to, int32_t width)
{
    for (int32_t x = 0; x < width; ++x, to += 3) {
        to[0] = (unsigned char)(from[x] >> 16);
        to[1] = (unsigned char)(from[x] >> 8);
        to[2] = (unsigned char)from[x];
    }
}

void unpackRGBPlain(const unsigned char *from, uint32_t *to, int32_t width)
{
    for (int32_t x = 0; x < width; ++x, from += 3)
        to[x] = (uint32_t)from[0] << 16 | (uint32_t)from[1] << 8 | from[2];
}

void packARGBPlain(const uint32_t *from, unsigned char *to, int32_t width, bool little, int32_t alpha)
{
    for (int32_t x = 0; x < width; ++x, to += 4) {
        uint32_t p = from[x];
        if (little) {
            to[0] = (unsigned char)p;
            to[1] = (unsigned char)(p >> 8);
            to[2] = (unsigned char)(p >> 16);
            if (alpha >= 0)
                to[3] = (unsigned char)alpha;
        } else {
            if (alpha >= 0)
                to[0] = (unsigned char)alpha;
            to[1] = (unsigned char)(p >> 16);
            to[2] = (unsigned char)(p >> 8);
            to[3] = (unsigned char)p;
        }
    }
}

void packChannelPlain(const uint32_t *from, unsigned char *to, int32_t width, int32_t step, int shift)
{
    // Indexed from `to`, so that no address beyond the last byte written is ever formed.
    for (int32_t x = 0; x < width; ++x)
        to[(ptrdiff_t)x * step] = (unsigned char)(from[x] >> shift);
}

void exportRowsPlain(const ExportJob &job, Band rows)
{
    const ExportRows plain = {packRGBPlain, packARGBPlain, packChannelPlain};
    exportRowsWith(job, rows, plain);
}

void importRowsPlain(const ImportJob &job, Band rows) { importRowsWith(job, rows, unpackRGBPlain); }
