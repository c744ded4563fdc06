// Debugger output and breaks, recorded for tests instead of reaching a debugger.
#include "platform/win32.h"
#include "winapi/state.h"
#include "winapi/testing.h"

#include <string>
#include <vector>

namespace {
std::vector<std::string> &output()
{
    static std::vector<std::string> lines;
    return lines;
}
int breaks;
bool debuggerPresent;
QrvwinDebugWatcher watcher;
void *watcherContext;
thread_local DWORD lastError;  // each thread has its own, as on Windows
}

QRV_WIN32_API void WINAPI OutputDebugStringA(LPCSTR text)
{
    output().emplace_back(text ? text : "");
    if (watcher)
        watcher(output().back().c_str(), watcherContext);
}

QRV_WIN32_API void WINAPI DebugBreak(void) { ++breaks; }
QRV_WIN32_API BOOL WINAPI IsDebuggerPresent(void) { return debuggerPresent; }
QRV_WIN32_API DWORD WINAPI GetLastError(void) { return lastError; }
QRV_WIN32_API void WINAPI SetLastError(DWORD code) { lastError = code; }

QRV_WINAPI_TEST size_t qrvwinDebugOutputCount(void) { return output().size(); }
QRV_WINAPI_TEST const char *qrvwinDebugOutput(size_t index)
{
    return index < output().size() ? output()[index].c_str() : nullptr;
}
QRV_WINAPI_TEST void qrvwinWatchDebugOutput(QrvwinDebugWatcher w, void *context)
{
    watcher = w;
    watcherContext = context;
}
QRV_WINAPI_TEST int qrvwinDebugBreakCount(void) { return breaks; }
QRV_WINAPI_TEST void qrvwinSetDebuggerPresent(int present) { debuggerPresent = present != 0; }

void qrvwinResetDebugRecords()
{
    output().clear();
    breaks = 0;
    debuggerPresent = false;
}

QRV_WINAPI_TEST void qrvwinResetRecords(void)
{
    qrvwinResetMemoryRecords();
    qrvwinResetDebugRecords();
    qrvwinResetWindowRecords();
    qrvwinResetScreenRecords();
    qrvwinResetInjection();
    qrvwinResetGdiRecords();
    qrvwinResetLibraryRecords();
}
