// The stand-in's one display and the device contexts handed out on it. Everything the
// stand-in knows about the screen lives here, in one record: its size, its colour format
// (bits per pixel and planes, as GetDeviceCaps reports them) and its system palette.
// Parts of the stand-in that draw on or read from the screen (contents, BitBlt, memory
// DCs, bitmaps) extend this record and the DC table below rather than keeping their own
// copies, so that a test sets the display once and every call sees the same screen.
// Internal to the stand-in; tests change it through winapi/testing.h.
#ifndef QRV_WINAPI_DISPLAY_H
#define QRV_WINAPI_DISPLAY_H

#include "platform/win32.h"

#include <map>

struct QrvwinDisplay {
    int width = 1024;
    int height = 768;
    int bitsPerPixel = 32;
    int planes = 1;
    // Entries the system palette holds; GetSystemPaletteEntries answers from these on a
    // palette device (8 bits per pixel or fewer) and answers nothing on deeper displays.
    PALETTEENTRY systemPalette[256] = {};
    bool isPaletteDevice() const { return bitsPerPixel * planes <= 8; }
};

// What a device context handle stands for.
struct QrvwinDc {
    enum Kind { Screen } kind = Screen;
    HWND window = nullptr;  // the window GetDC was asked for; null for the whole screen
};

QrvwinDisplay &qrvwinDisplay();
std::map<HDC, QrvwinDc> &qrvwinDcs();
HDC qrvwinNewDcHandle();  // a fresh handle value that faults when dereferenced

void qrvwinResetDisplay();
void qrvwinResetScreenRecords();

#endif
