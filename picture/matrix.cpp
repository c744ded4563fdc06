// Kernel filters: PictureMatrixQRV convolves a picture with a 5 x 5 integer kernel, adds a
// displacement and applies a scale to every sum; PictureMatrix3DQRV maps every colour
// through a 3 x 3 colour matrix with offsets before and after it.
//
// Both work on a region of the source (see filterRegion) and write every computed pixel
// at its own place in a new destination picture, fourth byte 0; destination pixels they do
// not compute keep what the new picture held. Out-of-range Matrix indexes read 0 and
// ignore assignments. A run first gives up the previous DestinationPicture; a nil or
// unreadable source, or a destination that cannot be made, gives false and leaves it nil.
#include "picture/bands.h"
#include "picture/filter.h"
#include "picture/kernels/dispatch.h"

#include <stddef.h>

namespace {

// ---- Instance data -----------------------------------------------------------------------

struct MatrixFields {
    FilterFrame frame;
    FilterBounds bounds;
    int32_t displacement;
    int32_t padding;       // keeps the scale on an 8-byte boundary, as the host expects
    double scaleFactor;
    int32_t kernel[25];    // row by row: entry (x, y) is element y * 5 + x
    int32_t tail;
};

struct Matrix3DFields {
    FilterFrame frame;
    FilterBounds bounds;
    double matrix[25];     // row by row: entry (x, y) is element y * 5 + x
};

// ---- Kernel filter -----------------------------------------------------------------------

struct KernelJob {
    const MatrixFields *fields;
    bool red, green, blue;
};

bool kernelWork(void *context, const PixelView &src, const PixelView &dst)
{
    const KernelJob &job = *static_cast<const KernelJob *>(context);
    const MatrixFields &f = *job.fields;
    // The rule's taps lie up to two rows away; a picture with rows to compute has five or
    // more, so those offsets fit, while for a shorter one they need not.
    Region region = shrinkRegion(filterRegion(f.bounds, src.width, src.height), 2);
    if (region.x0 >= region.x1 || region.y0 >= region.y1)
        return true;
    KernelRule k;
    makeKernelRule(k, f.kernel, src.stride, f.displacement, f.scaleFactor, job.blue, job.green, job.red);
    KernelFilterJob filter = {src, dst, region, &k};
    runKernel(kernels().kernelFilterRows, filter, regionRows(region, dst), rowCost(dst, region.x1 - region.x0, PIXEL_FILTER));
    return true;
}

// ---- Colour matrix -----------------------------------------------------------------------

bool colourMatrixWork(void *context, const PixelView &src, const PixelView &dst)
{
    const Matrix3DFields &f = *static_cast<const Matrix3DFields *>(context);
    ColourMatrixPlan plan;
    makeColourMatrixPlan(&plan, f.matrix);
    Region region = filterRegion(f.bounds, src.width, src.height);
    ColourMatrixJob job = {src, dst, region, &plan};
    runKernel(colourMatrixRowsPlain, job, regionRows(region, dst), rowCost(dst, region.x1 - region.x0, PIXEL_FILTER));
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
    return runFilter(&f->frame, kernelWork, &job);
}

void matrixConstructor(HostObject self) { matrixFields(self)->scaleFactor = 1.0; }

void matrixDestructor(HostObject self)
{
    MatrixFields *f = matrixFields(self);
    closeFilter(&f->frame);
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
    closeFilter(&f->frame);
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
    return runFilter(&f->frame, colourMatrixWork, f);
}

// ---- Class records -------------------------------------------------------------------------

PropertyEntry matrixProperties[] = {
    QRV_FILTER_PICTURE_ROWS(MatrixFields),
    QRV_PROP_DIRECT("Displacement", "Integer", offsetof(MatrixFields, displacement)),
    QRV_PROP_ACCESSORS("ScaleFactor", "Double", matrixGetScaleFactor, matrixSetScaleFactor),
    QRV_FILTER_BOUND_ROWS(MatrixFields),
};
MethodEntry matrixMethods[] = {
    QRV_METHOD(matrixDestructor, "Close"),
    QRV_METHOD(matrixRun, "Run as boolean"),
    QRV_METHOD(matrixRunRGB, "RunRGB(red as boolean, green as boolean, blue as boolean) as boolean"),
    QRV_METHOD_SET(matrixMatrix, matrixSetMatrix, "Matrix(x as integer, y as integer) as integer"),
};

PropertyEntry matrix3DProperties[] = {
    QRV_FILTER_PICTURE_ROWS(Matrix3DFields),
    QRV_FILTER_BOUND_ROWS(Matrix3DFields),
};
MethodEntry matrix3DMethods[] = {
    QRV_METHOD(matrix3DDestructor, "Close"),
    QRV_METHOD(matrix3DRun, "Run as boolean"),
    QRV_METHOD_SET(matrix3DMatrix, matrix3DSetMatrix, "Matrix(x as integer, y as integer) as double"),
};

}

ClassDefinition matrixClass = {
    .name = "PictureMatrixQRV",
    .dataSize = sizeof(MatrixFields),
    .constructor = (void *)matrixConstructor,
    .destructor = (void *)matrixDestructor,
    QRV_PROPERTIES(matrixProperties),
    QRV_METHODS(matrixMethods),
};

ClassDefinition matrix3DClass = {
    .name = "PictureMatrix3DQRV",
    .dataSize = sizeof(Matrix3DFields),
    .constructor = (void *)matrix3DConstructor,
    .destructor = (void *)matrix3DDestructor,
    QRV_PROPERTIES(matrix3DProperties),
    QRV_METHODS(matrix3DMethods),
};
