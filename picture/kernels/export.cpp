// The band drivers that every form of the pixel exports and imports runs through (see
// export.h).
#include "picture/kernels/export.h"

void exportRowsWith(const ExportJob &job, Band rows, const ExportRows &forms)
{
    for (int32_t y = rows.first; y < rows.end; ++y) {
        const uint32_t *from = pixelRow(job.source, y);
        unsigned char *to = job.to + (ptrdiff_t)y * job.rowStep;
        int32_t width = job.source.width;
        switch (job.layout) {
        case EXPORT_RGB: forms.rgb(from, to, width); break;
        case EXPORT_ARGB_LITTLE: forms.argb(from, to, width, true, job.alpha); break;
        case EXPORT_ARGB_BIG: forms.argb(from, to, width, false, job.alpha); break;
        case EXPORT_CHANNEL: forms.channel(from, to, width, job.step, job.shift); break;
        }
    }
}

void importRowsWith(const ImportJob &job, Band rows, UnpackRow unpack)
{
    for (int32_t y = rows.first; y < rows.end; ++y)
        unpack(job.from + (size_t)y * job.rowStep, pixelRow(job.target, y), job.target.width);
}
