// The one header through which plug-in code reaches Win32. On Windows it is the real
// thing; on Linux it declares the project's stand-in (winapi/), which keeps the
// semantics the plug-ins depend on. Only what the plug-ins call is declared here.
#ifndef QRV_PLATFORM_WIN32_H
#define QRV_PLATFORM_WIN32_H

#if defined(_WIN32)

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#else

#include <stdint.h>

#define WINAPI
#define QRV_WIN32_API extern "C" __attribute__((visibility("default")))

typedef int BOOL;
typedef unsigned char BYTE;
typedef uint16_t WORD;
typedef uint32_t DWORD;
typedef int32_t LONG;
typedef uint32_t UINT;
typedef uintptr_t SIZE_T;
typedef void *HANDLE;
typedef HANDLE HGLOBAL;
typedef const char *LPCSTR;
typedef void *LPVOID;

#define TRUE 1
#define FALSE 0

// Global memory.
#define GMEM_FIXED 0x0000
#define GMEM_MOVEABLE 0x0002
#define GMEM_ZEROINIT 0x0040
#define GHND (GMEM_MOVEABLE | GMEM_ZEROINIT)
#define GPTR (GMEM_FIXED | GMEM_ZEROINIT)

QRV_WIN32_API HGLOBAL WINAPI GlobalAlloc(UINT flags, SIZE_T bytes);
QRV_WIN32_API HGLOBAL WINAPI GlobalReAlloc(HGLOBAL block, SIZE_T bytes, UINT flags);
QRV_WIN32_API LPVOID WINAPI GlobalLock(HGLOBAL block);
QRV_WIN32_API BOOL WINAPI GlobalUnlock(HGLOBAL block);
QRV_WIN32_API HGLOBAL WINAPI GlobalFree(HGLOBAL block);
QRV_WIN32_API SIZE_T WINAPI GlobalSize(HGLOBAL block);

// Debugging.
QRV_WIN32_API void WINAPI OutputDebugStringA(LPCSTR text);
QRV_WIN32_API void WINAPI DebugBreak(void);
QRV_WIN32_API BOOL WINAPI IsDebuggerPresent(void);

// Device contexts and the screen.
typedef struct HWND__ *HWND;
typedef struct HDC__ *HDC;

typedef struct tagPALETTEENTRY {
    BYTE peRed;
    BYTE peGreen;
    BYTE peBlue;
    BYTE peFlags;
} PALETTEENTRY;

typedef struct tagLOGPALETTE {
    WORD palVersion;
    WORD palNumEntries;
    PALETTEENTRY palPalEntry[1];
} LOGPALETTE;

// GetDeviceCaps indexes and the raster capability bit they report.
#define HORZRES 8
#define VERTRES 10
#define BITSPIXEL 12
#define PLANES 14
#define NUMCOLORS 24
#define RASTERCAPS 38
#define SIZEPALETTE 104
#define RC_PALETTE 0x0100

QRV_WIN32_API HDC WINAPI GetDC(HWND window);
QRV_WIN32_API int WINAPI ReleaseDC(HWND window, HDC dc);
QRV_WIN32_API int WINAPI GetDeviceCaps(HDC dc, int index);
QRV_WIN32_API UINT WINAPI GetSystemPaletteEntries(HDC dc, UINT start, UINT count, PALETTEENTRY *entries);

QRV_WIN32_API DWORD WINAPI GetLastError(void);
QRV_WIN32_API void WINAPI SetLastError(DWORD code);

#endif

#endif
