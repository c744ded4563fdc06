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
#include "picture/filter_common.h"

#include "platform/win32.h"

#include <stddef.h>
#include <string.h>

namespace {

enum { TAPS = 20 };

struct ConvolutionFields {
    HostObject source;
    HostObject destination;
    int32_t valueCount;
    int32_t padding;       // keeps the coefficients on 8-byte boundaries, as the host expects
    double ver[TAPS];
    double hor[TAPS];
};
static_assert(offsetof(ConvolutionFields, valueCount) == 8, "field layout");
static_assert(offsetof(ConvolutionFields, ver) == 16, "field layout");
static_assert(offsetof(ConvolutionFields, hor) == 176, "field layout");
static_assert(sizeof(ConvolutionFields) == 336, "PictureConvolutionQRV instance data");

// What one run works on: its own copies of the taps and coefficients.
struct ConvolutionRun {
    int32_t n, h;
    bool channel[3];       // by byte: blue, green, red
    double ver[TAPS];
    double hor[TAPS];
};

// The row pass: source rows into the buffer (rows from the top, width * 4 bytes each).
void rowPass(const PixelRows &src, unsigned char *buffer, const ConvolutionRun &c)
{
    int32_t first = c.h, last = src.width - 2 * c.h;
    size_t bufferStride = (size_t)src.width * 4;
    for (int32_t y = 0; y < src.height; ++y) {
        const unsigned char *row = pixelRow(src, y);
        unsigned char *out = buffer + (size_t)y * bufferStride;
        for (int32_t x = first; x <= last; ++x) {
            const unsigned char *s = row + (ptrdiff_t)x * 4;
            const unsigned char *tap = s - (ptrdiff_t)c.h * 4;
            unsigned char *d = out + (size_t)x * 4;
            for (int ch = 0; ch < 3; ++ch) {
                if (!c.channel[ch]) {
                    d[ch] = s[ch];
                    continue;
                }
                double sum = 0.0;
                for (int32_t k = 0; k < c.n; ++k)
                    sum += c.hor[k] * tap[k * 4 + ch];
                d[ch] = saturateByteDouble(sum);
            }
        }
    }
}

// The column pass: the buffer into the destination rows, every column of the computed rows.
void columnPass(const unsigned char *buffer, const PixelRows &dst, const ConvolutionRun &c)
{
    int32_t first = c.h, last = dst.height - 2 * c.h;
    ptrdiff_t bufferStride = (ptrdiff_t)dst.width * 4;
    for (int32_t y = first; y <= last; ++y) {
        const unsigned char *in = buffer + (ptrdiff_t)y * bufferStride;
        const unsigned char *top = in - (ptrdiff_t)c.h * bufferStride;
        unsigned char *d = pixelRow(dst, y);
        for (int32_t x = 0; x < dst.width; ++x, in += 4, top += 4, d += 4) {
            for (int ch = 0; ch < 3; ++ch) {
                if (!c.channel[ch]) {
                    d[ch] = in[ch];
                    continue;
                }
                double sum = 0.0;
                for (int32_t k = 0; k < c.n; ++k)
                    sum += c.ver[k] * top[k * bufferStride + ch];
                d[ch] = saturateByteDouble(sum);
            }
        }
    }
}

bool convolutionWork(void *context, const PixelRows &src, const PixelRows &dst)
{
    const ConvolutionRun &c = *static_cast<const ConvolutionRun *>(context);
    uint64_t bytes = (uint64_t)src.width * (uint64_t)src.height * 4;
    if (bytes > 0x7FFFFFFFu)
        return false;  // no buffer this large can be had
    HGLOBAL buffer = GlobalAlloc(GPTR, (SIZE_T)bytes);
    if (!buffer)
        return false;
    unsigned char *b = static_cast<unsigned char *>(buffer);  // a fixed block is its address
    rowPass(src, b, c);
    columnPass(b, dst, c);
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

}

void convolutionConstructor(HostObject self) { convolutionFields(self)->valueCount = 3; }

void convolutionDestructor(HostObject self)
{
    ConvolutionFields *f = convolutionFields(self);
    closeFilter(&f->source, &f->destination);
}

HostBool convolutionRun(HostObject self, int32_t channels)
{
    ConvolutionFields *f = convolutionFields(self);
    dropPicture(&f->destination);
    ConvolutionRun c;
    c.n = f->valueCount;
    c.h = c.n / 2;
    c.channel[0] = (channels & 4) != 0;
    c.channel[1] = (channels & 2) != 0;
    c.channel[2] = (channels & 1) != 0;
    memcpy(c.ver, f->ver, sizeof c.ver);
    memcpy(c.hor, f->hor, sizeof c.hor);
    if (c.n < 2 || c.n > TAPS)
        return 0;
    return runFilter(f->source, &f->destination, convolutionWork, &c);
}

double convolutionVer(HostObject self, int32_t index) { return coefficient(convolutionFields(self)->ver, index); }
void convolutionSetVer(HostObject self, int32_t index, double value) { setCoefficient(convolutionFields(self)->ver, index, value); }
double convolutionHor(HostObject self, int32_t index) { return coefficient(convolutionFields(self)->hor, index); }
void convolutionSetHor(HostObject self, int32_t index, double value) { setCoefficient(convolutionFields(self)->hor, index, value); }
