// Colour statistics of the picture extension and the PictureMinMaxQRV class: pixels of
// one colour, per-channel histograms, remapping through three byte tables, and the
// extremes of each channel and of the channel sum with the first position holding each.
// Scans go from the top row down and, within a row, from left to right.
//
// Answers to bad input: a picture that cannot be read gives -1 (CountColorQRV and the
// count of CountColorsQRV), nil (TransformColorsQRV) or false (the searches, which still
// reset the fields they own). TransformColorsQRV gives nil for a missing table and for a
// block shorter than the 256 bytes it reads.
#include "picture/channel.h"

#include <stddef.h>
#include <string.h>

namespace {

#define QRV_ROW(top, stride, y) ((top) - (ptrdiff_t)(y) * (stride))

// Pixels whose colour (the word without its fourth byte) equals `color` as a whole word.
int32_t countColor(const unsigned char *top, int32_t stride, int32_t width, int32_t height, uint32_t color)
{
    int32_t n = 0;
    for (int32_t y = 0; y < height; ++y) {
        const unsigned char *p = QRV_ROW(top, stride, y);
        for (int32_t x = 0; x < width; ++x, p += 4) {
            uint32_t word = (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16;
            n += word == color;
        }
    }
    return n;
}

struct Histograms {
    uint32_t red[256], green[256], blue[256];
};

void countChannels(const unsigned char *top, int32_t stride, int32_t width, int32_t height, Histograms &h)
{
    memset(&h, 0, sizeof h);
    for (int32_t y = 0; y < height; ++y) {
        const unsigned char *p = QRV_ROW(top, stride, y);
        for (int32_t x = 0; x < width; ++x, p += 4) {
            ++h.blue[p[0]];
            ++h.green[p[1]];
            ++h.red[p[2]];
        }
    }
}

// One extreme and the first position that holds it.
struct Tracker {
    int32_t x, y, value;
};

// The eight trackers of a search: maximum and minimum of red, green, blue and the sum.
struct Extremes {
    Tracker max[4], min[4];  // red, green, blue, sum
};

// Starting values: maxima 0, minima 255 (765 for the sum), positions (-1, -1). A tracker
// is replaced only by a strictly greater (or smaller) value, so the first pixel in scan
// order that holds the extreme wins.
void findExtremes(const unsigned char *top, int32_t stride, int32_t width, int32_t height, Extremes &e)
{
    int32_t maxV[4] = {0, 0, 0, 0}, minV[4] = {255, 255, 255, 765};
    int32_t maxX[4] = {-1, -1, -1, -1}, maxY[4] = {-1, -1, -1, -1};
    int32_t minX[4] = {-1, -1, -1, -1}, minY[4] = {-1, -1, -1, -1};
    for (int32_t y = 0; y < height; ++y) {
        const unsigned char *p = QRV_ROW(top, stride, y);
        for (int32_t x = 0; x < width; ++x, p += 4) {
            int32_t v[4] = {p[2], p[1], p[0], p[0] + p[1] + p[2]};
            for (int k = 0; k < 4; ++k) {
                if (v[k] > maxV[k]) {
                    maxV[k] = v[k];
                    maxX[k] = x;
                    maxY[k] = y;
                }
                if (v[k] < minV[k]) {
                    minV[k] = v[k];
                    minX[k] = x;
                    minY[k] = y;
                }
            }
        }
    }
    for (int k = 0; k < 4; ++k) {
        e.max[k] = Tracker{maxX[k], maxY[k], maxV[k]};
        e.min[k] = Tracker{minX[k], minY[k], minV[k]};
    }
}

}
