// Clone, bitmap conversion and scaling.
//
//   CloneQRV   a new 32-bit copy of the picture, drawn by the host; nil for nil or when
//              the host cannot make or draw the copy
//   BitmapQRV  the picture itself (one reference added) when it is a 32-bit DIB that
//              operations read in place, else what CloneQRV gives; nil for nil
//   ScaleQRV   a new picture of the asked size: blocks of source pixels averaged, or, for
//              enlargements in both directions with AntiAlias, cubic interpolation (A = 0)
//              whose taps past the last row or column repeat that row or column; nil for
//              nil, for a size of 0 or less and when the host refuses the picture
#include "picture/picture.h"
#include "picture/pixels.h"
#include "picture/numeric.h"

#include <math.h>
#include <stdlib.h>

HostObject pictureClone(HostObject p) { return copyPicture32(p); }

HostObject pictureBitmap(HostObject p)
{
    if (!p)
        return 0;
    if (isDirectlyAddressable(p)) {
        host::REALLockObject(p);
        return p;
    }
    return copyPicture32(p);
}

namespace {

// ---- block averaging ----------------------------------------------------------------------

// Averages the bw x bh block with its top left at (x0, y0), cut off at the source's last
// row and column (double rounding of the block origin could otherwise reach one past it),
// into a pixel with fourth byte 0. The sums divide by the full area all the same.
uint32_t averageBlock(const SourcePixels *s, int32_t x0, int32_t y0, int32_t bw, int32_t bh, double area)
{
    int32_t x1 = x0 + bw < s->width ? x0 + bw : s->width;
    int32_t y1 = y0 + bh < s->height ? y0 + bh : s->height;
    uint64_t sum[3] = {0, 0, 0};
    for (int32_t y = y0; y < y1; ++y) {
        const uint32_t *row = sourceRow(s, y);
        for (int32_t x = x0; x < x1; ++x) {
            uint32_t p = row[x];
            sum[0] += p & 0xFF;
            sum[1] += (p >> 8) & 0xFF;
            sum[2] += (p >> 16) & 0xFF;
        }
    }
    uint32_t out = 0;
    for (int c = 0; c < 3; ++c)
        out |= (uint32_t)truncToInt32((double)sum[c] / area) << (8 * c);
    return out;
}

HostObject scaleByBlocks(HostObject picture, int32_t W, int32_t H)
{
    SourcePixels s;
    if (!lockSourcePixels(&s, picture))
        return 0;
    double sx = (double)s.width / W, sy = (double)s.height / H;
    int32_t bw = ceilToInt32(sx), bh = ceilToInt32(sy);
    double area = (double)bw * (double)bh;
    TargetPixels t;
    if (W <= 0 || H <= 0 || !createTargetPixels(&t, W, H)) {
        releaseSourcePixels(&s);
        return 0;
    }
    for (int32_t Y = 0; Y < H; ++Y) {
        int32_t y0 = truncToInt32(Y * sy);
        uint32_t *out = targetRow(&t, Y);
        for (int32_t X = 0; X < W; ++X)
            out[X] = averageBlock(&s, truncToInt32(X * sx), y0, bw, bh, area);
    }
    HostObject result = finishTargetPixels(&t);
    releaseSourcePixels(&s);
    return result;
}

// ---- cubic interpolation ----------------------------------------------------------------

const float A = 0.0f;
const int TAPS = 4;

// The map of one axis: for every target position, the four tap positions m - 1 ... m + 2
// (each moved to the nearest source line when it lies outside) and their weights for the
// fraction d, m = (i * n) / N and d = ((i * n) mod N) / N; the products are 64-bit.
void buildMap(int32_t N, int32_t n, int32_t *taps, float *weights)
{
    for (int32_t i = 0; i < N; ++i) {
        int64_t product = (int64_t)i * n;
        int32_t m = (int32_t)(product / N);
        float d = (float)(int32_t)(product % N) / (float)N;
        float d2 = d * d, d3 = d2 * d;
        float *w = weights + (size_t)i * TAPS;
        w[0] = A * d3 - 2 * A * d2 + A * d;
        w[1] = (A + 2) * d3 - (A + 3) * d2 + 1;
        w[2] = (2 * A + 3) * d2 - (A + 2) * d3 - A * d;
        w[3] = A * d2 - A * d3;
        for (int k = 0; k < TAPS; ++k) {
            int32_t at = m - 1 + k;
            taps[(size_t)i * TAPS + k] = at < 0 ? 0 : at >= n ? n - 1 : at;
        }
    }
}

struct Interpolation {
    int32_t *columns, *rows;      // tap positions, four per target column and row
    float *columnWeights, *rowWeights;
    float *line;                  // the vertical step's result: four bytes per source column
};

void freeInterpolation(Interpolation *k)
{
    free(k->columns);
    free(k->rows);
    free(k->columnWeights);
    free(k->rowWeights);
    free(k->line);
}

bool allocateInterpolation(Interpolation *k, int32_t W, int32_t H, int32_t w)
{
    k->columns = (int32_t *)calloc((size_t)W, TAPS * sizeof(int32_t));
    k->rows = (int32_t *)calloc((size_t)H, TAPS * sizeof(int32_t));
    k->columnWeights = (float *)calloc((size_t)W, TAPS * sizeof(float));
    k->rowWeights = (float *)calloc((size_t)H, TAPS * sizeof(float));
    k->line = (float *)calloc((size_t)w, 4 * sizeof(float));
    if (k->columns && k->rows && k->columnWeights && k->rowWeights && k->line)
        return true;
    freeInterpolation(k);
    return false;
}

// Target row Y: every byte of every source column interpolated down the row taps, then
// along the column taps, rounded by the starting 0.5 and saturated.
void interpolateRow(const SourcePixels *s, const Interpolation *k, int32_t Y, uint32_t *out, int32_t W)
{
    const int32_t *rowTaps = k->rows + (size_t)Y * TAPS;
    const float *rowWeights = k->rowWeights + (size_t)Y * TAPS;
    const unsigned char *tapRows[TAPS];
    for (int i = 0; i < TAPS; ++i)
        tapRows[i] = (const unsigned char *)sourceRow(s, rowTaps[i]);
    for (int32_t x = 0; x < s->width; ++x) {
        float *entry = k->line + (size_t)x * 4;
        for (int c = 0; c < 4; ++c) {
            float v = 0;
            for (int i = 0; i < TAPS; ++i)
                v = v + rowWeights[i] * (float)tapRows[i][(size_t)x * 4 + c];
            entry[c] = v;
        }
    }
    for (int32_t X = 0; X < W; ++X) {
        const int32_t *taps = k->columns + (size_t)X * TAPS;
        const float *weights = k->columnWeights + (size_t)X * TAPS;
        uint32_t pixel = 0;
        for (int c = 0; c < 4; ++c) {
            double sum = 0.5;
            for (int i = 0; i < TAPS; ++i)
                sum += (double)k->line[(size_t)taps[i] * 4 + c] * (double)weights[i];
            pixel |= (uint32_t)saturateByteDouble(sum) << (8 * c);
        }
        out[X] = pixel;
    }
}

HostObject scaleByInterpolation(HostObject picture, int32_t W, int32_t H)
{
    SourcePixels s;
    if (!lockSourcePixels(&s, picture))
        return 0;
    TargetPixels t;
    if (!createTargetPixels(&t, W, H)) {
        releaseSourcePixels(&s);
        return 0;
    }
    Interpolation k;
    if (!allocateInterpolation(&k, W, H, s.width)) {
        discardTargetPixels(&t);
        releaseSourcePixels(&s);
        return 0;
    }
    buildMap(W, s.width, k.columns, k.columnWeights);
    buildMap(H, s.height, k.rows, k.rowWeights);
    for (int32_t Y = 0; Y < H; ++Y)
        interpolateRow(&s, &k, Y, targetRow(&t, Y), W);
    freeInterpolation(&k);
    HostObject result = finishTargetPixels(&t);
    releaseSourcePixels(&s);
    return result;
}

}

HostObject pictureScale(HostObject p, int32_t width, int32_t height, HostBool antiAlias)
{
    if (!p || width <= 0 || height <= 0)
        return 0;
    int32_t w, h;
    if (antiAlias && pictureSize(p, &w, &h) && w < width && h < height) {
        HostObject result = scaleByInterpolation(p, width, height);
        if (result)
            return result;
    }
    return scaleByBlocks(p, width, height);
}
