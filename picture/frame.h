// The frame that the tone, compositing and statistics operations share: their input
// pictures opened as 32-bit sources of one size with a new target of that size, the
// target finished and the inputs given back, and the per-channel table map that the tone
// methods and TransformColorsQRV both run.
#ifndef QRV_PICTURE_FRAME_H
#define QRV_PICTURE_FRAME_H

#include "picture/pixels.h"

#include <stdint.h>

// Opens the n pictures in order as sources and creates a target of their size. Fails,
// holding nothing, when a picture cannot be opened, when one differs from the first in
// width or height, or when the target cannot be made.
bool openFrame(SourcePixels *sources, const HostObject *pictures, int n, TargetPixels *target);

// Finishes the target and releases the n sources; the caller receives the new picture.
HostObject closeFrame(TargetPixels *target, SourcePixels *sources, int n);

// A new picture of the source's size in which every pixel, at the same position, is
// blue = blue[byte 0], green = green[byte 1], red = red[byte 2], fourth byte 0; nil when
// the source cannot be opened or the new picture cannot be made. Each table has 256
// entries.
HostObject mapPictureChannels(HostObject picture, const uint8_t *red, const uint8_t *green, const uint8_t *blue);

#endif
