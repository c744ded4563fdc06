// Colour statistics of the picture extension and the PictureMinMaxQRV class: pixels of
// one colour, per-channel histograms, remapping through three byte tables, and the
// extremes of each channel and of the channel sum with the first position holding each.
// Scans go from the top row down and, within a row, from left to right.
//
// Answers to bad input: a picture that cannot be read gives -1 (CountColorQRV and the
// count of CountColorsQRV), nil (TransformColorsQRV) or false (the searches, which still
// reset the fields they own). TransformColorsQRV gives nil for a missing table and for a
// block shorter than the 256 bytes it reads.
#include "picture/bands.h"
#include "picture/kernels/statistics.h"
#include "picture/picture.h"
#include "picture/pixels.h"

#include <stddef.h>
#include <stdlib.h>
#include <string.h>

namespace {

// ---- The scans in bands: each band's partial result apart, merged in band order ------------

struct ColourCount {
    PixelView picture;
    uint32_t colour;
    int32_t count[RUNNER_MAX_BANDS];
};

void countColourBand(void *context, const BandTask *task)
{
    ColourCount *c = static_cast<ColourCount *>(context);
    Band rows = {task->first, task->end};
    c->count[task->band] = countColorPlain(c->picture, rows, c->colour);
}

int32_t countColour(const PixelView &picture, uint32_t colour)
{
    ColourCount c;
    c.picture = picture;
    c.colour = colour;
    BandPlan plan = planBands(picture.height, rowCost(picture, PIXEL_MOVE));
    runBands(&plan, countColourBand, &c);
    int32_t n = 0;
    for (int32_t b = 0; b < plan.bands; ++b)
        n += c.count[b];
    return n;
}

// Counting adds up in any order, so each thread counts into histograms of its own.
struct ChannelCount {
    PixelView picture;
    Histograms *counts;  // thread i's at counts + i x each
    size_t each;
};

void countChannelsBand(void *context, const BandTask *task)
{
    ChannelCount *c = static_cast<ChannelCount *>(context);
    Band rows = {task->first, task->end};
    countChannelsPlain(c->picture, rows, &c->counts[(size_t)task->thread * c->each]);
}

// The histograms of every pixel into `h`; with too little memory for the threads' own,
// one thread counts into `h` itself.
void countChannels(const PixelView &picture, Histograms *h)
{
    clearHistograms(h);
    BandPlan plan = planBands(picture.height, rowCost(picture, PIXEL_TABLE));
    size_t each = 0;
    Histograms *own = plan.threads > 1 ? threadScratch<Histograms>(&plan, 1, &each) : 0;
    if (plan.threads < 2) {  // one thread counts into h itself
        free(own);
        own = 0;
    }
    ChannelCount c = {picture, own ? own : h, each};
    runBands(&plan, countChannelsBand, &c);
    for (int32_t t = 0; own && t < plan.threads; ++t)
        addHistograms(h, &own[(size_t)t * each]);
    free(own);
}

struct ExtremeSearch {
    PixelView picture;
    Extremes found[RUNNER_MAX_BANDS];
};

void findExtremesBand(void *context, const BandTask *task)
{
    ExtremeSearch *s = static_cast<ExtremeSearch *>(context);
    Band rows = {task->first, task->end};
    startExtremes(&s->found[task->band]);
    findExtremesPlain(s->picture, rows, &s->found[task->band]);
}

// A later band's extreme replaces an earlier one only when strictly beyond it, so the
// merge keeps the first position in scan order, as one scan over all rows does.
void findExtremes(const PixelView &picture, Extremes *e)
{
    ExtremeSearch s;
    s.picture = picture;
    BandPlan plan = planBands(picture.height, rowCost(picture, PIXEL_SEARCH));
    runBands(&plan, findExtremesBand, &s);
    for (int32_t b = 0; b < plan.bands; ++b)
        mergeExtremes(e, &s.found[b]);
}

// The instance data of PictureMinMaxQRV: per quantity (red, green, blue, sum) the
// maximum's x, y and value, then the minimum's.
struct MinMaxFields {
    Tracker max, min;
};
struct MinMax {
    MinMaxFields quantity[4];
};

// Which trackers a search owns: a maximum and a minimum bit per quantity.
enum { RED = 0, GREEN = 1, BLUE = 2, SUM = 3 };
#define QRV_MAX(q) (1u << (2 * (q)))
#define QRV_MIN(q) (2u << (2 * (q)))
#define QRV_BOTH(q) (QRV_MAX(q) | QRV_MIN(q))
const unsigned ALL_MINIMA = QRV_MIN(RED) | QRV_MIN(GREEN) | QRV_MIN(BLUE) | QRV_MIN(SUM);
const unsigned ALL = ALL_MINIMA | QRV_MAX(RED) | QRV_MAX(GREEN) | QRV_MAX(BLUE) | QRV_MAX(SUM);

// One pass finds every extreme; the fields of the trackers the search owns take them
// (the starting values when the picture cannot be read), the others keep theirs.
HostBool search(HostObject self, HostObject p, unsigned owned)
{
    Extremes e;
    startExtremes(&e);
    SourcePixels source;
    bool locked = lockSourcePixels(&source, p);
    if (locked) {
        findExtremes(source.view, &e);
        releaseSourcePixels(&source);
    }
    MinMax *fields = QRV_DATA(MinMax, minMaxClass, self);
    for (int q = 0; q < 4; ++q) {
        if (owned & QRV_MAX(q))
            fields->quantity[q].max = e.max[q];
        if (owned & QRV_MIN(q))
            fields->quantity[q].min = e.min[q];
    }
    return locked;
}

bool tableOk(HostObject block)
{
    return block && host::memoryBlockGetSize(block) >= 256 && host::memoryBlockGetPtr(block);
}

}

