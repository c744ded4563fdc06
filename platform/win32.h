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

QRV_WIN32_API UINT WINAPI GlobalFlags(HGLOBAL block);  // low byte: the lock count
#define GMEM_LOCKCOUNT 0x00FF

// GDI. A device context (HDC) has at most one bitmap selected into it; a bitmap is a
// pixel surface (top-row address, width, height, stride, bit count). Memory DCs start
// with a 1 x 1 monochrome stock bitmap selected, as on Windows. The stand-in's model of
// both lives in winapi/gdi.h; its test interface in winapi/testing.h.
typedef void *HGDIOBJ;
typedef struct QrvwinDC *HDC;
typedef struct QrvwinBitmap *HBITMAP;

typedef struct tagRGBQUAD {
    BYTE rgbBlue, rgbGreen, rgbRed, rgbReserved;
} RGBQUAD;

typedef struct tagBITMAPINFOHEADER {
    DWORD biSize;
    LONG biWidth;
    LONG biHeight;          // positive: bottom-up rows; negative: top-down
    WORD biPlanes;
    WORD biBitCount;
    DWORD biCompression;
    DWORD biSizeImage;
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    DWORD biClrUsed;
    DWORD biClrImportant;
} BITMAPINFOHEADER;

typedef struct tagBITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[1];
} BITMAPINFO;

#define BI_RGB 0
#define DIB_RGB_COLORS 0
#define SRCCOPY 0x00CC0020

QRV_WIN32_API HDC WINAPI CreateCompatibleDC(HDC dc);
QRV_WIN32_API BOOL WINAPI DeleteDC(HDC dc);
QRV_WIN32_API HGDIOBJ WINAPI SelectObject(HDC dc, HGDIOBJ object);
QRV_WIN32_API BOOL WINAPI DeleteObject(HGDIOBJ object);
QRV_WIN32_API BOOL WINAPI GdiFlush(void);
// 32-bit BI_RGB sections only, so far.
QRV_WIN32_API HBITMAP WINAPI CreateDIBSection(HDC dc, const BITMAPINFO *info, UINT usage, void **bits,
                                              HANDLE section, DWORD offset);
// Any DIB that CreateDIBitmap takes, with SRCCOPY into a 32-bit surface, nearest-pixel
// stretching, clipped to the surface; plain 32-bit rows are copied word for word, fourth
// byte included. Answers the number of rows drawn, 0 when nothing was.
QRV_WIN32_API int WINAPI StretchDIBits(HDC dc, int xDest, int yDest, int wDest, int hDest, int xSrc, int ySrc,
                                       int wSrc, int hSrc, const void *bits, const BITMAPINFO *info, UINT usage,
                                       DWORD rop);

// Windows: a style word, minimised and maximised states, and a menu bar.
typedef struct HWND__ *HWND;
typedef struct HMENU__ *HMENU;

#define GWL_STYLE (-16)
#define GWL_EXSTYLE (-20)

#define WS_OVERLAPPED 0x00000000L
#define WS_POPUP 0x80000000L
#define WS_CHILD 0x40000000L
#define WS_MINIMIZE 0x20000000L
#define WS_VISIBLE 0x10000000L
#define WS_DISABLED 0x08000000L
#define WS_CLIPSIBLINGS 0x04000000L
#define WS_CLIPCHILDREN 0x02000000L
#define WS_MAXIMIZE 0x01000000L
#define WS_CAPTION 0x00C00000L
#define WS_BORDER 0x00800000L
#define WS_DLGFRAME 0x00400000L
#define WS_VSCROLL 0x00200000L
#define WS_HSCROLL 0x00100000L
#define WS_SYSMENU 0x00080000L
#define WS_THICKFRAME 0x00040000L
#define WS_MINIMIZEBOX 0x00020000L
#define WS_MAXIMIZEBOX 0x00010000L
#define WS_OVERLAPPEDWINDOW \
    (WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX)

