// See frame.h.
#include "picture/frame.h"

#include "picture/rows.h"

#include "platform/win32.h"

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

// Below this many pixels merging the tables costs more than it saves.
const int64_t MERGE_FROM_PIXELS = 1 << 17;

}

HostObject mapPictureChannels(HostObject picture, const uint8_t *red, const uint8_t *green, const uint8_t *blue)
{
    SourcePixels source;
    TargetPixels target;
    if (!openFrame(&source, &picture, 1, &target))
        return 0;
    MergedMap *merged = 0;
    if ((int64_t)source.width * source.height >= MERGE_FROM_PIXELS) {
        merged = static_cast<MergedMap *>(GlobalAlloc(GMEM_FIXED, sizeof(MergedMap)));  // its address
        if (merged)
            mergeMaps(merged, red, green, blue);
    }
    for (int32_t y = 0; y < source.height; ++y) {
        if (merged)
            mapRow(sourceRow(&source, y), targetRow(&target, y), source.width, merged);
        else
            mapRowPlain(sourceRow(&source, y), targetRow(&target, y), source.width, red, green, blue);
    }
    if (merged)
        GlobalFree(merged);
    return closeFrame(&target, &source, 1);
}
