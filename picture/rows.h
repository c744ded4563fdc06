// Row kernels of InvertQRV, CombinePicturesQRV and BlendPicturesWithMaskQRV. Each fast
// routine (SSE2) has a plain twin, the straightforward loop, that gives the same bytes;
// the operations call the fast one, and the tests compare the two.
//
// A row is `width` 32-bit pixels 0xXXRRGGBB (bytes blue, green, red, fourth byte); every
// written pixel gets a fourth byte of 0. Source and target rows do not overlap.
#ifndef QRV_PICTURE_ROWS_H
#define QRV_PICTURE_ROWS_H

#include <stdint.h>

// 255 - c on every channel.
void invertRowPlain(const uint32_t *from, uint32_t *to, int32_t width);
void invertRow(const uint32_t *from, uint32_t *to, int32_t width);

// ---- Compositing ---------------------------------------------------------------------------

// Red from `red`, green from `green`, blue from `blue`.
void combineRowPlain(const uint32_t *red, const uint32_t *green, const uint32_t *blue, uint32_t *to, int32_t width);
void combineRow(const uint32_t *red, const uint32_t *green, const uint32_t *blue, uint32_t *to, int32_t width);

// m = (blue + green + red) / 3 of the mask pixel; (s x (255 - m) + d x m) / 255 per channel.
void maskRowPlain(const uint32_t *source, const uint32_t *dest, const uint32_t *mask, uint32_t *to, int32_t width);
void maskRow(const uint32_t *source, const uint32_t *dest, const uint32_t *mask, uint32_t *to, int32_t width);

#endif