#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_NORMAL 1
#define SW_SHOWMINIMIZED 2
#define SW_SHOWMAXIMIZED 3
#define SW_MAXIMIZE 3
#define SW_SHOWNOACTIVATE 4
#define SW_SHOW 5
#define SW_MINIMIZE 6
#define SW_SHOWMINNOACTIVE 7
#define SW_SHOWNA 8
#define SW_RESTORE 9
#define SW_SHOWDEFAULT 10

#define SWP_NOSIZE 0x0001
#define SWP_NOMOVE 0x0002
#define SWP_NOZORDER 0x0004
#define SWP_NOREDRAW 0x0008
#define SWP_NOACTIVATE 0x0010
#define SWP_FRAMECHANGED 0x0020

#define ERROR_INVALID_WINDOW_HANDLE 1400L
#define ERROR_INVALID_MENU_HANDLE 1401L
#define ERROR_INVALID_INDEX 1413L

QRV_WIN32_API LONG WINAPI GetWindowLongA(HWND window, int index);
QRV_WIN32_API LONG WINAPI SetWindowLongA(HWND window, int index, LONG value);
QRV_WIN32_API BOOL WINAPI ShowWindow(HWND window, int command);
QRV_WIN32_API BOOL WINAPI IsIconic(HWND window);
QRV_WIN32_API BOOL WINAPI IsZoomed(HWND window);
QRV_WIN32_API BOOL WINAPI IsWindow(HWND window);
QRV_WIN32_API BOOL WINAPI SetWindowPos(HWND window, HWND insertAfter, int x, int y, int width, int height,
                                       UINT flags);
QRV_WIN32_API BOOL WINAPI DestroyWindow(HWND window);
QRV_WIN32_API HMENU WINAPI GetMenu(HWND window);
QRV_WIN32_API BOOL WINAPI SetMenu(HWND window, HMENU menu);
QRV_WIN32_API BOOL WINAPI IsMenu(HMENU menu);
QRV_WIN32_API HMENU WINAPI CreateMenu(void);
QRV_WIN32_API BOOL WINAPI DestroyMenu(HMENU menu);

// The screen: its device context, capabilities and system palette.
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

// GDI drawing: solid brushes and cosmetic pens, rectangles and lines into the surface of
// a device context, with the semantics the placeholder of the controls relies on.
typedef HGDIOBJ HBRUSH;
typedef HGDIOBJ HPEN;
typedef DWORD COLORREF;  // 0x00BBGGRR

typedef struct tagRECT {
    LONG left, top, right, bottom;
} RECT;

typedef struct tagPOINT {
    LONG x, y;
} POINT;

#define RGB(r, g, b) ((COLORREF)(((BYTE)(r)) | ((WORD)((BYTE)(g)) << 8) | (((DWORD)(BYTE)(b)) << 16)))

#define PS_SOLID 0
#define PS_NULL 5
#define WHITE_BRUSH 0
#define BLACK_BRUSH 4
#define NULL_BRUSH 5
#define WHITE_PEN 6
#define BLACK_PEN 7
#define NULL_PEN 8

QRV_WIN32_API HBRUSH WINAPI CreateSolidBrush(COLORREF color);
QRV_WIN32_API HPEN WINAPI CreatePen(int style, int width, COLORREF color);
QRV_WIN32_API HGDIOBJ WINAPI GetStockObject(int object);
QRV_WIN32_API BOOL WINAPI SetRect(RECT *rect, int left, int top, int right, int bottom);
QRV_WIN32_API int WINAPI FillRect(HDC dc, const RECT *rect, HBRUSH brush);
QRV_WIN32_API BOOL WINAPI MoveToEx(HDC dc, int x, int y, POINT *previous);
QRV_WIN32_API BOOL WINAPI LineTo(HDC dc, int x, int y);

// Device bitmaps, palettes and the display (screen capture, device bitmaps of pictures).
typedef struct QrvwinPalette *HPALETTE;
typedef const void *LPCVOID;

typedef struct tagBITMAP {
    LONG bmType;
    LONG bmWidth;
    LONG bmHeight;
    LONG bmWidthBytes;
    WORD bmPlanes;
    WORD bmBitsPixel;
    LPVOID bmBits;
} BITMAP;

