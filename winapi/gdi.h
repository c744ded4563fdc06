// The stand-in's GDI model, shared by every part of it that draws. A device context
// holds at most one selected bitmap and one selected palette; a bitmap is a pixel
// surface. Functions that draw (StretchDIBits, BitBlt, PaintDesktop; FillRect and LineTo
// in gdi_draw.cpp) find the DC's surface with `surfaceOf` and write 32-bit words
// 0xXXRRGGBB into it.
//
// Device bitmaps keep their pixels as such words too, whatever depth they report: a
// bitmap of a 16-bit or palette display holds only the colours such a display can show
// (see `showable`), so reading it back at its own depth loses nothing.
#ifndef QRV_WINAPI_GDI_H
#define QRV_WINAPI_GDI_H

#include "platform/win32.h"

#include <stdint.h>
#include <vector>

namespace gdi {

// Rows are addressed as the pixel kernels address them (picture/kernels/view.h): row y
// starts at top - y * stride, so the stride is positive for bottom-up memory, as in a DIB,
// and negative for top-down memory, as the display and device bitmaps keep it.
struct Surface {
    unsigned char *top = nullptr;  // address of the top row
    int32_t width = 0, height = 0;
    int32_t stride = 0;            // bytes each row lies below the one above it in memory
    int32_t bitCount = 0;          // 32 for the surfaces drawing works on; 1 for the stock bitmap
    uint32_t *row(int32_t y) const { return reinterpret_cast<uint32_t *>(top - static_cast<intptr_t>(y) * stride); }
};

// A surface of 32-bit words over top-down memory: row 0 first.
inline Surface topDownSurface(unsigned char *memory, int32_t width, int32_t height, int32_t bitCount = 32)
{
    return Surface{memory, width, height, -width * 4, bitCount};
}

struct Bitmap {
    Surface surface;
    unsigned char *owned = nullptr;  // freed with the bitmap; null for surfaces over others' memory
    HDC selectedInto = nullptr;
    bool stock = false;              // the 1 x 1 monochrome bitmap every memory DC starts with
    int32_t depth = 32;              // bits per pixel the bitmap reports (GetObjectA)
    bool section = false;            // a DIB section, whose bits the program can address
};

struct Palette {
    std::vector<PALETTEENTRY> entries;
    bool stock = false;              // DEFAULT_PALETTE, never deleted
};

struct DC {
    Bitmap *selected = nullptr;
    bool screen = false;   // handed out by GetDC for the whole screen; given back by ReleaseDC
    bool display = false;  // draws on the display itself (GetDC(0), CreateDCA("DISPLAY"))
    Palette *palette = nullptr;  // the selected logical palette; null means DEFAULT_PALETTE
};

DC *dcOf(HDC dc);                   // null for a handle that is not a live DC
HDC addDC(DC *dc);                  // makes a DC created with new live; its handle
void removeDC(DC *dc);              // ends a live DC and deletes it
Bitmap *bitmapOf(HGDIOBJ object);   // null for a handle that is not a live bitmap
Palette *paletteOf(HGDIOBJ object); // null for a handle that is not a live palette
Bitmap *sharedStockBitmap();         // the 1 x 1 monochrome bitmap, never deleted
Palette *stockPalette();
HPALETTE addPalette(Palette *palette);  // makes a palette created with new live; its handle
// The surface of the bitmap selected into `dc` (the display's own for display DCs), or
// null when none can be drawn on (no such DC, or its selection is not a 32-bit surface).
const Surface *surfaceOf(HDC dc);
// Bits per pixel of what `dc` draws on: the display's depth, or its bitmap's.
int32_t depthOf(HDC dc);
// A new bitmap of `depth` bits per pixel over a zeroed surface of its own; null when the
// size is refused or memory runs out.
Bitmap *newDeviceBitmap(int32_t width, int32_t height, int32_t depth);

// The colour a surface of `depth` bits per pixel keeps for `colour` (0x00RRGGBB): itself
// at 24 and 32 bits, 5 bits a channel at 16, black or white at 1, and at 4 and 8 bits the
// nearest entry of the display's system palette (the first 16 entries at 4 bits).
uint32_t showable(uint32_t colour, int32_t depth);
// The index of the entry of `table` (count entries of 0x00RRGGBB) nearest to `colour`;
// the lowest such index on a tie, 0 for an empty table.
uint32_t nearestIndex(uint32_t colour, const uint32_t *table, uint32_t count);

// A DIB read as GDI reads it, from its BITMAPINFO (any header and compression that
// CreateDIBitmap takes) and its bits: top-down words 0x00RRGGBB, and for each whether the
// DIB gives it at all (runs may leave pixels out). False for a DIB GDI does not read.
struct DibImage {
    int32_t width = 0, height = 0;
    std::vector<uint32_t> words;
    std::vector<char> given;
};
bool readDib(const void *info, const void *bits, DibImage &image);

// Failure injection by function name (qrvwinFailGdi): true when this call is to fail.
bool injectedFailure(const char *function);

}

#endif
