// The stand-in's one display. Everything the stand-in knows about the screen lives in
// this record: its size, its colour format (bits per pixel and planes, as GetDeviceCaps
// reports them for every DC), its system palette, what it shows and the desktop colour.
// Screen DCs themselves are DCs of the GDI model (winapi/gdi.h): GetDC(0) hands out one
// with `screen` set, given back by ReleaseDC; CreateDCA("DISPLAY") one deleted with
// DeleteDC; both draw on the display's own surface. Parts of the stand-in that draw on or
// read from the screen extend this record rather than keeping a copy of their own, so
// that a test sets the display once and every call sees the same screen. Internal to the
// stand-in; tests change it through winapi/testing.h.
#ifndef QRV_WINAPI_DISPLAY_H
#define QRV_WINAPI_DISPLAY_H

#include "winapi/gdi.h"

#include <vector>

struct QrvwinDisplay {
    int width = 1024;
    int height = 768;
    int bitsPerPixel = 32;
    int planes = 1;
    // What GetSystemPaletteEntries answers on a palette device (8 bits per pixel or
    // fewer); a deeper display answers nothing.
    PALETTEENTRY systemPalette[256] = {};
    bool isPaletteDevice() const
    {
        int bits = bitsPerPixel * planes;
        return bits >= 1 && bits <= 8;
    }
    int depth() const { return bitsPerPixel * planes; }

    // The screen's contents: width x height words 0x00RRGGBB, rows from the top, as they
    // were set or drawn; the display shows each as gdi::showable at its depth, and that
    // is what BitBlt reads from it. PaintDesktop paints `desktopColour`.
    uint32_t desktopColour = 0x3A6EA5;
    std::vector<uint32_t> pixels;
    gdi::Surface surface;  // over `pixels`; kept in step by qrvwinResizeDisplay
};

QrvwinDisplay &qrvwinDisplay();
// The twenty static colours of every system palette (entries 0-9 and 246-255), in order.
const PALETTEENTRY *qrvwinStaticColours();
// Gives the display a new size and fills it with the desktop colour.
void qrvwinResizeDisplay(int width, int height);

#endif
