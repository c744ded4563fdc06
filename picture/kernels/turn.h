// The exact turns and mirrors (Rotate90QRV, Rotate180QRV, Rotate270QRV, HMirrorQRV,
// VMirrorQRV): every 32-bit word of the source moves unchanged, fourth byte included, into
// a target of the turned size (h x w for the quarter turns, w x h otherwise).
#ifndef QRV_PICTURE_KERNELS_TURN_H
#define QRV_PICTURE_KERNELS_TURN_H

#include "picture/kernels/view.h"

enum Turn {
    TURN_90,    // target (X, Y) = source (w - 1 - Y, X)
    TURN_180,   // target (X, Y) = source (w - 1 - X, h - 1 - Y)
    TURN_270,   // target (X, Y) = source (Y, h - 1 - X)
    MIRROR_H,   // target (X, Y) = source (w - 1 - X, Y)
    MIRROR_V    // target (X, Y) = source (X, h - 1 - Y)
};

struct TurnJob {
    PixelView source, target;
    Turn turn;
};

// Target rows of the band. The fast form turns the quarter turns as transposed 4 x 4
// blocks in cache-sized tiles (writing a target larger than the caches past them) and
// reverses rows four words a step.
void turnRowsPlain(const TurnJob &job, Band rows);
void turnRowsSse2(const TurnJob &job, Band rows);

// The word copies behind them, on plain memory: a target of width x height words whose row
// Y starts at top - Y * stride (bytes), the source addressed through a base and two steps
// in bytes; target word (X, Y) = the word at base + X * stepX + Y * stepY. The fast twin
// handles the quarter turns' steps (stepY of 4 or -4: a target row is a source column) and
// passes any other step to the plain twin.
void gatherWordsPlain(const unsigned char *base, intptr_t stepX, intptr_t stepY, unsigned char *top, intptr_t stride,
                      int32_t width, int32_t height);
void gatherWordsSse2(const unsigned char *base, intptr_t stepX, intptr_t stepY, unsigned char *top, intptr_t stride,
                     int32_t width, int32_t height);

// to[x] = from[width - 1 - x]; the two rows do not overlap.
void reverseWordsPlain(const uint32_t *from, uint32_t *to, int32_t width);
void reverseWordsSse2(const uint32_t *from, uint32_t *to, int32_t width);

// The mapping of every turn, written once (turn.cpp), with the word copies of one form.
typedef void (*GatherWords)(const unsigned char *, intptr_t, intptr_t, unsigned char *, intptr_t, int32_t, int32_t);
typedef void (*ReverseWords)(const uint32_t *, uint32_t *, int32_t);
void turnRowsWith(const TurnJob &job, Band rows, GatherWords gather, ReverseWords reverse);

#endif