// "CountColorQRV(col as color) as integer": pixels whose colour equals col; -1 when the
// picture cannot be read.
int32_t pictureCountColor(HostObject p, uint32_t colour)
{
    SourcePixels source;
    if (!lockSourcePixels(&source, p))
        return -1;
    int32_t n = countColour(source.view, colour);
    releaseSourcePixels(&source);
    return n;
}

// "CountColorsQRV(byref red as memoryblock, byref blue as memoryblock, byref green as
// memoryblock, byref count as integer)": the three variables get new 1024-byte blocks of
// 256 little-endian counters (the blocks they held are given up first), count the number
// of pixels; count -1 when the picture cannot be read or a block cannot be made.
void pictureCountColors(HostObject p, HostObject *red, HostObject *blue, HostObject *green, int32_t *count)
{
    HostObject *blocks[3] = {red, blue, green};
    for (HostObject *b : blocks)
        if (*b) {
            host::REALUnlockObject(*b);
            *b = 0;
        }
    *count = -1;
    SourcePixels source;
    if (!lockSourcePixels(&source, p))
        return;
    for (HostObject *b : blocks)
        if (!(*b = host::newMemoryBlock(1024))) {
            releaseSourcePixels(&source);
            return;
        }
    void *bytes[3] = {host::memoryBlockGetPtr(*red), host::memoryBlockGetPtr(*blue), host::memoryBlockGetPtr(*green)};
    if (!bytes[0] || !bytes[1] || !bytes[2] || host::memoryBlockGetSize(*red) < 1024 ||
        host::memoryBlockGetSize(*blue) < 1024 || host::memoryBlockGetSize(*green) < 1024) {
        releaseSourcePixels(&source);
        return;
    }
    Histograms h;
    countChannels(source.view, &h);
    memcpy(bytes[0], h.red, 1024);  // little-endian counters, as the host's memory is
    memcpy(bytes[1], h.blue, 1024);
    memcpy(bytes[2], h.green, 1024);
    *count = source.view.width * source.view.height;
    releaseSourcePixels(&source);
}

// "TransformColorsQRV(red as memoryblock, blue as memoryblock, green as memoryblock) as
// picture": each channel looked up in its table's first 256 bytes. A table that is nil or
// shorter than 256 bytes gives nil before anything is read.
HostObject pictureTransformColors(HostObject p, HostObject red, HostObject blue, HostObject green)
{
    if (!tableOk(red) || !tableOk(blue) || !tableOk(green))
        return 0;
    return mapPictureChannels(p, (const uint8_t *)host::memoryBlockGetPtr(red),
                              (const uint8_t *)host::memoryBlockGetPtr(green),
                              (const uint8_t *)host::memoryBlockGetPtr(blue));
}

// ---- PictureMinMaxQRV ---------------------------------------------------------------------

