// Row kernels of InvertQRV and the compositing globals. Each fast routine (SSE2) has a
// plain twin, the straightforward loop, that gives the same bytes; the operations call
// the fast one, and the tests compare the two.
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

// (s x ws + d x wd) / 1024 per channel, truncated toward zero, saturated to 0...255; the
// weights are such that 255 x (|ws| + |wd|) fits in 32 bits.
void blendRowPlain(const uint32_t *source, int32_t ws, const uint32_t *dest, int32_t wd, uint32_t *to, int32_t width);
void blendRow(const uint32_t *source, int32_t ws, const uint32_t *dest, int32_t wd, uint32_t *to, int32_t width);

// m = (blue + green + red) / 3 of the mask pixel; (s x (255 - m) + d x m) / 255 per channel.
void maskRowPlain(const uint32_t *source, const uint32_t *dest, const uint32_t *mask, uint32_t *to, int32_t width);
void maskRow(const uint32_t *source, const uint32_t *dest, const uint32_t *mask, uint32_t *to, int32_t width);

// u = G x gg + R x gr + B x gb in double, summed in that order; each channel u x its tint
// factor, truncated, at most 255. Every weight and factor lies in 0...1.
struct TintFactors {
    double gr, gg, gb;  // grey weights
    double tr, tg, tb;  // tint factors
};
void tintRowPlain(const uint32_t *from, uint32_t *to, int32_t width, const TintFactors &f);
void tintRow(const uint32_t *from, uint32_t *to, int32_t width, const TintFactors &f);
// The fast twin's two forms; tintRow runs the AVX2 one where the processor has AVX2.
void tintRowSSE2(const uint32_t *from, uint32_t *to, int32_t width, const TintFactors &f);
void tintRowAVX2(const uint32_t *from, uint32_t *to, int32_t width, const TintFactors &f);
bool hasAVX2();

#endif
