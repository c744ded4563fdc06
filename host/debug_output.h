// The text the plug-ins hand the platform's debugger output (OutputDebugStringA), seen by
// the host as a debugger would see it. On Linux the Win32 stand-in tells the host of each
// call (and keeps its own record for the tests); on Windows, where the call goes to the
// system, a vectored exception handler sees the exception through which the call reaches
// a debugger, and lets it go on to the system. Each message reaches the watcher on the
// thread that sent it, as it is sent, so in the order of the calls.
#pragma once

#include <functional>
#include <string>

namespace qrv {

class DebugOutputWatch {
public:
    // One watch at a time.
    explicit DebugOutputWatch(std::function<void(const std::string &text)> watcher);
    ~DebugOutputWatch();
    DebugOutputWatch(const DebugOutputWatch &) = delete;
    DebugOutputWatch &operator=(const DebugOutputWatch &) = delete;

private:
    void *handler_ = nullptr;  // Windows: the vectored handler
};

}
