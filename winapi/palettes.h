// Internal to the stand-in: the colour table a DC's selected palette gives a DIB.
#ifndef QRV_WINAPI_PALETTES_H
#define QRV_WINAPI_PALETTES_H

#include "winapi/gdi.h"

namespace gdi {

// Fills the 2^bits entries (bits 1, 4 or 8) of a DIB colour table for `dc`, as 0x00RRGGBB,
// and answers their number. One bit is always black and white; otherwise the DC's
// logical palette in order (black past its end), or for the stock palette its static
// colours: the sixteen VGA colours at 4 bits, ten at each end of the table at 8.
uint32_t paletteTable(HDC dc, int32_t bits, uint32_t table[256]);

}

#endif
