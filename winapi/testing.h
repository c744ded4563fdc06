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

// The display: size, colour format (bits per pixel and planes, as GetDeviceCaps reports
// them) and system palette (entries given as red, green, blue; the rest become black).
// A palette device (8 bits per pixel or fewer) answers GetSystemPaletteEntries; a deeper
// one answers 0. The default is 1024 x 768 at 32 bits, one plane, with the twenty static
// colours at 0-9 and 246-255.
QRV_WINAPI_TEST void qrvwinSetDisplaySize(int width, int height);
QRV_WINAPI_TEST void qrvwinSetDisplayDepth(int bitsPerPixel, int planes);
QRV_WINAPI_TEST void qrvwinSetSystemPalette(const unsigned char (*rgb)[3], unsigned count);
QRV_WINAPI_TEST void qrvwinResetDisplaySettings(void);

// Device contexts handed out and not yet given back; the Nth GetDC from now fails.
QRV_WINAPI_TEST size_t qrvwinOpenDCs(void);
QRV_WINAPI_TEST void qrvwinFailGetDC(unsigned nth);

// Forget all recorded calls and injected failures (blocks stay as they are).
QRV_WINAPI_TEST void qrvwinResetRecords(void);

#endif
