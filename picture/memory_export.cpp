// Export of a picture's pixels into a MemoryBlock the caller supplies, top row first,
// rows unpadded, starting at a byte offset:
//
//   CopyRGBtoMemoryblock    red, green, blue: three bytes a pixel
//   CopyARGBtoMemoryblock   the value AARRGGBB, least significant byte first when
//                           LittleEndian, else most; an AlphaValue outside 0...255 leaves
//                           the alpha bytes as they were
//   CopyR/G/BtoMemoryblock  one channel: pixel i's byte at offset + i * PixelByteSize, so a
//                           negative PixelByteSize writes backwards from the offset and 0
//                           puts every pixel on the same byte; the bytes between are not
//                           touched
//
// Each answers false, with nothing written, for a nil picture or block, a negative offset,
// a picture that cannot be read, and a layout some byte of which would fall outside the
// block (as memoryBlockGetSize reports it).
#include "picture/bands.h"
#include "picture/kernels/dispatch.h"
#include "picture/picture.h"
#include "picture/pixels.h"

#include <stddef.h>

namespace {

// Whether every byte the layout writes for `pixels` pixels (at least one) from `offset` on
// lies inside a block of `size` bytes. A picture holds fewer than 2^30 pixels and a step
// is below 2^31 either way, so the reach fits 64 bits.
bool fitsBlock(const ExportJob &e, int64_t offset, uint64_t pixels, int32_t size)
{
    int64_t first = offset, last = offset;
    if (e.layout != EXPORT_CHANNEL)
        last = offset + (int64_t)pixels * e.step - 1;
    else if (e.step < 0)
        first = offset + (int64_t)(pixels - 1) * e.step;
    else
        last = offset + (int64_t)(pixels - 1) * e.step;
    return first >= 0 && last < (int64_t)size;
}

// The job's source and destination are filled in here from the picture and the block.
HostBool exportPixels(HostObject p, HostObject destination, int32_t offset, ExportJob e)
{
    if (!p || !destination || offset < 0)
        return 0;
    SourcePixels s;
    if (!lockSourcePixels(&s, p))
        return 0;
    unsigned char *base = (unsigned char *)host::memoryBlockGetPtr(destination);
    int32_t size = host::memoryBlockGetSize(destination);
    uint64_t pixels = (uint64_t)s.view.width * (uint64_t)s.view.height;
    if (!base || !fitsBlock(e, offset, pixels, size)) {
        releaseSourcePixels(&s);
        return 0;
    }
    // Each row starts at its first pixel's byte, which lies inside the block. Rows are
    // written in bands at once unless they all write the same byte (a step of 0), where
    // the last pixel's byte must win.
    e.source = s.view;
    e.to = base + offset;
    // A row step is only formed for pictures of two rows or more, whose second row starts
    // inside the block too, so it fits; one row needs none.
    e.rowStep = s.view.height > 1 ? (ptrdiff_t)s.view.width * e.step : 0;
    if (e.step != 0)
        runKernel(kernels().exportRows, e, wholeBand(s.view.height), rowCost(s.view, PIXEL_MOVE));
    else
        kernels().exportRows(e, wholeBand(s.view.height));
    releaseSourcePixels(&s);
    return 1;
}

ExportJob layout(ExportLayout layout, int32_t step, int shift, int32_t alpha)
{
    ExportJob e = {};
    e.layout = layout;
    e.step = step;
    e.shift = shift;
    e.alpha = alpha;
    return e;
}

HostBool exportChannel(HostObject p, HostObject destination, int32_t offset, int32_t pixelByteSize, int shift)
{
    return exportPixels(p, destination, offset, layout(EXPORT_CHANNEL, pixelByteSize, shift, -1));
}

}

HostBool pictureCopyRGB(HostObject p, HostObject destination, int32_t offset)
{
    return exportPixels(p, destination, offset, layout(EXPORT_RGB, 3, 0, -1));
}

HostBool pictureCopyARGB(HostObject p, HostObject destination, int32_t offset, HostBool littleEndian,
                         int32_t alphaValue)
{
    int32_t alpha = alphaValue >= 0 && alphaValue <= 255 ? alphaValue : -1;
    return exportPixels(p, destination, offset, layout(littleEndian ? EXPORT_ARGB_LITTLE : EXPORT_ARGB_BIG, 4, 0, alpha));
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
