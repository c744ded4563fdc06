// Kernel filters: PictureMatrixQRV convolves a picture with a 5 x 5 integer kernel, adds a
// displacement and applies a scale to every sum; PictureMatrix3DQRV maps every colour
// through a 3 x 3 colour matrix with offsets before and after it.
//
// Both work on a region of the source (see filterRegion) and write every computed pixel
// at its own place in a new destination picture, fourth byte 0; destination pixels they do
// not compute keep what the new picture held. Out-of-range Matrix indexes read 0 and
// ignore assignments. A run first gives up the previous DestinationPicture; a nil or
// unreadable source, or a destination that cannot be made, gives false and leaves it nil.
#include "picture/filter_common.h"

#include <stddef.h>
#include <string.h>

namespace {

// ---- Instance data -----------------------------------------------------------------------

struct MatrixFields {
    HostObject source;
    HostObject destination;
    int32_t minX, minY, maxX, maxY;
    int32_t displacement;
    int32_t padding;       // keeps the scale on an 8-byte boundary, as the host expects
    double scaleFactor;
    int32_t kernel[25];    // row by row: entry (x, y) is element y * 5 + x
    int32_t tail;
};
static_assert(offsetof(MatrixFields, destination) == 4, "field layout");
static_assert(offsetof(MatrixFields, minX) == 8, "field layout");
static_assert(offsetof(MatrixFields, maxY) == 20, "field layout");
static_assert(offsetof(MatrixFields, displacement) == 24, "field layout");
static_assert(offsetof(MatrixFields, scaleFactor) == 32, "field layout");
static_assert(offsetof(MatrixFields, kernel) == 40, "field layout");
static_assert(sizeof(MatrixFields) == 144, "PictureMatrixQRV instance data");

struct Matrix3DFields {
    HostObject source;
    HostObject destination;
    int32_t minX, minY, maxX, maxY;
    double matrix[25];     // row by row: entry (x, y) is element y * 5 + x
};
static_assert(offsetof(Matrix3DFields, matrix) == 24, "field layout");
static_assert(sizeof(Matrix3DFields) == 224, "PictureMatrix3DQRV instance data");

// ---- Kernel filter -----------------------------------------------------------------------

// One kernel entry that takes part in the sum: where its pixel lies from the computed one,
// in bytes, and its weight. Entries of 0 add nothing and entries of 255 or more are left
// out of the sum, so neither becomes a tap.
struct Tap {
    ptrdiff_t offset;
    int32_t weight;
};

struct KernelRun {
    Tap taps[25];
    int count;
    int32_t displacement;
    double scale;
    bool scaled;           // false when the scale is exactly 1.0: the sum is only clamped
    bool blue, green, red; // channels to compute; the others are written as 0
};

template <typename Sum>
inline unsigned char kernelOutput(Sum sum, const KernelRun &k)
{
    Sum v = sum + (Sum)k.displacement;
    if (!k.scaled)
        return sizeof(Sum) == 4 ? saturateByte((int32_t)v) : saturateByte64((int64_t)v);
    return saturateByteDouble((double)v * k.scale);
}

// Sum is int32_t when no sum of this kernel can leave the 32-bit range, int64_t otherwise;
// both give the same bytes wherever the 32-bit sum fits.
template <typename Sum>
void kernelRows(const PixelRows &src, const PixelRows &dst, FilterRegion r, const KernelRun &k)
{
    for (int32_t y = r.y0; y < r.y1; ++y) {
        const unsigned char *s = pixelRow(src, y) + (ptrdiff_t)r.x0 * 4;
        unsigned char *d = pixelRow(dst, y) + (ptrdiff_t)r.x0 * 4;
        for (int32_t x = r.x0; x < r.x1; ++x, s += 4, d += 4) {
            Sum b = 0, g = 0, rd = 0;
            for (int t = 0; t < k.count; ++t) {
                const unsigned char *q = s + k.taps[t].offset;
                Sum w = k.taps[t].weight;
                b += w * q[0];
                g += w * q[1];
                rd += w * q[2];
            }
            d[0] = k.blue ? kernelOutput(b, k) : 0;
            d[1] = k.green ? kernelOutput(g, k) : 0;
            d[2] = k.red ? kernelOutput(rd, k) : 0;
            d[3] = 0;
        }
    }
}

struct KernelJob {
    const MatrixFields *fields;
    bool red, green, blue;
};

bool kernelWork(void *context, const PixelRows &src, const PixelRows &dst)
{
    const KernelJob &job = *static_cast<const KernelJob *>(context);
    const MatrixFields &f = *job.fields;
    KernelRun k;
    k.count = 0;
    int64_t reach = 0;  // the largest magnitude a sum of this kernel can take
    for (int j = 0; j < 5; ++j)
        for (int i = 0; i < 5; ++i) {
            int32_t w = f.kernel[j * 5 + i];
            if (w == 0 || w >= 255)
                continue;
            k.taps[k.count].offset = -(ptrdiff_t)(j - 2) * src.stride + (i - 2) * 4;
            k.taps[k.count].weight = w;
            ++k.count;
            reach += (w < 0 ? -(int64_t)w : (int64_t)w) * 255;
        }
    k.displacement = f.displacement;
    k.scale = f.scaleFactor;
    k.scaled = !(f.scaleFactor == 1.0);
    k.blue = job.blue;
    k.green = job.green;
    k.red = job.red;
    int64_t limit = reach + (f.displacement < 0 ? -(int64_t)f.displacement : f.displacement);

    FilterRegion r = shrinkRegion(filterRegion(f.minX, f.minY, f.maxX, f.maxY, src.width, src.height), 2);
    if (limit <= INT32_MAX)
        kernelRows<int32_t>(src, dst, r, k);
    else
        kernelRows<int64_t>(src, dst, r, k);
    return true;
}

// ---- Colour matrix -----------------------------------------------------------------------

struct ColourMatrixRun {
    // term[out][in][v]: matrix entry (in, out) times (v + input offset of channel in), for
    // out and in 0 red, 1 green, 2 blue; worked out once per run, the same doubles that a
    // product per pixel would give.
    double term[3][3][256];
    double offset[3];      // output offsets
};

bool colourMatrixWork(void *context, const PixelRows &src, const PixelRows &dst)
{
    const Matrix3DFields &f = *static_cast<const Matrix3DFields *>(context);
    const double *m = f.matrix;  // entry (x, y) is m[y * 5 + x]
    ColourMatrixRun run;
    for (int out = 0; out < 3; ++out) {
        for (int in = 0; in < 3; ++in) {
            double weight = m[out * 5 + in];
            double inputOffset = m[in * 5 + 3];
            for (int v = 0; v < 256; ++v)
                run.term[out][in][v] = weight * ((double)v + inputOffset);
        }
        run.offset[out] = m[3 * 5 + out];
    }

    FilterRegion r = filterRegion(f.minX, f.minY, f.maxX, f.maxY, src.width, src.height);
    for (int32_t y = r.y0; y < r.y1; ++y) {
        const unsigned char *s = pixelRow(src, y) + (ptrdiff_t)r.x0 * 4;
        unsigned char *d = pixelRow(dst, y) + (ptrdiff_t)r.x0 * 4;
        for (int32_t x = r.x0; x < r.x1; ++x, s += 4, d += 4) {
            unsigned b = s[0], g = s[1], rd = s[2];
            double outRed = run.term[0][1][g] + run.term[0][0][rd] + run.term[0][2][b] + run.offset[0];
            double outGreen = run.term[1][1][g] + run.term[1][0][rd] + run.term[1][2][b] + run.offset[1];
            double outBlue = run.term[2][1][g] + run.term[2][0][rd] + run.term[2][2][b] + run.offset[2];
            d[0] = saturateByteDouble(outBlue);
            d[1] = saturateByteDouble(outGreen);
            d[2] = saturateByteDouble(outRed);
            d[3] = 0;
        }
    }
    return true;
}

// ---- Class glue --------------------------------------------------------------------------

MatrixFields *matrixFields(HostObject self) { return QRV_DATA(MatrixFields, matrixClass, self); }
Matrix3DFields *matrix3DFields(HostObject self) { return QRV_DATA(Matrix3DFields, matrix3DClass, self); }

// x and y are taken as unsigned, so negative indexes are out of range too.
bool inMatrix(int32_t x, int32_t y) { return (uint32_t)x <= 4 && (uint32_t)y <= 4; }

HostBool matrixRunChannels(HostObject self, bool red, bool green, bool blue)
{
    MatrixFields *f = matrixFields(self);
    KernelJob job = {f, red, green, blue};
    return runFilter(f->source, &f->destination, kernelWork, &job);
}

}

