// Failure injection: each call that can fail for want of memory or GDI resources asks here
// before it allocates. Calls are counted by name, so a test can see how many allocations
// of a kind an operation makes and fail each of them in turn.
#include "winapi/state.h"
#include "winapi/testing.h"

#include <map>
#include <string>

namespace {

struct Counter {
    unsigned long calls = 0;
    unsigned failIn = 0;  // the call that fails, counted from the setting; 0: none
};

std::map<std::string, Counter, std::less<>> &counters()
{
    static std::map<std::string, Counter, std::less<>> all;
    return all;
}

}

bool qrvwinInjectedFailure(const char *call)
{
    Counter &c = counters()[call];
    ++c.calls;
    return c.failIn != 0 && --c.failIn == 0;
}

void qrvwinResetInjection()
{
    for (auto &entry : counters())
        entry.second.failIn = 0;
}

QRV_WINAPI_TEST void qrvwinFailNth(const char *call, unsigned nth)
{
    if (call)
        counters()[call].failIn = nth;
}

QRV_WINAPI_TEST unsigned long qrvwinCallCount(const char *call)
{
    auto it = call ? counters().find(call) : counters().end();
    return it == counters().end() ? 0 : it->second.calls;
}
