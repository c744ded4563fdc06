// The sepia filter PictureSepiaQRV: every colour of a region of the source (see
// filterRegion) replaced by a weighted grey value plus an offset per channel, each pixel at
// its own place in a new destination picture, fourth byte 0; other destination pixels keep
// what the new picture held. A run first gives up the previous DestinationPicture; a nil
// or unreadable source, or a destination that cannot be made, gives false and leaves it
// nil.
#include "picture/bands.h"
#include "picture/filter.h"
#include "picture/kernels/dispatch.h"
#include "picture/kernels/numeric.h"

#include <stddef.h>

namespace {

struct SepiaFields {
    FilterFrame frame;
    FilterBounds bounds;
    int32_t sepiaRed, sepiaGreen, sepiaBlue;
    int32_t padding;       // keeps the weights on 8-byte boundaries, as the host expects
    double factorRed, factorGreen, factorBlue;
};

bool sepiaWork(void *context, const PixelView &src, const PixelView &dst)
{
    const SepiaFields &f = *static_cast<const SepiaFields *>(context);
    // Integer weights, once per run: with the default factors 306, 601 and 116.
    Region region = filterRegion(f.bounds, src.width, src.height);
    SepiaJob job = {src, dst, region,
                    {truncToInt32(f.factorRed * 1024), truncToInt32(f.factorGreen * 1024),
                     truncToInt32(f.factorBlue * 1024)},
                    {f.sepiaRed, f.sepiaGreen, f.sepiaBlue}};
    runKernel(kernels().sepiaRows, job, regionRows(region, dst), rowCost(dst, region.x1 - region.x0, PIXEL_TABLE));
    return true;
}

// ---- Class glue --------------------------------------------------------------------------

SepiaFields *sepiaFields(HostObject self) { return QRV_DATA(SepiaFields, sepiaClass, self); }

void sepiaConstructor(HostObject self)
{
    SepiaFields *f = sepiaFields(self);
    f->factorRed = 0.299;
    f->factorGreen = 0.587;
    f->factorBlue = 0.114;
}

void sepiaDestructor(HostObject self) { closeFilter(&sepiaFields(self)->frame); }

double sepiaGetFactorRed(HostObject self, uint32_t) { return sepiaFields(self)->factorRed; }
void sepiaSetFactorRed(HostObject self, uint32_t, double value) { sepiaFields(self)->factorRed = value; }
double sepiaGetFactorGreen(HostObject self, uint32_t) { return sepiaFields(self)->factorGreen; }
void sepiaSetFactorGreen(HostObject self, uint32_t, double value) { sepiaFields(self)->factorGreen = value; }
double sepiaGetFactorBlue(HostObject self, uint32_t) { return sepiaFields(self)->factorBlue; }
void sepiaSetFactorBlue(HostObject self, uint32_t, double value) { sepiaFields(self)->factorBlue = value; }

HostBool sepiaRun(HostObject self)
{
    SepiaFields *f = sepiaFields(self);
    return runFilter(&f->frame, sepiaWork, f);
}

// ---- Class record --------------------------------------------------------------------------

PropertyEntry sepiaProperties[] = {
    QRV_FILTER_PICTURE_ROWS(SepiaFields),
    QRV_FILTER_BOUND_ROWS(SepiaFields),
    QRV_PROP_DIRECT("SepiaRed", "Integer", offsetof(SepiaFields, sepiaRed)),
    QRV_PROP_DIRECT("SepiaGreen", "Integer", offsetof(SepiaFields, sepiaGreen)),
    QRV_PROP_DIRECT("SepiaBlue", "Integer", offsetof(SepiaFields, sepiaBlue)),
    QRV_PROP_ACCESSORS("FactorRed", "Double", sepiaGetFactorRed, sepiaSetFactorRed),
    QRV_PROP_ACCESSORS("FactorBlue", "Double", sepiaGetFactorBlue, sepiaSetFactorBlue),
    QRV_PROP_ACCESSORS("FactorGreen", "Double", sepiaGetFactorGreen, sepiaSetFactorGreen),
};
MethodEntry sepiaMethods[] = {
    QRV_METHOD(sepiaDestructor, "Close"),
    QRV_METHOD(sepiaRun, "Run as boolean"),
};

}

ClassDefinition sepiaClass = {
    .name = "PictureSepiaQRV",
    .dataSize = sizeof(SepiaFields),
    .constructor = (void *)sepiaConstructor,
    .destructor = (void *)sepiaDestructor,
    QRV_PROPERTIES(sepiaProperties),
    QRV_METHODS(sepiaMethods),
};
