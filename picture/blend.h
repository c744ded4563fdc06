// BlendPicturesQRV's rule on one row: each colour channel (s x ws + d x wd) / 1024 in 32-bit
// integers, the quotient truncated toward zero and saturated into a byte, fourth byte 0.
// The weights must keep 255 x (|ws| + |wd|) within 32 bits (the caller checks). The fast
// routine (SSE2, four pixels a step, for weights within 16 bits) has a plain twin that
// gives the same words; the tests compare the two.
#ifndef QRV_PICTURE_BLEND_H
#define QRV_PICTURE_BLEND_H

#include <stdint.h>

void blendRowPlain(const unsigned char *s, const unsigned char *d, unsigned char *t, int32_t width, int32_t ws,
                   int32_t wd);
void blendRow(const unsigned char *s, const unsigned char *d, unsigned char *t, int32_t width, int32_t ws,
              int32_t wd);

#endif
