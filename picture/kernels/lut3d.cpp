// The band driver that every form of the lookup-table grid runs through (see lut3d.h).
#include "picture/kernels/lut3d.h"

void lutRowsWith(const LutJob &job, Band rows, LutRow row)
{
    const Region &r = job.region;
    Band band = bandWithin(rows, r.y0, r.y1);
    for (int32_t y = band.first; y < band.end; ++y)
        row(job.grid, pixelRowBytes(job.source, y) + (ptrdiff_t)r.x0 * 4, pixelRowBytes(job.target, y) + (ptrdiff_t)r.x0 * 4,
            r.x1 - r.x0);
}
