// See frame.h.
#include "picture/frame.h"
#include "picture/lookup.h"

#include <stddef.h>
#include <stdlib.h>

bool openFrame(SourcePixels *sources, const HostObject *pictures, int n, TargetPixels *target)
{
    for (int i = 0; i < n; ++i) {
        bool ok = lockSourcePixels(&sources[i], pictures[i]);
        if (ok && i > 0 && (sources[i].width != sources[0].width || sources[i].height != sources[0].height)) {
            releaseSourcePixels(&sources[i]);
            ok = false;
        }
        if (!ok) {
            while (i-- > 0)
                releaseSourcePixels(&sources[i]);
            return false;
        }
    }
    if (createTargetPixels(target, sources[0].width, sources[0].height))
        return true;
    for (int i = 0; i < n; ++i)
        releaseSourcePixels(&sources[i]);
    return false;
}

HostObject closeFrame(TargetPixels *target, SourcePixels *sources, int n)
{
    HostObject result = finishTargetPixels(target);
    for (int i = 0; i < n; ++i)
        releaseSourcePixels(&sources[i]);
    return result;
}

namespace {

// Every pixel through the three tables, rows from the top-row addresses one stride apart.
void mapRows(const unsigned char *sourceTop, int32_t sourceStride, unsigned char *targetTop, int32_t targetStride,
             int32_t width, int32_t height, const uint8_t *red, const uint8_t *green, const uint8_t *blue)
{
    PairTables *pairs = (int64_t)width * height >= 1 << 18 ? (PairTables *)malloc(sizeof *pairs) : 0;
    if (pairs)
        makePairTables(pairs, red, green, blue);
    for (int32_t y = 0; y < height; ++y) {
        const unsigned char *from = sourceTop - (ptrdiff_t)y * sourceStride;
        unsigned char *to = targetTop - (ptrdiff_t)y * targetStride;
        if (pairs)
            mapRowPairs(from, to, width, pairs);
        else
            mapRow(from, to, width, red, green, blue);
    }
    free(pairs);
}

}

HostObject mapPictureChannels(HostObject picture, const uint8_t *red, const uint8_t *green, const uint8_t *blue)
{
    SourcePixels source;
    TargetPixels target;
    if (!openFrame(&source, &picture, 1, &target))
        return 0;
    mapRows(source.top, source.stride, target.top, target.stride, source.width, source.height, red, green, blue);
    return closeFrame(&target, &source, 1);
}
