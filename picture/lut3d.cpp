// The lookup-table filter PictureLut3DQRV: every colour of a region of the source (see
// filterRegion) through an 18 x 18 x 18 grid of output colours with tetrahedral
// interpolation, each pixel at its own place in a new destination picture, fourth byte 0;
// other destination pixels keep what the new picture held. Out-of-range Table indexes
// read 0.0 and ignore assignments. A run first gives up the previous DestinationPicture;
// a nil or unreadable source, or a destination that cannot be made, gives false and leaves
// it nil.
#include "picture/bands.h"
#include "picture/filter.h"
#include "picture/kernels/dispatch.h"

#include <stddef.h>

namespace {

struct Lut3DFields {
    FilterFrame frame;
    FilterBounds bounds;
    double table[LUT_ENTRIES];  // entry (r, g, b, x) at ((r * 18 + g) * 18 + b) * 3 + x
};

bool lutWork(void *context, const PixelView &src, const PixelView &dst)
{
    const Lut3DFields &f = *static_cast<const Lut3DFields *>(context);
    LutGrid grid;
    prepareLutGrid(&grid, f.table);
    Region region = filterRegion(f.bounds, src.width, src.height);
    LutJob job = {src, dst, region, &grid};
    runKernel(kernels().lutRows, job, regionRows(region, dst), rowCost(dst, region.x1 - region.x0, PIXEL_FILTER));
    return true;
}

// ---- Class glue --------------------------------------------------------------------------

Lut3DFields *lutFields(HostObject self) { return QRV_DATA(Lut3DFields, lut3DClass, self); }

// Indexes are taken as unsigned, so negative ones are out of range too.
double *lutEntry(HostObject self, int32_t r, int32_t g, int32_t b, int32_t x)
{
    if ((uint32_t)r >= LUT_POINTS || (uint32_t)g >= LUT_POINTS || (uint32_t)b >= LUT_POINTS || (uint32_t)x > 2)
        return 0;
    return &lutFields(self)->table[((r * LUT_POINTS + g) * LUT_POINTS + b) * 3 + x];
}

// The table's constructor writes nothing: every entry starts at 0.0.
void lut3DConstructor(HostObject) {}

void lut3DDestructor(HostObject self) { closeFilter(&lutFields(self)->frame); }

double lut3DTable(HostObject self, int32_t r, int32_t g, int32_t b, int32_t x)
{
    double *e = lutEntry(self, r, g, b, x);
    return e ? *e : 0.0;
}

void lut3DSetTable(HostObject self, int32_t r, int32_t g, int32_t b, int32_t x, double value)
{
    if (double *e = lutEntry(self, r, g, b, x))
        *e = value;
}

HostBool lut3DRun(HostObject self)
{
    Lut3DFields *f = lutFields(self);
    return runFilter(&f->frame, lutWork, f);
}

// ---- Class record --------------------------------------------------------------------------

PropertyEntry lut3DProperties[] = {
    QRV_FILTER_PICTURE_ROWS(Lut3DFields),
    QRV_FILTER_BOUND_ROWS(Lut3DFields),
};
MethodEntry lut3DMethods[] = {
    QRV_METHOD(lut3DDestructor, "Close"),
    QRV_METHOD(lut3DRun, "Run as boolean"),
    QRV_METHOD_SET(lut3DTable, lut3DSetTable, "Table(r as integer, g as integer, b as integer, x as integer) as double"),
};

}

ClassDefinition lut3DClass = {
    .name = "PictureLut3DQRV",
    .dataSize = sizeof(Lut3DFields),
    .constructor = (void *)lut3DConstructor,
    .destructor = (void *)lut3DDestructor,
    QRV_PROPERTIES(lut3DProperties),
    QRV_METHODS(lut3DMethods),
};
