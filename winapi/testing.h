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

// LoadLibraryA answers "not found" for a library of this base name while hidden.
QRV_WINAPI_TEST void qrvwinHideLibrary(const char *name, int hide);

// Forget all recorded calls and injected failures (blocks stay as they are).
QRV_WINAPI_TEST void qrvwinResetRecords(void);

#endif