typedef struct tagBITMAPCOREHEADER {
    DWORD bcSize;
    WORD bcWidth;
    WORD bcHeight;
    WORD bcPlanes;
    WORD bcBitCount;
} BITMAPCOREHEADER;

#define BI_RLE8 1
#define BI_RLE4 2
#define BI_BITFIELDS 3
#define CBM_INIT 4
#define DEFAULT_PALETTE 15  // GetStockObject

QRV_WIN32_API HDC WINAPI CreateDCA(LPCSTR driver, LPCSTR device, LPCSTR output, const void *init);
QRV_WIN32_API HBITMAP WINAPI CreateCompatibleBitmap(HDC dc, int width, int height);
QRV_WIN32_API int WINAPI GetObjectA(HGDIOBJ object, int size, LPVOID out);
QRV_WIN32_API BOOL WINAPI BitBlt(HDC target, int x, int y, int width, int height, HDC source, int sx, int sy,
                                 DWORD rop);
QRV_WIN32_API int WINAPI GetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, LPVOID bits, BITMAPINFO *info,
                                   UINT usage);
QRV_WIN32_API HBITMAP WINAPI CreateDIBitmap(HDC dc, const BITMAPINFOHEADER *header, DWORD init, LPCVOID bits,
                                            const BITMAPINFO *info, UINT usage);
QRV_WIN32_API HPALETTE WINAPI CreatePalette(const LOGPALETTE *palette);
QRV_WIN32_API HPALETTE WINAPI SelectPalette(HDC dc, HPALETTE palette, BOOL background);
QRV_WIN32_API UINT WINAPI RealizePalette(HDC dc);
QRV_WIN32_API BOOL WINAPI PaintDesktop(HDC dc);
QRV_WIN32_API BOOL WINAPI IsRectEmpty(const RECT *rect);

// Threads, for pixel work only: a thread handle is signalled when its thread ends, and a
// closed handle of a running thread lets the thread run on to its end.
typedef void *LPSECURITY_ATTRIBUTES;
typedef DWORD *LPDWORD;
typedef char *LPSTR;
typedef uintptr_t DWORD_PTR;
typedef DWORD_PTR *PDWORD_PTR;
typedef DWORD(WINAPI *LPTHREAD_START_ROUTINE)(LPVOID parameter);

#define INFINITE 0xFFFFFFFF
#define WAIT_OBJECT_0 0x00000000L
#define WAIT_TIMEOUT 0x00000102L
#define WAIT_FAILED 0xFFFFFFFF
#define ERROR_INVALID_HANDLE 6L
#define ERROR_NOT_ENOUGH_MEMORY 8L
#define ERROR_ENVVAR_NOT_FOUND 203L
#define STACK_SIZE_PARAM_IS_A_RESERVATION 0x00010000

// `stackSize` 0: the system's default; `flags` 0 or STACK_SIZE_PARAM_IS_A_RESERVATION
// (the thread starts at once; the stack's size is what it may grow to either way).
QRV_WIN32_API HANDLE WINAPI CreateThread(LPSECURITY_ATTRIBUTES security, SIZE_T stackSize,
                                         LPTHREAD_START_ROUTINE start, LPVOID parameter, DWORD flags,
                                         LPDWORD threadId);
QRV_WIN32_API DWORD WINAPI WaitForSingleObject(HANDLE object, DWORD milliseconds);
QRV_WIN32_API BOOL WINAPI CloseHandle(HANDLE object);
QRV_WIN32_API HANDLE WINAPI GetCurrentProcess(void);
// The processors the process may run on, one bit each (the first 32 only).
QRV_WIN32_API BOOL WINAPI GetProcessAffinityMask(HANDLE process, PDWORD_PTR processMask, PDWORD_PTR systemMask);
// The variable's value and its length when `size` holds it and its terminating zero; the
// size needed, zero included, when not; 0 when the variable is not set.
QRV_WIN32_API DWORD WINAPI GetEnvironmentVariableA(LPCSTR name, LPSTR buffer, DWORD size);

