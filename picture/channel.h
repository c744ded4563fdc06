// The loop shared by the tone methods and TransformColorsQRV: every pixel's channels
// mapped through three 256-entry byte tables. The tone methods work their tables out once
// per call from their parameters; TransformColorsQRV takes them from the caller's blocks.
#ifndef QRV_PICTURE_CHANNEL_H
#define QRV_PICTURE_CHANNEL_H

#include <stdint.h>

// Every pixel of the source, at the same position in the target: blue = blue[byte 0],
// green = green[byte 1], red = red[byte 2], fourth byte 0. Rows run from the top-row
// addresses downwards, one stride apart. Source and target may be the same memory.
void mapChannels(const unsigned char *sourceTop, int32_t sourceStride, unsigned char *targetTop, int32_t targetStride,
                 int32_t width, int32_t height, const uint8_t *red, const uint8_t *green, const uint8_t *blue);

#endif
