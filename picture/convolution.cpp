// Separable convolution: PictureConvolutionQRV filters a picture with ValueCount taps along
// each row (Hor) and then along each column of that result (Ver), in the colour channels
// that Run's mask selects (1 red, 2 green, 4 blue); the other channels are copied through.
//
// Tap k reaches the pixel at k - ValueCount / 2 from the one computed; coefficients are
// used exactly as stored. Each pass stores bytes (truncated, then held to 0...255), so the
// column pass works on the clamped row results. The row pass computes columns h to
// W - 2h and the column pass rows h to H - 2h (h = ValueCount / 2); in the computed rows
// the other columns come out black, and the other rows and all fourth bytes of the new
// picture are not written. A ValueCount outside 2...20 would reach past the picture or the
// 20 coefficients: Run refuses it with false. Out-of-range Ver and Hor indexes read 0.0
// and ignore assignments.
#include "picture/bands.h"
#include "picture/filter.h"
#include "picture/kernels/dispatch.h"

#include "platform/sizes.h"
#include "platform/win32.h"

#include <stddef.h>
#include <string.h>

namespace {

enum { TAPS = CONVOLUTION_TAPS };

struct ConvolutionFields {
    FilterFrame frame;
    int32_t valueCount;
    int32_t padding;       // keeps the coefficients on 8-byte boundaries, as the host expects
    double ver[TAPS];
    double hor[TAPS];
};

// What one run works on: its own copies of the taps and coefficients, as the rules of the
// two passes.
struct ConvolutionRun {
    ConvolutionRule rows, columns;
};

bool convolutionWork(void *context, const PixelView &src, const PixelView &dst)
{
    const ConvolutionRun &c = *static_cast<const ConvolutionRun *>(context);
    // The buffer is the whole intermediate picture, W x H x 4 bytes, although the passes
    // use only its first rows: Run's answer depends on it. When a buffer of the picture's
    // size cannot be had, Run stores the new, unwritten picture and answers false; a
    // buffer of only the rows in use would make those runs succeed instead.
    uint64_t bytes = (uint64_t)src.width * (uint64_t)src.height * 4;
    if (bytes > 0x7FFFFFFFu)
        return false;  // no buffer this large can be had
    // The kernel clears the rows it uses itself, so the block is not cleared first: a cleared
    // block this large would be fresh pages every run, of which the passes touch a few.
    HGLOBAL buffer = GlobalAlloc(GMEM_FIXED, (SIZE_T)bytes);
    if (!buffer)
        return false;
    // The passes keep the intermediate rows in use in the buffer's first rows: each thread
    // the n rows of its own (a cache line apart), as many threads as the buffer has room for.
    // A ring too large to count (for a picture too short to have rows to compute) leaves one
    // thread, at the buffer's start.
    ConvolutionJob job = {src, dst, &c.rows, &c.columns};
    size_t ring = sizeSum(sizeProduct(sizeProduct((size_t)c.rows.n, (size_t)src.width), 4), CACHE_LINE);
    BandPlan bands = planBands(dst.height, rowCost(dst, 2 * PIXEL_TABLE));
    limitThreads(&bands, (int32_t)(bytes / ring));
    runKernelWithScratch(kernels().convolveRows, job, wholeBand(dst.height), bands,
                         static_cast<unsigned char *>(buffer), ring);  // a fixed block is its address
    GlobalFree(buffer);
    return true;
}

ConvolutionFields *convolutionFields(HostObject self)
{
    return QRV_DATA(ConvolutionFields, convolutionClass, self);
}

double coefficient(const double *list, int32_t index)
{
    return (uint32_t)index < TAPS ? list[index] : 0.0;
}

void setCoefficient(double *list, int32_t index, double value)
{
    if ((uint32_t)index < TAPS)
        list[index] = value;
}

void convolutionConstructor(HostObject self) { convolutionFields(self)->valueCount = 3; }

void convolutionDestructor(HostObject self)
{
    ConvolutionFields *f = convolutionFields(self);
    closeFilter(&f->frame);
}

HostBool convolutionRun(HostObject self, int32_t channels)
{
    ConvolutionFields *f = convolutionFields(self);
    dropPicture(&f->frame.destination);
    int32_t n = f->valueCount;
    if (n < 2 || n > TAPS)
        return 0;
    const bool channel[3] = {(channels & 4) != 0, (channels & 2) != 0, (channels & 1) != 0};
    ConvolutionRun c;  // the rules hold their own copies of the coefficients
    makeConvolutionRule(c.rows, f->hor, n, channel);
    makeConvolutionRule(c.columns, f->ver, n, channel);
    return runFilter(&f->frame, convolutionWork, &c);
}

double convolutionVer(HostObject self, int32_t index) { return coefficient(convolutionFields(self)->ver, index); }
void convolutionSetVer(HostObject self, int32_t index, double value) { setCoefficient(convolutionFields(self)->ver, index, value); }
double convolutionHor(HostObject self, int32_t index) { return coefficient(convolutionFields(self)->hor, index); }
void convolutionSetHor(HostObject self, int32_t index, double value) { setCoefficient(convolutionFields(self)->hor, index, value); }

// ---- Class record --------------------------------------------------------------------------

PropertyEntry convolutionProperties[] = {
    QRV_FILTER_PICTURE_ROWS(ConvolutionFields),
    QRV_PROP_DIRECT("ValueCount", "Integer", offsetof(ConvolutionFields, valueCount)),
};
MethodEntry convolutionMethods[] = {
    QRV_METHOD(convolutionDestructor, "Close"),
    QRV_METHOD(convolutionRun, "Run(channels as integer) as boolean"),
    QRV_METHOD_SET(convolutionVer, convolutionSetVer, "Ver(index as integer) as double"),
    QRV_METHOD_SET(convolutionHor, convolutionSetHor, "Hor(index as integer) as double"),
};

}

ClassDefinition convolutionClass = {
    .name = "PictureConvolutionQRV",
    .dataSize = sizeof(ConvolutionFields),
    .constructor = (void *)convolutionConstructor,
    .destructor = (void *)convolutionDestructor,
    QRV_PROPERTIES(convolutionProperties),
    QRV_METHODS(convolutionMethods),
};
