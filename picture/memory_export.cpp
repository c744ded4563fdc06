// Export of a picture's pixels into a MemoryBlock the caller supplies, top row first,
// rows unpadded, starting at a byte offset:
//
//   CopyRGBtoMemoryblock    red, green, blue: three bytes a pixel
//   CopyARGBtoMemoryblock   the value AARRGGBB, least significant byte first when
//                           LittleEndian, else most; an AlphaValue outside 0...255 leaves
//                           the alpha bytes as they were
//   CopyR/G/BtoMemoryblock  one channel, a byte every PixelByteSize bytes (0: all onto
//                           the same byte); the bytes between are not touched
//
// Each answers false, with nothing written, for a nil picture or block, a negative offset
// or PixelByteSize, a picture that cannot be read, and a block (as memoryBlockGetSize
// reports it) too short for the offset plus the bytes the layout needs.
#include "picture/picture.h"
#include "picture/pixels.h"
#include "picture/pack.h"

#include <stddef.h>

namespace {

enum Layout { RGB, ARGB_LITTLE, ARGB_BIG, CHANNEL };

struct Export {
    Layout layout;
    int32_t step;      // bytes from one pixel to the next
    int shift;         // CHANNEL: the channel's place in the pixel word
    int32_t alpha;     // ARGB: the alpha byte, or -1 to leave it
};

// Bytes the layout touches from the offset on, for `pixels` pixels (at least one).
uint64_t bytesNeeded(const Export *e, uint64_t pixels)
{
    if (e->layout == CHANNEL)
        return (pixels - 1) * (uint64_t)e->step + 1;
    return pixels * (uint64_t)e->step;
}

void exportRow(const Export *e, const uint32_t *from, int32_t width, unsigned char *to)
{
    switch (e->layout) {
    case RGB: packRGB(from, to, width); break;
    case ARGB_LITTLE: packARGB(from, to, width, true, e->alpha); break;
    case ARGB_BIG: packARGB(from, to, width, false, e->alpha); break;
    case CHANNEL: packChannel(from, to, width, e->step, e->shift); break;
    }
}

HostBool exportPixels(HostObject p, HostObject destination, int32_t offset, const Export *e)
{
    if (!p || !destination || offset < 0 || e->step < 0)
        return 0;
    SourcePixels s;
    if (!lockSourcePixels(&s, p))
        return 0;
    unsigned char *base = (unsigned char *)host::memoryBlockGetPtr(destination);
    int32_t size = host::memoryBlockGetSize(destination);
    uint64_t pixels = (uint64_t)s.width * (uint64_t)s.height;
    if (!base || size < 0 || (uint64_t)offset + bytesNeeded(e, pixels) > (uint64_t)size) {
        releaseSourcePixels(&s);
        return 0;
    }
    unsigned char *to = base + offset;
    size_t rowStep = (size_t)s.width * (size_t)e->step;
    for (int32_t y = 0; y < s.height; ++y, to += rowStep)
        exportRow(e, sourceRow(&s, y), s.width, to);
    releaseSourcePixels(&s);
    return 1;
}

HostBool exportChannel(HostObject p, HostObject destination, int32_t offset, int32_t pixelByteSize, int shift)
{
    Export e = {CHANNEL, pixelByteSize, shift, -1};
    return exportPixels(p, destination, offset, &e);
}

}

HostBool pictureCopyRGB(HostObject p, HostObject destination, int32_t offset)
{
    Export e = {RGB, 3, 0, -1};
    return exportPixels(p, destination, offset, &e);
}

HostBool pictureCopyARGB(HostObject p, HostObject destination, int32_t offset, HostBool littleEndian,
                         int32_t alphaValue)
{
    Export e = {littleEndian ? ARGB_LITTLE : ARGB_BIG, 4, 0, alphaValue >= 0 && alphaValue <= 255 ? alphaValue : -1};
    return exportPixels(p, destination, offset, &e);
}

HostBool pictureCopyR(HostObject p, HostObject destination, int32_t offset, int32_t pixelByteSize)
{
    return exportChannel(p, destination, offset, pixelByteSize, 16);
}

HostBool pictureCopyG(HostObject p, HostObject destination, int32_t offset, int32_t pixelByteSize)
{
    return exportChannel(p, destination, offset, pixelByteSize, 8);
}

HostBool pictureCopyB(HostObject p, HostObject destination, int32_t offset, int32_t pixelByteSize)
{
    return exportChannel(p, destination, offset, pixelByteSize, 0);
}
