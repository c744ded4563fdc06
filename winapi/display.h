// The stand-in's one display. Everything the stand-in knows about the screen lives in
// this record: its size, its colour format (bits per pixel and planes, as GetDeviceCaps
// reports them for every DC) and its system palette. Screen DCs themselves are DCs of the
// GDI model (winapi/gdi.h, `screen` set), handed out by GetDC(0) and given back by
// ReleaseDC. Parts of the stand-in that draw on or read from the screen (its contents,
// BitBlt from the display, CreateDCA("DISPLAY"), palettes) extend this record rather
// than keeping a copy of their own, so that a test sets the display once and every call
// sees the same screen. Internal to the stand-in; tests change it through winapi/testing.h.
#ifndef QRV_WINAPI_DISPLAY_H
#define QRV_WINAPI_DISPLAY_H

#include "platform/win32.h"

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
};

QrvwinDisplay &qrvwinDisplay();

#endif
