// Channel rules shared by the tone, compositing and colour-statistics operations, and the
// one loop that maps every pixel's channels through three 256-entry byte tables (the tone
// methods build their tables once per call; TransformColorsQRV takes its tables from the
// caller). Pixels are 32-bit words, bytes blue, green, red, fourth; rows run from the top
// row address downwards, one stride apart.
#ifndef QRV_PICTURE_CHANNEL_H
#define QRV_PICTURE_CHANNEL_H

#include <stdint.h>

// A computed channel value as a byte: values of 255 and more give 255, values of 0 and
// less give 0, anything between is truncated toward zero. A value that is not a number
// gives 0. Clamping first and truncating then gives the same byte as truncating first
// and clamping then, and never converts a double that an int cannot hold.
static inline uint8_t qrvChannelByte(double v)
{
    if (v >= 255.0)
        return 255;
    if (v > 0.0)
        return (uint8_t)(int32_t)v;
    return 0;
}

// An integer channel result saturated to 0...255.
static inline uint8_t qrvSaturateByte(int64_t v)
{
    return v < 0 ? 0 : v > 255 ? 255 : (uint8_t)v;
}

// Every pixel of the source, at the same position in the target: blue = blue[byte 0],
// green = green[byte 1], red = red[byte 2], fourth byte 0. Source and target may be the
// same memory.
void qrvMapChannels(const unsigned char *sourceTop, int32_t sourceStride, unsigned char *targetTop,
                    int32_t targetStride, int32_t width, int32_t height, const uint8_t *red,
                    const uint8_t *green, const uint8_t *blue);

#endif
