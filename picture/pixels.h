// Pixel access for every picture operation: a host picture locked for reading as 32-bit
// pixels (SourcePixels) and a new 32-bit host picture locked for writing (TargetPixels).
//
// Both carry the pixel view that the kernels take (see kernels/view.h). The records live
// on the caller's stack for one call and hold host resources until they are released,
// finished or discarded, on every path.
//
//   SourcePixels src;
//   if (!lockSourcePixels(&src, picture)) return 0;
//   TargetPixels dst;
//   if (!createTargetPixels(&dst, w, h)) { releaseSourcePixels(&src); return 0; }
//   SomeJob job = {src.view, dst.view};
//   runKernel(kernels().someRows, job, wholeBand(h), rowCost(dst.view, PIXEL_TABLE));
//   HostObject result = finishTargetPixels(&dst);
//   releaseSourcePixels(&src);
//   return result;
//
// A kernel that works in scratch memory of each thread's own runs instead through
// runKernelWithScratch, on a plan (planBands) and scratch (threadScratch) of the
// caller's; picture/bands.h has both.
#ifndef QRV_PICTURE_PIXELS_H
#define QRV_PICTURE_PIXELS_H

#include "framework/host_entries.h"
#include "picture/kernels/view.h"

#include <stdint.h>

struct SourcePixels {
    PixelView view;
    HostObject locked;         // picture whose description and block are locked, or nil
    HostObject held;           // picture on which the record holds a reference, or nil
    PictureDescription description;
};

struct TargetPixels {
    PixelView view;
    HostObject picture;        // the new picture, or nil
    bool descriptionLocked;
    void *block;               // the locked data handle, or null
};

// Locks `picture` for reading: in place when it is a 32-bit DIB laid out as the pixel
// loops read it (the 40-byte header saying BI_RGB and no colour table, the rows straight
// behind it), else through a private 32-bit copy that release destroys. Fails (leaving
// nothing to release) for nil, for a picture that cannot be copied, and for a copy that
// is not such a DIB either.
bool lockSourcePixels(SourcePixels *source, HostObject picture);
void releaseSourcePixels(SourcePixels *source);

// A new width x height 32-bit picture locked for writing; fails for sizes of 0 or less,
// when the host refuses and when the new picture is not laid out as lockSourcePixels
// reads in place, leaving nothing to release. Its pixels hold what the host filled
// them with until the operation writes them.
bool createTargetPixels(TargetPixels *target, int32_t width, int32_t height);
// Ends writing; the caller receives the picture with its one reference.
HostObject finishTargetPixels(TargetPixels *target);
// Ends writing and drops the picture (used when an operation fails after creating it).
void discardTargetPixels(TargetPixels *target);

// The frame of the operations on pictures of one size: opens the n pictures in order as
// sources and creates a target of their size. Fails, holding nothing, when a picture
// cannot be opened, when one differs from the first in width or height, or when the
// target cannot be made.
bool openFrame(SourcePixels *sources, const HostObject *pictures, int n, TargetPixels *target);
// Finishes the target and releases the n sources; the caller receives the new picture.
HostObject closeFrame(TargetPixels *target, SourcePixels *sources, int n);

// A new 32-bit picture with the picture's pixels drawn into it by the host, or nil: for
// nil, for a picture too large for the host's 16-bit drawing rectangle, for a packed DIB
// whose block does not hold the whole DIB its header describes (DibIsWhole), and when the
// host gives no picture, no Graphics object or no device context (an undrawn copy is
// never handed out). The caller receives the copy's one reference.
HostObject copyPicture32(HostObject picture);

// Clears `d` and locks the picture's description into it; false (nothing to unlock) for
// nil or a host without the entry. Every description lock of the library goes through
// here, so an unlock is only ever paired with a lock that happened.
bool lockDescription(HostObject picture, PictureDescription *d);

// Width and height of a picture as its description gives them (cleared first, locked and
// unlocked at once); false for nil or a host that reports nothing.
bool pictureSize(HostObject picture, int32_t *width, int32_t *height);

// True when the picture is a 32-bit DIB that operations read in place (lockSourcePixels).
bool isDirectlyAddressable(HostObject picture);

#endif
