// DIBUTIL: packed device-independent bitmaps and the screen.
//
// A packed DIB is one movable global block: a bitmap information header (the 40-byte
// header, the 12-byte core header of old files, or the 108- and 124-byte headers of later
// ones; its first word is its size), three 32-bit masks when a 40-byte header says
// BI_BITFIELDS, the colour table, then the pixel rows. The DIBs made here always carry the 40-byte header
// with BI_RGB. Every operation gives back the device contexts it took and frees the
// blocks it allocated, except the DIB it hands out as its result.
#ifndef QRV_PLATFORM_DIBUTIL_H
#define QRV_PLATFORM_DIBUTIL_H

#include "platform/win32.h"

#include <stdint.h>

// Colour-table entries: colours-used of a 40-byte header when it is not 0, else by bit
// count (1 → 2, 4 → 16, 8 → 256, anything else → 0). Other header sizes read the bit
// count of the 12-byte core layout.
uint32_t DibColorCount(const void *header);
// Bytes of the colour table: 4 per entry behind a 40-byte header, 3 behind any other (in 64
// bits, since a header may claim up to 2^32 - 1 entries).
uint64_t DibColorTableSize(const void *header);
// The pixel rows: header + header size + colour table, and behind a 40-byte header of
// BI_BITFIELDS the three 32-bit masks (red, green, blue) before the table. Only for a
// header whose DIB lies inside its block (DibFitsBlock, or a block sized for it), so that
// the offset fits.
unsigned char *DibPixelBits(void *header);

// Whether a locked block of `blockSize` bytes holds a whole packed DIB of any header that
// Windows writes (12, 40, 108 or 124 bytes), its header, masks, colour table and rows all
// inside it: BI_RGB rows of 1, 4, 8, 16, 24 or 32 bits, and of 2 bits, a depth hosts keep
// (1, 4, 8 or 24 behind the core header); BI_BITFIELDS rows of 16 or 32 bits, their masks after a 40-byte header or
// inside the larger ones; bottom-up BI_RLE8 (8 bits) and BI_RLE4 (4 bits) runs of the
// header's image size, which must be set. The colour table has colours-used entries of
// 4 bytes (3 behind the core header), or 2^bits up to 8 bits when that is 0.
bool DibIsWhole(const void *header, uint64_t blockSize);
// DibIsWhole for the DIBs DibToDeviceBitmap reads: the 12- and 40-byte headers only, and
// no 2-bit rows.
bool DibFitsBlock(const void *header, uint64_t blockSize);

// 2 to the power planes × bits per pixel of `dc`, the exponent taken modulo 32.
uint32_t ScreenColorCount(HDC dc);

// A device bitmap holding the screen rectangle, clipped to the display; none for an
// empty or wholly clipped rectangle or when a GDI step fails.
HBITMAP CaptureScreenBitmap(const RECT *rect);
// A logical palette of the screen's system palette; the receiver deletes it.
HPALETTE SystemPaletteSnapshot(void);
// A packed DIB of the bitmap (1, 4, 8 or 24 bits), colours through the palette (the
// stock default palette when none is given).
HGLOBAL DeviceBitmapToDib(HBITMAP bitmap, HPALETTE palette);
// CaptureScreenBitmap, then DeviceBitmapToDib through a SystemPaletteSnapshot.
HGLOBAL ScreenCaptureToDib(const RECT *rect);
// A device bitmap compatible with the screen made from a packed DIB, which stays as it is.
HBITMAP DibToDeviceBitmap(HGLOBAL dib, HPALETTE palette);

#endif
