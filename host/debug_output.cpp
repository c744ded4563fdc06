#include "host/debug_output.h"

#include "host/values.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include "winapi/testing.h"
#endif

namespace qrv {

namespace {

std::function<void(const std::string &)> watching;  // empty while nothing watches

#if defined(_WIN32)

// OutputDebugStringA raises DBG_PRINTEXCEPTION_C with the text's length (its final zero
// counted) and address; the handler reads it and lets the search go on, so that the call
// ends as it would have.
LONG CALLBACK seeDebugOutput(EXCEPTION_POINTERS *e)
{
    const EXCEPTION_RECORD *r = e->ExceptionRecord;
    if (watching && r->ExceptionCode == DBG_PRINTEXCEPTION_C && r->NumberParameters >= 2) {
        auto length = static_cast<size_t>(r->ExceptionInformation[0]);
        auto *text = reinterpret_cast<const char *>(r->ExceptionInformation[1]);
        if (text)
            watching(std::string(text, length ? length - 1 : 0));
    }
    return EXCEPTION_CONTINUE_SEARCH;
}

#else

extern "C" void seeDebugOutput(const char *text, void *)
{
    if (watching)
        watching(text);
}

#endif

}

DebugOutputWatch::DebugOutputWatch(std::function<void(const std::string &text)> watcher)
{
    if (watching)
        throw HostError("the debugger output is watched already");
    watching = std::move(watcher);
#if defined(_WIN32)
    handler_ = AddVectoredExceptionHandler(1, seeDebugOutput);
#else
    qrvwinWatchDebugOutput(seeDebugOutput, nullptr);
#endif
}

DebugOutputWatch::~DebugOutputWatch()
{
#if defined(_WIN32)
    if (handler_)
        RemoveVectoredExceptionHandler(handler_);
#else
    qrvwinWatchDebugOutput(nullptr, nullptr);
#endif
    watching = nullptr;
}

}