void matrixConstructor(HostObject self) { matrixFields(self)->scaleFactor = 1.0; }

void matrixDestructor(HostObject self)
{
    MatrixFields *f = matrixFields(self);
    closeFilter(&f->source, &f->destination);
}

double matrixGetScaleFactor(HostObject self, uint32_t) { return matrixFields(self)->scaleFactor; }
void matrixSetScaleFactor(HostObject self, uint32_t, double value) { matrixFields(self)->scaleFactor = value; }

int32_t matrixMatrix(HostObject self, int32_t x, int32_t y)
{
    return inMatrix(x, y) ? matrixFields(self)->kernel[y * 5 + x] : 0;
}

void matrixSetMatrix(HostObject self, int32_t x, int32_t y, int32_t value)
{
    if (inMatrix(x, y))
        matrixFields(self)->kernel[y * 5 + x] = value;
}

HostBool matrixRun(HostObject self) { return matrixRunChannels(self, true, true, true); }

HostBool matrixRunRGB(HostObject self, HostBool red, HostBool green, HostBool blue)
{
    // Nothing chosen: nothing happens, to the previous destination neither.
    if (!red && !green && !blue)
        return 0;
    return matrixRunChannels(self, red != 0, green != 0, blue != 0);
}

// The colour matrix's constructor writes nothing: every entry starts at 0.0.
void matrix3DConstructor(HostObject) {}

void matrix3DDestructor(HostObject self)
{
    Matrix3DFields *f = matrix3DFields(self);
    closeFilter(&f->source, &f->destination);
}

double matrix3DMatrix(HostObject self, int32_t x, int32_t y)
{
    return inMatrix(x, y) ? matrix3DFields(self)->matrix[y * 5 + x] : 0.0;
}

void matrix3DSetMatrix(HostObject self, int32_t x, int32_t y, double value)
{
    if (inMatrix(x, y))
        matrix3DFields(self)->matrix[y * 5 + x] = value;
}

HostBool matrix3DRun(HostObject self)
{
    Matrix3DFields *f = matrix3DFields(self);
    return runFilter(f->source, &f->destination, colourMatrixWork, f);
}
