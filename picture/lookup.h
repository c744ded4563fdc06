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

// The same through a table of green and blue together (see makePairTable), for rows long
// enough to pay for the table: two lookups a pixel instead of three.
void makePairTable(uint16_t *pairs, const uint8_t *green, const uint8_t *blue);  // 65536 entries
void mapRowPairs(const unsigned char *from, unsigned char *to, int32_t width, const uint8_t *red,
                 const uint16_t *pairs);

#endif
