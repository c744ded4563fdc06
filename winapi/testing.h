// The stand-in's own test interface: settings and records that tests read and change.
// Linux only; the plug-ins never include it.
#ifndef QRV_WINAPI_TESTING_H
#define QRV_WINAPI_TESTING_H

#include <stddef.h>
#include <stdint.h>

#define QRV_WINAPI_TEST extern "C" __attribute__((visibility("default")))

// Everything OutputDebugStringA received since the last clear, one entry a call.
QRV_WINAPI_TEST size_t qrvwinDebugOutputCount(void);
QRV_WINAPI_TEST const char *qrvwinDebugOutput(size_t index);
QRV_WINAPI_TEST void qrvwinClearDebugOutput(void);

// DebugBreak is recorded, not raised.
QRV_WINAPI_TEST int qrvwinDebugBreakCount(void);
QRV_WINAPI_TEST void qrvwinSetDebuggerPresent(int present);

// Global memory audit: live blocks and the locks they still hold.
QRV_WINAPI_TEST size_t qrvwinLiveGlobalBlocks(void);
QRV_WINAPI_TEST size_t qrvwinLockedGlobalBlocks(void);
QRV_WINAPI_TEST unsigned qrvwinGlobalLockCount(void *block);

// Failure injection: the Nth GlobalAlloc / GlobalReAlloc from now fails (1 = the next);
// 0 turns it off.
QRV_WINAPI_TEST void qrvwinFailGlobalAlloc(unsigned nth);
QRV_WINAPI_TEST void qrvwinFailGlobalReAlloc(unsigned nth);

// GDI model (winapi/gdi.h): device contexts with one selected bitmap each, bitmaps as
// pixel surfaces. A surface is addressed from its top row: row y starts at
// top + y * stride (stride negative for bottom-up memory); pixels are 32-bit words
// 0xXXRRGGBB. Drawing functions write into the surface of the DC's selected bitmap.
struct QrvwinSurface {
    unsigned char *top;
    int32_t width, height, stride, bitCount;
};
// The 32-bit surface selected into `dc`; 0 when there is none.
QRV_WINAPI_TEST int qrvwinDCSurface(void *dc, QrvwinSurface *out);
// A bitmap (HBITMAP) over memory the caller keeps; DeleteObject does not free it.
QRV_WINAPI_TEST void *qrvwinBitmapOver(unsigned char *top, int32_t width, int32_t height, int32_t stride);
QRV_WINAPI_TEST size_t qrvwinLiveDCs(void);
QRV_WINAPI_TEST size_t qrvwinLiveBitmaps(void);

// Windows and menus. A stand-in window is made here (the host's way to get a native
// window on Linux) and destroyed with DestroyWindow. Every window and menu call, from
// whoever makes it, is recorded as one line "Name(0xA,0xB,...)", each argument its
// 32-bit word in upper-case hex, so tests can show which calls a member made.
QRV_WINAPI_TEST void *qrvwinCreateWindow(uint32_t style);
QRV_WINAPI_TEST size_t qrvwinLiveWindows(void);
QRV_WINAPI_TEST size_t qrvwinLiveMenus(void);
QRV_WINAPI_TEST size_t qrvwinWindowCallCount(void);
QRV_WINAPI_TEST const char *qrvwinWindowCall(size_t index);
QRV_WINAPI_TEST void qrvwinClearWindowCalls(void);

// The display: size, colour format (bits per pixel and planes, as GetDeviceCaps reports
// them) and system palette (entries given as red, green, blue; the rest become black).
// A palette device (8 bits per pixel or fewer) answers GetSystemPaletteEntries; a deeper
// one answers 0. The default is 1024 x 768 at 32 bits, one plane, with the twenty static
// colours at 0-9 and 246-255.
QRV_WINAPI_TEST void qrvwinSetDisplaySize(int width, int height);
QRV_WINAPI_TEST void qrvwinSetDisplayDepth(int bitsPerPixel, int planes);
QRV_WINAPI_TEST void qrvwinSetSystemPalette(const unsigned char (*rgb)[3], unsigned count);
QRV_WINAPI_TEST void qrvwinResetDisplaySettings(void);

// The Nth GetDC from now fails (screen DCs count among qrvwinLiveDCs).
QRV_WINAPI_TEST void qrvwinFailGetDC(unsigned nth);

// Failure injection by name: the Nth call from now of GlobalAlloc, GlobalReAlloc, GetDC,
// CreateCompatibleDC or CreateDIBSection fails (0 turns it off), and how many calls of
// each were made since the program started.
QRV_WINAPI_TEST void qrvwinFailNth(const char *call, unsigned nth);
QRV_WINAPI_TEST unsigned long qrvwinCallCount(const char *call);

// Forget all recorded calls and injected failures (blocks stay as they are).
QRV_WINAPI_TEST void qrvwinResetRecords(void);

#endif