namespace {

// PictureMinMaxQRV keeps nothing but its 24 fields, which the host zero-fills.
void minMaxConstructor(HostObject) {}
void minMaxDestructor(HostObject) {}

// Find and FindMax write both extremes of their quantity; FindMin only the minimum.
HostBool minMaxFindAll(HostObject self, HostObject p) { return search(self, p, ALL); }
HostBool minMaxFindRed(HostObject self, HostObject p) { return search(self, p, QRV_BOTH(RED)); }
HostBool minMaxFindGreen(HostObject self, HostObject p) { return search(self, p, QRV_BOTH(GREEN)); }
HostBool minMaxFindBlue(HostObject self, HostObject p) { return search(self, p, QRV_BOTH(BLUE)); }
HostBool minMaxFindSum(HostObject self, HostObject p) { return search(self, p, QRV_BOTH(SUM)); }
HostBool minMaxFindMinRed(HostObject self, HostObject p) { return search(self, p, QRV_MIN(RED)); }
HostBool minMaxFindMinGreen(HostObject self, HostObject p) { return search(self, p, QRV_MIN(GREEN)); }
HostBool minMaxFindMinBlue(HostObject self, HostObject p) { return search(self, p, QRV_MIN(BLUE)); }
HostBool minMaxFindMinSum(HostObject self, HostObject p) { return search(self, p, QRV_MIN(SUM)); }
HostBool minMaxFindMinAll(HostObject self, HostObject p) { return search(self, p, ALL_MINIMA); }
HostBool minMaxFindMaxRed(HostObject self, HostObject p) { return search(self, p, QRV_BOTH(RED)); }
HostBool minMaxFindMaxGreen(HostObject self, HostObject p) { return search(self, p, QRV_BOTH(GREEN)); }
HostBool minMaxFindMaxBlue(HostObject self, HostObject p) { return search(self, p, QRV_BOTH(BLUE)); }
HostBool minMaxFindMaxSum(HostObject self, HostObject p) { return search(self, p, QRV_BOTH(SUM)); }
HostBool minMaxFindMaxAll(HostObject self, HostObject p) { return search(self, p, ALL); }

// The six rows of one quantity, over its maximum's and minimum's x, y and value.
#define QRV_EXTREME_ROWS(name, q)                                                          \
    QRV_PROP_DIRECT(name "MaxX", "Integer", offsetof(MinMax, quantity[q].max.x)),          \
    QRV_PROP_DIRECT(name "MaxY", "Integer", offsetof(MinMax, quantity[q].max.y)),          \
    QRV_PROP_DIRECT(name "Max", "Integer", offsetof(MinMax, quantity[q].max.value)),       \
    QRV_PROP_DIRECT(name "MinX", "Integer", offsetof(MinMax, quantity[q].min.x)),          \
    QRV_PROP_DIRECT(name "MinY", "Integer", offsetof(MinMax, quantity[q].min.y)),          \
    QRV_PROP_DIRECT(name "Min", "Integer", offsetof(MinMax, quantity[q].min.value))

PropertyEntry minMaxProperties[] = {
    QRV_EXTREME_ROWS("Red", RED),
    QRV_EXTREME_ROWS("Green", GREEN),
    QRV_EXTREME_ROWS("Blue", BLUE),
    QRV_EXTREME_ROWS("Sum", SUM),
};
MethodEntry minMaxMethods[] = {
    QRV_METHOD(minMaxFindAll, "FindAll(p as picture) as boolean"),
    QRV_METHOD(minMaxFindRed, "FindRed(p as picture) as boolean"),
    QRV_METHOD(minMaxFindGreen, "FindGreen(p as picture) as boolean"),
    QRV_METHOD(minMaxFindBlue, "FindBlue(p as picture) as boolean"),
    QRV_METHOD(minMaxFindSum, "FindSum(p as picture) as boolean"),
    QRV_METHOD(minMaxFindMinRed, "FindMinRed(p as picture) as boolean"),
    QRV_METHOD(minMaxFindMinGreen, "FindMinGreen(p as picture) as boolean"),
    QRV_METHOD(minMaxFindMinBlue, "FindMinBlue(p as picture) as boolean"),
    QRV_METHOD(minMaxFindMinSum, "FindMinSum(p as picture) as boolean"),
    QRV_METHOD(minMaxFindMinAll, "FindMinAll(p as picture) as boolean"),
    QRV_METHOD(minMaxFindMaxRed, "FindMaxRed(p as picture) as boolean"),
    QRV_METHOD(minMaxFindMaxGreen, "FindMaxGreen(p as picture) as boolean"),
    QRV_METHOD(minMaxFindMaxBlue, "FindMaxBlue(p as picture) as boolean"),
    QRV_METHOD(minMaxFindMaxSum, "FindMaxSum(p as picture) as boolean"),
    QRV_METHOD(minMaxFindMaxAll, "FindMaxAll(p as picture) as boolean"),
    QRV_METHOD(minMaxDestructor, "Close"),
};

}

ClassDefinition minMaxClass = {
    .name = "PictureMinMaxQRV",
    .dataSize = sizeof(MinMax),
    .constructor = (void *)minMaxConstructor,
    .destructor = (void *)minMaxDestructor,
    QRV_PROPERTIES(minMaxProperties),
    QRV_METHODS(minMaxMethods),
};
