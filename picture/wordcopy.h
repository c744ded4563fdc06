// Word-exact copies behind the quarter and half turns and the mirrors: every 32-bit word
// moves unchanged. Each fast routine (SSE2) has a plain twin that gives the same words; the
// operations call the fast one, and the tests compare the two on random pictures.
//
// Memory is plain: a target of width x height words whose row Y starts at top - Y * stride
// (bytes), and the source addressed through a base and two steps in bytes.
#ifndef QRV_PICTURE_WORDCOPY_H
#define QRV_PICTURE_WORDCOPY_H

#include <stdint.h>

// to[x] = from[width - 1 - x] for x from 0 to width - 1; the two rows do not overlap.
void reverseWordsPlain(const uint32_t *from, uint32_t *to, int32_t width);
void reverseWords(const uint32_t *from, uint32_t *to, int32_t width);

// Target word (X, Y) = the word at base + X * stepX + Y * stepY. The fast twin handles the
// quarter turns' steps (stepY of 4 or -4: a target row is a source column) as a transpose of
// 4 x 4 blocks in cache-sized tiles, and passes any other step to the plain twin.
void gatherWordsPlain(const unsigned char *base, intptr_t stepX, intptr_t stepY,
                      unsigned char *top, intptr_t stride, int32_t width, int32_t height);
void gatherWords(const unsigned char *base, intptr_t stepX, intptr_t stepY,
                 unsigned char *top, intptr_t stride, int32_t width, int32_t height);

#endif
