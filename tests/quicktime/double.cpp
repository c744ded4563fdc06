// A stand-in for QuickTime, built as "QuickTime.qts" in a folder of its own. It answers
// the five operations the picture library uses, for pictures of a small format of its own:
//
//   "QDPX", width and height (16-bit little-endian), then width × height red, green, blue
//   byte triples, rows from the top.
//
// Conversion draws into an offscreen graphics world of its own and leaves it current, as a
// real conversion may, so a caller that does not restore the world it saved is caught. Every
// call is logged by selector; tests read the log, the live handles and the current world
// through the qtDouble* exports. When the environment variable QRV_QUICKTIME_MARKER names a
// file as the library is loaded, the library writes that file, as a library planted to run
// its own code would: a test can tell that a copy of it was loaded even when nothing calls it.
#include "platform/quicktime.h"
#include "platform/win32.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <set>
#include <vector>

#if defined(_WIN32)
#define QT_DOUBLE_EXPORT extern "C" __declspec(dllexport)
#else
#define QT_DOUBLE_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace {

const int16_t PARAM_ERR = -50;
const uintptr_t START_PORT = 0x5100, START_DEVICE = 0x5200;
const uintptr_t OFFSCREEN_PORT = 0xD0D0, OFFSCREEN_DEVICE = 0xD1D1;

struct Handle {
    std::vector<unsigned char> bytes;
};

std::vector<uint32_t> callLog;
std::set<Handle *> liveHandles;
uintptr_t port = START_PORT, device = START_DEVICE;
uint32_t failSelector;
int32_t failAnswer;

Handle *handleOf(uintptr_t word)
{
    Handle *h = reinterpret_cast<Handle *>(word);
    return liveHandles.count(h) ? h : nullptr;
}

unsigned readWord16(const unsigned char *p) { return p[0] | (unsigned)p[1] << 8; }

// A 24-bit bottom-up packed DIB of a QDPX picture, or null.
HGLOBAL pictureToDib(const Handle &h)
{
    const std::vector<unsigned char> &b = h.bytes;
    if (b.size() < 8 || memcmp(b.data(), "QDPX", 4) != 0)
        return 0;
    unsigned width = readWord16(&b[4]), height = readWord16(&b[6]);
    if (width == 0 || height == 0 || b.size() < 8 + (size_t)width * height * 3)
        return 0;
    size_t stride = ((size_t)width * 3 + 3) / 4 * 4;
    HGLOBAL dib = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 40 + stride * height);
    unsigned char *p = dib ? (unsigned char *)GlobalLock(dib) : 0;
    if (!p) {
        if (dib)
            GlobalFree(dib);
        return 0;
    }
    BITMAPINFOHEADER header = {};
    header.biSize = 40;
    header.biWidth = (LONG)width;
    header.biHeight = (LONG)height;
    header.biPlanes = 1;
    header.biBitCount = 24;
    header.biCompression = BI_RGB;
    header.biSizeImage = (DWORD)(stride * height);
    memcpy(p, &header, sizeof header);
    for (unsigned y = 0; y < height; ++y) {
        const unsigned char *from = &b[8 + (size_t)y * width * 3];
        unsigned char *to = p + 40 + (height - 1 - y) * stride;
        for (unsigned x = 0; x < width; ++x) {
            to[3 * x] = from[3 * x + 2];
            to[3 * x + 1] = from[3 * x + 1];
            to[3 * x + 2] = from[3 * x];
        }
    }
    GlobalUnlock(dib);
    return dib;
}

int32_t dispatch(uint32_t selector, const uintptr_t *w, uint32_t count)
{
    switch (selector) {
    case QT_PTR_TO_HAND: {
        if (count != 3 || !w[1] || (int32_t)w[2] < 0 || (w[2] && !w[0]))
            return PARAM_ERR;
        Handle *h = new Handle;
        const unsigned char *from = reinterpret_cast<const unsigned char *>(w[0]);
        h->bytes.assign(from, from + w[2]);
        liveHandles.insert(h);
        *reinterpret_cast<Handle **>(w[1]) = h;
        return 0;
    }
    case QT_GET_GWORLD:
        if (count != 2)
            return PARAM_ERR;
        if (w[0])
            *reinterpret_cast<uintptr_t *>(w[0]) = port;
        if (w[1])
            *reinterpret_cast<uintptr_t *>(w[1]) = device;
        return 0;
    case QT_SET_GWORLD:
        if (count != 2)
            return PARAM_ERR;
        port = w[0];
        device = w[1];
        return 0;
    case QT_PICTURE_TO_DIB: {
        if (count != 1)
            return 0;
        Handle *h = handleOf(w[0]);
        if (!h)
            return 0;
        port = OFFSCREEN_PORT;
        device = OFFSCREEN_DEVICE;
        return (int32_t)reinterpret_cast<uintptr_t>(pictureToDib(*h));
    }
    case QT_KILL_PICTURE:
        if (count == 1) {
            if (Handle *h = handleOf(w[0])) {
                liveHandles.erase(h);
                delete h;
            }
        }
        return 0;
    default:
        return PARAM_ERR;
    }
}

}

QT_DOUBLE_EXPORT int32_t theQuickTimeDispatcher(uint32_t selector, const uintptr_t *words, uint32_t count)
{
    callLog.push_back(selector);
    if (failSelector && selector == failSelector) {
        failSelector = 0;
        return failAnswer;
    }
    return dispatch(selector, words, count);
}

QT_DOUBLE_EXPORT void qtDoubleReset(void)
{
    callLog.clear();
    port = START_PORT;
    device = START_DEVICE;
    failSelector = 0;
}

QT_DOUBLE_EXPORT uint32_t qtDoubleCallCount(void) { return (uint32_t)callLog.size(); }
QT_DOUBLE_EXPORT uint32_t qtDoubleCall(uint32_t i) { return i < callLog.size() ? callLog[i] : 0; }
QT_DOUBLE_EXPORT uint32_t qtDoubleLiveHandles(void) { return (uint32_t)liveHandles.size(); }
QT_DOUBLE_EXPORT void qtDoubleWorld(uintptr_t *currentPort, uintptr_t *currentDevice)
{
    *currentPort = port;
    *currentDevice = device;
}
// The next call with `selector` answers `answer` and does nothing else.
QT_DOUBLE_EXPORT void qtDoubleFailNext(uint32_t selector, int32_t answer)
{
    failSelector = selector;
    failAnswer = answer;
}

namespace {

void markLoaded()
{
    char marker[MAX_PATH];
    DWORD length = GetEnvironmentVariableA("QRV_QUICKTIME_MARKER", marker, sizeof marker);
    if (length == 0 || length >= sizeof marker)
        return;
    if (FILE *f = fopen(marker, "w"))
        fclose(f);
}

}

#if defined(_WIN32)
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH)
        markLoaded();
    return TRUE;
}
#else
__attribute__((constructor)) void quickTimeDoubleLoaded() { markLoaded(); }
#endif
