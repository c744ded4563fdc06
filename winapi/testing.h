// The stand-in's own test interface: settings and records that tests read and change.
// Linux only; the plug-ins never include it.
#ifndef QRV_WINAPI_TESTING_H
#define QRV_WINAPI_TESTING_H

#include <stddef.h>
#include <stdint.h>

#define QRV_WINAPI_TEST extern "C" __attribute__((visibility("default")))

// Everything OutputDebugStringA received since the records were last reset (qrvwinResetRecords),
// one entry a call.
QRV_WINAPI_TEST size_t qrvwinDebugOutputCount(void);
QRV_WINAPI_TEST const char *qrvwinDebugOutput(size_t index);
// A function told of every OutputDebugStringA on the calling thread, as the call is made,
// besides the record above (which keeps them all the same); null stops it. The host shows
// the messages through it, as a debugger would.
typedef void (*QrvwinDebugWatcher)(const char *text, void *context);
QRV_WINAPI_TEST void qrvwinWatchDebugOutput(QrvwinDebugWatcher watcher, void *context);

// DebugBreak is recorded, not raised.
QRV_WINAPI_TEST int qrvwinDebugBreakCount(void);
QRV_WINAPI_TEST void qrvwinSetDebuggerPresent(int present);

// Global memory audit: live blocks and the locks they still hold.
QRV_WINAPI_TEST size_t qrvwinLiveGlobalBlocks(void);
QRV_WINAPI_TEST size_t qrvwinLockedGlobalBlocks(void);

// Failure injection: the Nth GlobalAlloc / GlobalReAlloc from now fails (1 = the next);
// 0 turns it off.
QRV_WINAPI_TEST void qrvwinFailGlobalAlloc(unsigned nth);
QRV_WINAPI_TEST void qrvwinFailGlobalReAlloc(unsigned nth);

// GDI model (winapi/gdi.h): device contexts with one selected bitmap each, bitmaps as
// pixel surfaces of 32-bit words 0xXXRRGGBB. Drawing functions write into the surface of
// the DC's selected bitmap.
QRV_WINAPI_TEST size_t qrvwinLiveDCs(void);
QRV_WINAPI_TEST size_t qrvwinLiveBitmaps(void);
// Bitmaps, palettes, brushes and pens made and not yet deleted, stock objects left out.
QRV_WINAPI_TEST size_t qrvwinLiveGdiObjects(void);

// The Nth call from now of the named GDI function fails as it can on Windows (1 = the
// next; 0 turns it off): "CreateDCA", "CreateCompatibleDC", "CreateCompatibleBitmap",
// "BitBlt", "GetDIBits", "CreateDIBitmap", "CreatePalette".
QRV_WINAPI_TEST void qrvwinFailGdi(const char *function, unsigned nth);

// The display: size, colour format (bits per pixel and planes, as GetDeviceCaps reports
// them) and system palette (entries given as red, green, blue; the rest become black).
// A palette device (8 bits per pixel or fewer) answers GetSystemPaletteEntries; a deeper
// one answers nothing. Its contents are set as top-down 0x00RRGGBB words (exactly width x
// height of them, else refused with 0); a display shows each colour as its depth can
// (5 bits a channel at 16 bits, the nearest system palette entry at 4 and 8, black or
// white at 1), and screen captures read what it shows. A new size fills the display with
// the desktop colour, which PaintDesktop paints. Reset: 1024 x 768, 32 bits, the static
// colours in the system palette, desktop 3A6EA5.
QRV_WINAPI_TEST void qrvwinSetDisplaySize(int width, int height);
QRV_WINAPI_TEST void qrvwinSetDisplayDepth(int bitsPerPixel, int planes);
QRV_WINAPI_TEST void qrvwinSetSystemPalette(const unsigned char (*rgb)[3], unsigned count);
QRV_WINAPI_TEST int qrvwinSetDisplayPixels(const uint32_t *topDown, size_t count);
QRV_WINAPI_TEST uint32_t qrvwinDisplayPixel(int x, int y);  // as the display shows it
QRV_WINAPI_TEST void qrvwinSetDesktopColour(uint32_t colour);
QRV_WINAPI_TEST void qrvwinResetDisplaySettings(void);

// The Nth GetDC from now fails (screen DCs count among qrvwinLiveDCs).
QRV_WINAPI_TEST void qrvwinFailGetDC(unsigned nth);

// Libraries and files (see platform/win32.h: the Linux root is drive Z:). Every
// LoadLibraryA and LoadLibraryExA since the last reset, one entry a call: the name it was
// asked for, as given, and its flags (0 for LoadLibraryA).
QRV_WINAPI_TEST size_t qrvwinLibraryLoadCount(void);
QRV_WINAPI_TEST const char *qrvwinLibraryLoadName(size_t index);
QRV_WINAPI_TEST uint32_t qrvwinLibraryLoadFlags(size_t index);
// The folder GetSystemDirectoryA answers, as a Linux path; null: the folder of the
// stand-in's own library, where it starts.
QRV_WINAPI_TEST void qrvwinSetSystemFolder(const char *folder);
// A Linux path (relative ones from the current folder) as the stand-in's Windows path of
// the same file, answered as GetSystemDirectoryA answers.
QRV_WINAPI_TEST size_t qrvwinWindowsPath(const char *path, char *buffer, size_t size);

// Brushes and pens made and not yet deleted (stock objects are not counted).
QRV_WINAPI_TEST size_t qrvwinLiveDrawingObjects(void);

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

// Failure injection by name: the Nth call from now of GlobalAlloc, GlobalReAlloc, GetDC,
// CreateDIBSection, CreateThread, CreateSemaphoreW, GetModuleHandleExA or any GDI function
// qrvwinFailGdi names fails (0 turns it off), and how many calls of each were made since
// the program started.
QRV_WINAPI_TEST void qrvwinFailNth(const char *call, unsigned nth);
QRV_WINAPI_TEST unsigned long qrvwinCallCount(const char *call);

// Threads made by CreateThread whose handle is still open or which still run: all of them,
// or those whose start routine is `start`.
QRV_WINAPI_TEST size_t qrvwinLiveThreads(void);
QRV_WINAPI_TEST size_t qrvwinLiveThreadsStartedAt(const void *start);

// References to the module that holds `address` given out by LoadLibraryA, LoadLibraryExA
// and GetModuleHandleExA and not yet given back (FreeLibrary, FreeLibraryAndExitThread);
// the host's own loads of plug-ins are not among them.
QRV_WINAPI_TEST size_t qrvwinModuleReferencesTo(const void *address);

// Forget all recorded calls and injected failures (blocks stay as they are).
QRV_WINAPI_TEST void qrvwinResetRecords(void);

#endif