// Semaphores: WaitForSingleObject takes one unit of the count, waiting while it is 0.
typedef const uint16_t *LPCWSTR;
QRV_WIN32_API HANDLE WINAPI CreateSemaphoreW(LPSECURITY_ATTRIBUTES security, LONG initialCount, LONG maximumCount,
                                            LPCWSTR name);
QRV_WIN32_API BOOL WINAPI ReleaseSemaphore(HANDLE semaphore, LONG count, LONG *previousCount);

// Time: the performance counter (ticks since some moment, and ticks a second) and sleeping.
typedef union _LARGE_INTEGER {
    struct {
        DWORD LowPart;
        LONG HighPart;
    } u;
    int64_t QuadPart;
} LARGE_INTEGER;
QRV_WIN32_API BOOL WINAPI QueryPerformanceCounter(LARGE_INTEGER *count);
QRV_WIN32_API BOOL WINAPI QueryPerformanceFrequency(LARGE_INTEGER *frequency);
QRV_WIN32_API void WINAPI Sleep(DWORD milliseconds);

// Libraries found at run time (QuickTime), the files and folders they are found in, and
// references to the library a thread runs in.
// Paths are Windows paths: drive letter, colon, folders separated by backslashes (or
// slashes), or a share's "\\server\share"; the stand-in shows the Linux root as drive Z:,
// as Wine does.
typedef void *HMODULE;
typedef void *HINSTANCE;
typedef int (*FARPROC)(void);

#define MAX_PATH 260
#define LOAD_WITH_ALTERED_SEARCH_PATH 0x00000008
#define ERROR_FILE_NOT_FOUND 2L
#define ERROR_INVALID_PARAMETER 87L

// A bare name is looked for in the program's folder, the system folder, the current
// folder and the folders of PATH, in that order; a name with a folder is taken as it is.
QRV_WIN32_API HMODULE WINAPI LoadLibraryA(LPCSTR name);
// `file` must be null; `flags` 0 or LOAD_WITH_ALTERED_SEARCH_PATH (which only changes where
// the library's own libraries come from).
QRV_WIN32_API HMODULE WINAPI LoadLibraryExA(LPCSTR name, HANDLE file, DWORD flags);
QRV_WIN32_API FARPROC WINAPI GetProcAddress(HMODULE module, LPCSTR name);
QRV_WIN32_API BOOL WINAPI FreeLibrary(HMODULE module);
// The system folder, without a backslash at its end; its length, or when `size` does not
// hold it and its terminating zero, the size that does.
QRV_WIN32_API UINT WINAPI GetSystemDirectoryA(LPSTR buffer, UINT size);
// The full path of the file `name` (with `extension` added when the name has none) in the
// first of the folders `path` lists, separated by semicolons, that holds it; without
// `path`, in the program's folder, the current folder, the system folder and PATH's
// folders. Its length, or the size needed as GetSystemDirectoryA answers it; 0 when no
// folder holds it. `filePart`, when given, is set to the name's place in `buffer`.
QRV_WIN32_API DWORD WINAPI SearchPathA(LPCSTR path, LPCSTR name, LPCSTR extension, DWORD size, LPSTR buffer,
                                       LPSTR *filePart);

#define GET_MODULE_HANDLE_EX_FLAG_PIN 0x00000001
#define GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT 0x00000002
#define GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS 0x00000004
// With FROM_ADDRESS, `name` is an address inside a loaded module: the module's handle, and
// (unless UNCHANGED_REFCOUNT) one more reference to it, which FreeLibrary gives back; the
// module stays loaded while any reference is held.
QRV_WIN32_API BOOL WINAPI GetModuleHandleExA(DWORD flags, LPCSTR name, HMODULE *module);
// Gives back one reference to `module` and ends the calling thread, which never returns
// into the module's code: a thread may leave the last reference to the library it runs in.
QRV_WIN32_API __attribute__((noreturn)) void WINAPI FreeLibraryAndExitThread(HMODULE module, DWORD exitCode);

#endif

#endif
