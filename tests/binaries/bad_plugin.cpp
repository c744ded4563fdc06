// A library that breaks both rules the binary check enforces: it exports a second
// function and it needs a library outside the allowed set. The check must reject it.
#if defined(_WIN32)
#include <windows.h>
#define EXPORTED extern "C" __declspec(dllexport)
#else
#include <zlib.h>
#define EXPORTED extern "C" __attribute__((visibility("default")))
#endif

EXPORTED void REALPluginMain(void *) {}

EXPORTED int QRVExtraExport(void)
{
#if defined(_WIN32)
    return static_cast<int>(RegCloseKey(nullptr));  // pulls in ADVAPI32
#else
    return zlibVersion()[0];  // pulls in libz
#endif
}
