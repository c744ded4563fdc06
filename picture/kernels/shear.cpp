// The band driver that every form of RotateQRV's row shears runs through (see shear.h).
#include "picture/kernels/shear.h"

void shearRowsWith(const ShearRowsJob &job, Band rows, ShearRow shear)
{
    double v = job.start;
    for (int32_t y = 0; job.running && y < rows.first; ++y)
        v = v + job.step;
    for (int32_t y = rows.first; y < rows.end; ++y) {
        if (!job.running)
            v = (y + 0.5) * job.step;
        int32_t k;
        double f;
        splitShift(v, &k, &f);
        shear(pixelRow(job.source, y), job.source.width, pixelRow(job.target, y), job.target.width, k, f,
              job.background);
        if (job.running)
            v = v + job.step;
    }
}
