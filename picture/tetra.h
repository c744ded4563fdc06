// Tetrahedral interpolation through the colour grid of PictureLut3DQRV: 18 x 18 x 18 grid
// points of three doubles (red, green, blue output on the 0...255 scale), entry (r, g, b, x)
// at ((r x 18 + g) x 18 + b) x 3 + x; grid point i stands for the channel value 17 x i, and
// points 0 to 15 are read. Each output channel is truncated into a byte (saturating), the
// fourth byte is 0.
//
// The fast routine picks the tetrahedron without branches; the plain twin, which decides
// by comparing the fractions, gives the same words, and the tests compare the two.
#ifndef QRV_PICTURE_TETRA_H
#define QRV_PICTURE_TETRA_H

#include <stdint.h>

// Where a channel value lies on one axis of the grid: the table offset of its lower grid
// point (value div 17), the step to the next one (none from point 15, the last one read)
// and the fraction between them.
struct LutAxis {
    int32_t base[256];
    int32_t step[256];
    double fraction[256];
    int32_t remainder[256];  // (value mod 17) times the axis's place in LutGrid::order
};

// What a run works out once: the three axes, and for every three remainders (value mod 17
// of red, green, blue) the order of the channels' fractions, largest first, two bits each.
struct LutGrid {
    const double *table;
    LutAxis red, green, blue;
    uint8_t order[17 * 17 * 17];
};

void prepareLutGrid(LutGrid *grid, const double *table);

void lutRowPlain(const LutGrid *grid, const unsigned char *from, unsigned char *to, int32_t width);
void lutRow(const LutGrid *grid, const unsigned char *from, unsigned char *to, int32_t width);

#endif
