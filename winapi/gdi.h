// The stand-in's GDI model, shared by every part of it that draws. A device context
// holds at most one selected bitmap; a bitmap is a pixel surface. Functions that draw
// (StretchDIBits here; FillRect, LineTo, BitBlt and others as they come) find the DC's
// surface with `surfaceOf` and write 32-bit words 0xXXRRGGBB into it.
#ifndef QRV_WINAPI_GDI_H
#define QRV_WINAPI_GDI_H

#include "platform/win32.h"

#include <stdint.h>

namespace gdi {

struct Surface {
    unsigned char *top = nullptr;  // address of the top row
    int32_t width = 0, height = 0;
    int32_t stride = 0;            // bytes from one row to the row below it (may be negative)
    int32_t bitCount = 0;          // 32 for the surfaces drawing works on; 1 for the stock bitmap
    uint32_t *row(int32_t y) const { return reinterpret_cast<uint32_t *>(top + static_cast<intptr_t>(y) * stride); }
};

struct Bitmap {
    Surface surface;
    unsigned char *owned = nullptr;  // freed with the bitmap; null for surfaces over others' memory
    HDC selectedInto = nullptr;
    bool stock = false;              // the 1 x 1 monochrome bitmap every memory DC starts with
};

struct DC {
    Bitmap *selected = nullptr;
};

DC *dcOf(HDC dc);                   // null for a handle that is not a live DC
Bitmap *bitmapOf(HGDIOBJ object);   // null for a handle that is not a live bitmap
// The surface of the bitmap selected into `dc`, or null when none can be drawn on
// (no such DC, or its selection is not a 32-bit surface).
const Surface *surfaceOf(HDC dc);

}

#endif
