// Pixels through per-channel tables: the tone methods and TransformColorsQRV map every
// pixel's blue, green and red through a 256-entry table each and write 0 into the fourth
// byte. The fast routine has a plain twin that gives the same words; the tests compare
// the two.
#ifndef QRV_PICTURE_LOOKUP_H
#define QRV_PICTURE_LOOKUP_H

#include <stdint.h>

// to[x] = red[from red] << 16 | green[from green] << 8 | blue[from blue], for one row.
void mapRowPlain(const unsigned char *from, unsigned char *to, int32_t width, const uint8_t *red,
                 const uint8_t *green, const uint8_t *blue);
void mapRow(const unsigned char *from, unsigned char *to, int32_t width, const uint8_t *red, const uint8_t *green,
            const uint8_t *blue);

// The same through a table of green and blue together, for rows long enough to pay for
// the table: two look-ups a pixel instead of three. Red is kept in place (red << 16).
struct PairTables {
    uint16_t blueGreen[65536];  // entry green << 8 | blue: green[green] << 8 | blue[blue]
    uint32_t red[256];
};
void makePairTables(PairTables *t, const uint8_t *red, const uint8_t *green, const uint8_t *blue);
void mapRowPairs(const unsigned char *from, unsigned char *to, int32_t width, const PairTables *t);

#endif
